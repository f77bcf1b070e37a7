/*
 * Turns a format letter into names and area ids, and takes a base through its life for a
 * benchmark. An id from BenchAreaId goes to OpenBenchBase, FillBase saves through the open handle,
 * and CloseBenchBase ends its use.
 */
#include "bench/bench_bases.h"

#include "msgbase/all_formats.h"

using msgbase::BaseFormat;
using msgbase::FindBaseFormat;

namespace bench {

const char* FormatName(char letter) {
  const BaseFormat* format = FindBaseFormat(letter);
  return format != nullptr ? format->name : "?";
}

std::string FormatTag(char letter) {
  const BaseFormat* format = FindBaseFormat(letter);
  return format != nullptr ? msgbase::BaseFormatTag(*format) : "?";
}

std::string BenchAreaId(char letter, const std::string& directory, const std::string& file) {
  std::string dir = directory;
  // The id needs exactly one slash here: "/tmp/b" becomes "/tmp/b/", while "/tmp/b/" stays as it
  // is.
  if (dir.empty() || dir.back() != '/') dir += '/';
  const BaseFormat* format = FindBaseFormat(letter);
  // An unknown letter falls through to the form with the file name.
  if (format != nullptr && !format->path_names_file) return std::string(1, letter) + dir;
  return std::string(1, letter) + dir + file;
}

void EnsureFormats() {
  static bool done = false;
  if (!done) {
    msgbase::RegisterAllFormats();
    done = true;
  }
}

bool OpenBenchBase(const std::string& area_id, msgbase::BaseHandle& base, std::string* why) {
  EnsureFormats();
  // Failed steps leave through here, so the caller is not left holding a half-opened base.
  auto fail = [&](const std::string& text) {
    if (why) *why = text;
    msgbase::ReleaseBase(base);
    return false;
  };
  if (!msgbase::MakeBase(base, area_id)) return fail("no format for " + area_id);
  // A base that exists is opened as it stands, with its messages kept.
  if (!base->BaseExists()) {
    uint16_t code = base->CreateBase(0, 0);
    if (code != 0) return fail("CreateBase answered " + std::to_string(code));
  }
  uint16_t code = base->OpenBase();
  if (code != 0) return fail("OpenBase answered " + std::to_string(code));
  return true;
}

bool CloseBenchBase(msgbase::BaseHandle& base) { return msgbase::CloseArea(base); }

bool FillBase(msgbase::MessageBase& base, int count, size_t text_bytes, const std::string& hit_name,
              int hit_every) {
  static const char* const kOthers[] = {"Alice Reader", "Bob Poster", "Carol Caller", "Dave Sysop",
                                        "Erin Door"};
  // A handful of different bodies, so that neighbouring messages differ.
  std::vector<std::vector<std::string>> bodies;
  for (uint32_t seed = 0; seed < 8; ++seed) bodies.push_back(MakeBodyLines(text_bytes, seed));
  BenchMessage message;
  for (int k = 1; k <= count; ++k) {
    // With hit_every 100, messages 100 and 200 go to hit_name; testing for zero first avoids a
    // division by zero.
    message.recipient = (hit_every > 0 && k % hit_every == 0) ? hit_name : kOthers[k % 5];
    // Message 8 takes body 0 and message 9 body 1.
    message.body = bodies[static_cast<size_t>(k) % bodies.size()];
    if (ComposeAndSave(base, message) != 0) return false;
  }
  return true;
}

}  // namespace bench
