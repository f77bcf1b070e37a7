// Swapping a rewritten base (pack, purge) in for the old one so that a kill
// or a power cut at any moment leaves the old base or the new one, whole,
// and the next program on the base finishes what was begun.
//
// The rewriter, holding the base lock, writes each new file beside the old
// one under SwapNewName(name), makes it durable, and calls SwapInNewFiles.
// That makes the names durable, then creates the marker (SwapMarkerName of
// the main file), which commits the swap, and makes it durable too; then
// for each file renames the old one to SwapOldName and the new one to the
// name, makes the names durable, deletes the old files and last the marker.
// The marker is locked (byte 0) from its creation to its deletion.
//
//   marker  file state                 a restart
//   none    old (+ .new leftovers)     old base; the next rewrite deletes the leftovers
//   there   name, .new                 renames name to .old, .new to name
//   there   .old, .new                 renames .new to name
//   there   name, .old                 deletes .old
//   there   name                       nothing more; deletes the marker
//
// FinishInterruptedSwap runs that table under the marker's lock; the formats
// call it before they look for or open a base, so every program finishes a
// swap that a killed one began before it uses the base.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "platform/dos_file.h"
#include "support/binary_file.h"

namespace support {

std::string SwapNewName(const std::string& name);
std::string SwapOldName(const std::string& name);
std::string SwapMarkerName(const std::string& main_file);

// Makes the data of an open new file durable.
uint16_t MakeNewFileDurable(dos::Handle handle);

// Deletes the .new leftovers of a rewrite that never committed (no marker);
// the caller holds the base lock. 0, or the code of a delete that failed.
uint16_t DiscardUncommittedFiles(const std::vector<std::string>& files);

// files[0] is the main file (the one whose marker it is). The .new files
// must be whole and durable. 0 when the new base stands under the names;
// otherwise the code of the first step that failed: before the marker, the
// old base stands as it was; after it, whatever a restart finishes.
uint16_t SwapInNewFiles(const std::vector<std::string>& files);

// 0 when no swap is pending or the pending one was finished now; otherwise
// the code of the step that failed (5 on a base this process may not
// write): the files may then be a mix, and no program should write the base.
uint16_t FinishInterruptedSwap(const std::vector<std::string>& files);
// True when the marker of files[0] exists: a swap is under way or was cut.
bool SwapPending(const std::string& main_file);

// True when the open file is still the file under its name, and no swap
// is pending on main_file: what a writer asks once it holds the base lock,
// since a rewrite may have swapped new files in while it waited. False
// means: let the lock go, finish the swap, open the base again.
bool StillTheBase(const std::string& main_file, std::initializer_list<const BinaryFile*> files);

}  // namespace support
