#include "support/new_base_files.h"

#include "platform/dos_file.h"
#include "platform/dos_text.h"
#include "support/file_access.h"

namespace support {

uint16_t MakeFileExist(const std::string& name) {
  dos::Handle handle = dos::kNoHandle;
  const uint16_t code = dos::CreateNewFile(name, handle);
  // Taken: by another node that made it meanwhile, or it was there before.
  // A directory or the like under the name is no file and stays an error.
  if (code == dos::kAccessDenied) return FileExists(name) ? 0 : code;
  if (code != 0) return code;
  return dos::CloseFile(handle);
}

namespace {

// The main file appears whole or not at all, and never over one another
// node made meanwhile (a fresh header over it would reset the counters of a
// base in use): written under a unique name, then renamed.
uint16_t PlaceMainFile(const std::string& directory, const std::string& name, const void* head,
                       uint32_t count) {
  std::string temp_name;
  dos::Handle handle = dos::kNoHandle;
  uint16_t code =
      dos::CreateUniqueFile(directory.empty() ? std::string(".") : directory, temp_name, handle);
  if (code != 0) return code;
  code = dos::WriteFile(handle, head, count);
  const uint16_t closed = dos::CloseFile(handle);
  if (code == 0) code = closed;
  if (code == 0) {
    code = dos::RenameFile(temp_name, name);
    // Another node created the base first: theirs stands.
    if (code == dos::kAccessDenied && FileExists(name)) code = 0;
  }
  // Only our own temporary name is removed; one left behind harms no base.
  if (FileExists(temp_name)) static_cast<void>(dos::DeleteFile(temp_name));
  return code;
}

}  // namespace

uint16_t CreateBaseFiles(const std::string& base_path,
                         std::initializer_list<const char*> side_extensions, SideFiles sides,
                         const char* main_extension, const void* head, uint32_t count) {
  const size_t separator = base_path.find_last_of(dos::kSeparators);
  const std::string directory =
      separator == std::string::npos ? std::string() : base_path.substr(0, separator + 1);
  // A directory that could not be made shows in the steps below.
  if (!directory.empty()) static_cast<void>(CreateDirPath(directory));
  for (const char* extension : side_extensions) {
    const uint16_t code = MakeFileExist(base_path + extension);
    if (code != 0 && sides == SideFiles::kMustBeMade) return code;
  }
  return PlaceMainFile(directory, base_path + main_extension, head, count);
}

}  // namespace support
