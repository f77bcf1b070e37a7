/*
 * Turns a message base into one blob and back, so that a damaged base can be kept as a single
 * input. Both directions first ask the format table whether the base is a directory of separate
 * files or a fixed set of files. In the first case each piece carries its own name; in the second
 * its position alone says which file it is, so packing and unpacking must both take their order
 * from FilesOf.
 */
#include "tests/reliability/packed_base.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "msgbase/all_formats.h"
#include "platform/dos_text.h"

namespace reliability {

namespace fs = std::filesystem;

namespace {

// Whether the format's base is a directory of its own (*.MSG), packed file
// by file with the names, rather than files named by its path.
bool IsDirectoryBase(char letter) {
  // An unknown letter answers false and FilesOf gives it no names, so UnpackBase then writes
  // nothing and still succeeds, and PackBase gives an empty blob.
  const msgbase::BaseFormat* format = msgbase::FindBaseFormat(letter);
  return format != nullptr && !format->path_names_file;
}

// The files of a JAM or Squish base USERS, in the order of the format's
// extensions, which is the order of the pieces; none for *.MSG.
std::vector<std::string> FilesOf(char letter) {
  std::vector<std::string> files;
  const msgbase::BaseFormat* format = msgbase::FindBaseFormat(letter);
  if (format == nullptr || !format->path_names_file) return files;
  for (const char* extension : format->extensions) {
    if (extension != nullptr) files.push_back(dos::LowerAscii(std::string("users") + extension));
  }
  return files;
}

bool WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(out);
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

// Names come from the blob, which may hold anything. Without separators or "..", the file stays
// inside dir.
bool PlainName(const std::string& name) {
  if (name.empty() || name.size() > 12 || name == "." || name == "..") return false;
  return std::all_of(name.begin(), name.end(), [](char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '_';
  });
}

std::string Lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

}  // namespace

// There is always one piece more than there are markers: an empty blob gives one empty piece, and
// a marker at the end gives an empty last piece.
std::vector<std::string> SplitPacked(const std::string& blob) {
  std::vector<std::string> pieces;
  const std::string marker = kPackMarker;
  size_t start = 0;
  for (;;) {
    size_t at = blob.find(marker, start);
    pieces.push_back(blob.substr(start, at == std::string::npos ? std::string::npos : at - start));
    if (at == std::string::npos) break;
    start = at + marker.size();
  }
  return pieces;
}

bool UnpackBase(char letter, const std::string& blob, const std::string& dir,
                std::string& base_path) {
  std::vector<std::string> pieces = SplitPacked(blob);
  if (IsDirectoryBase(letter)) {
    base_path = dir + "/";
    // At most 64 pieces are written, however many markers the blob holds. A piece without a line
    // feed is all content and, like one with an unfit name, is named by its place: the first
    // becomes 1.msg. A repeated name overwrites the earlier file.
    for (size_t i = 0; i < pieces.size() && i < 64; ++i) {
      size_t eol = pieces[i].find('\n');
      std::string name = eol == std::string::npos ? "" : pieces[i].substr(0, eol);
      std::string bytes = eol == std::string::npos ? pieces[i] : pieces[i].substr(eol + 1);
      if (!PlainName(name)) name = std::to_string(i + 1) + ".msg";
      if (!WriteFile(dir + "/" + name, bytes)) return false;
    }
    return true;
  }
  base_path = dir + "/USERS";
  const std::vector<std::string> files = FilesOf(letter);
  for (size_t i = 0; i < files.size() && i < pieces.size(); ++i) {
    if (!WriteFile(dir + "/" + files[i], pieces[i])) return false;
  }
  return true;
}

std::string PackBase(char letter, const std::string& dir) {
  std::vector<std::string> names;
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(dir, ec))
    names.push_back(entry.path().filename().string());
  // Directory order is unspecified; sorting makes the same base give the same blob.
  std::sort(names.begin(), names.end());
  std::string blob;
  bool first = true;
  if (IsDirectoryBase(letter)) {
    for (const std::string& name : names) {
      if (!first) blob += kPackMarker;
      first = false;
      blob += name + "\n" + ReadFile(dir + "/" + name);
    }
    return blob;
  }
  for (const std::string& want : FilesOf(letter)) {
    // The marker is added even when the file is missing, so later pieces keep their place.
    // Unpacking then makes an empty file for the missing one.
    if (!first) blob += kPackMarker;
    first = false;
    for (const std::string& name : names) {
      if (Lower(name) == want) blob += ReadFile(dir + "/" + name);
    }
  }
  return blob;
}

}  // namespace reliability
