// The few steps the upkeep commands (pack, purge) need of the file layer
// beyond dos_file.h: the identity of an open file, to tell a base file that
// was swapped for a new one under its name from the file a writer still has
// open; and the durability steps for files swapped into place.
#pragma once

#include <cstdint>
#include <string>

#include "platform/dos_file.h"

namespace dos {

// The identity of the file an open handle refers to (IdentifyFile of the
// name it was opened under, while nobody renamed it); 6 for a bad handle.
uint16_t IdentifyHandle(Handle handle, FileIdentity& identity);
// The file's data reach the storage (fdatasync); 101 when they cannot.
uint16_t SyncHandle(Handle handle);
// The names in the directory that holds name (the directory part of a DOS
// name; the current directory when it has none) reach the storage.
uint16_t SyncDirectoryOf(const std::string& name);

}  // namespace dos
