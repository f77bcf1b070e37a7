// What this process has changed on disk since its last sync, for the
// barrier SyncChanges (dos_file.h): files written or cut and closed since
// (an open handle keeps its own mark, HandleEntry::unsynced), and the
// directories in which a name was made, renamed, linked or removed. Noting
// costs a set insertion; nothing is asked of the kernel until the sync.
// Paths are host paths as the kernel got them.
#pragma once

#include <cstdint>
#include <string>

#include "platform/dos_file.h"

namespace dos {

// A file written since its last sync has been closed under path.
void NoteClosedUnsynced(const std::string& path);
// A name was made or removed at path: its directory changed.
void NoteNameChanged(const std::string& path);
// path is gone: a file noted under it needs no sync; its directory changed.
void NoteRemoved(const std::string& path);
// A file noted under from is now (also, for a link) under to; both
// directories changed.
void NoteRenamed(const std::string& from, const std::string& to, bool from_kept);

// While SyncBeforeNaming is on: a file noted under from (written and closed
// since its last sync) is synced before a rename or link gives it another
// name. 0 or the code of the failed sync.
uint16_t SyncBeforeNaming(const std::string& from);
// The same for the open file behind handle (an unnamed file about to be
// linked in): its data are synced when it was written since its last sync.
uint16_t SyncOpenBeforeNaming(Handle handle);
bool SyncBeforeNamingOn();

// Syncs every file written since its last sync (fdatasync): open handles
// and files closed since. The code of the first failure, 0 when all went
// well; the marks are cleared either way (a kernel that failed a sync may
// have dropped what it held).
uint16_t SyncWrittenFiles();

}  // namespace dos
