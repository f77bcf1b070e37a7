#include "support/base_swap.h"

#include "support/file_access.h"

namespace support {

namespace {

// The names this process made or changed in the base's directory reach
// the storage (the new files' data are made durable one by one before).
uint16_t DurableNames(const std::string& name) { return dos::SyncDirectoryOf(name); }

bool Exists(const std::string& name) { return FileExists(name); }

uint16_t DeleteIfThere(const std::string& name) {
  if (!Exists(name)) return 0;
  const uint16_t code = dos::DeleteFile(name);
  return code == dos::kFileNotFound ? 0 : code;
}

// One file of a committed swap, from whatever state a cut left it in, to
// the new file under its name and the old one gone (the last step is done
// for every file together, after the names are durable).
uint16_t RollForward(const std::string& name) {
  const std::string new_name = SwapNewName(name);
  const std::string old_name = SwapOldName(name);
  if (!Exists(new_name)) return 0;  // renamed into place already
  if (Exists(name)) {
    if (Exists(old_name)) {
      // A rename done as link and unlink was cut between the two: both
      // names are the old file.
      dos::FileIdentity a;
      dos::FileIdentity b;
      if (dos::IdentifyFile(name, a) != 0 || dos::IdentifyFile(old_name, b) != 0 || !(a == b)) {
        return dos::kAccessDenied;  // not a state this swap makes: left alone
      }
      if (const uint16_t code = dos::DeleteFile(name); code != 0) return code;
    } else if (const uint16_t code = dos::RenameFile(name, old_name); code != 0) {
      return code;
    }
  }
  return dos::RenameFile(new_name, name);
}

uint16_t RollAllForward(const std::vector<std::string>& files) {
  for (const std::string& name : files) {
    if (const uint16_t code = RollForward(name); code != 0) return code;
  }
  // Only once every new name is durable may the old files go.
  if (const uint16_t code = DurableNames(files[0]); code != 0) return code;
  for (const std::string& name : files) {
    if (const uint16_t code = DeleteIfThere(SwapOldName(name)); code != 0) return code;
  }
  return 0;
}

}  // namespace

std::string SwapNewName(const std::string& name) { return name + ".new"; }
std::string SwapOldName(const std::string& name) { return name + ".old"; }
std::string SwapMarkerName(const std::string& main_file) { return main_file + ".swp"; }

uint16_t MakeNewFileDurable(dos::Handle handle) { return dos::SyncFile(handle); }

uint16_t DiscardUncommittedFiles(const std::vector<std::string>& files) {
  if (files.empty() || SwapPending(files[0])) return 0;
  for (const std::string& name : files) {
    if (const uint16_t code = DeleteIfThere(SwapNewName(name)); code != 0) return code;
  }
  return 0;
}

bool SwapPending(const std::string& main_file) { return Exists(SwapMarkerName(main_file)); }

uint16_t SwapInNewFiles(const std::vector<std::string>& files) {
  const std::string marker_name = SwapMarkerName(files[0]);
  uint16_t code = DurableNames(files[0]);
  if (code != 0) return code;
  BinaryFile marker;
  code = BindFileName(marker, marker_name);
  if (code == 0) {
    dos::Handle handle = dos::kNoHandle;
    code = dos::CreateNewFile(marker_name, handle);
    if (code == 0) {
      marker.handle = handle;
      marker.open = true;
      code = LockRange(marker, 0, 1);
    }
  }
  // The commit: from here on a restart rolls forward.
  if (code == 0) code = DurableNames(files[0]);
  if (code == 0) code = RollAllForward(files);
  if (code == 0) code = dos::DeleteFile(marker_name);
  if (marker.open) static_cast<void>(CloseBinaryFile(marker));  // the lock goes with it
  if (code == 0) code = DurableNames(files[0]);
  return code;
}

uint16_t FinishInterruptedSwap(const std::vector<std::string>& files) {
  if (files.empty() || !SwapPending(files[0])) return 0;
  const std::string marker_name = SwapMarkerName(files[0]);
  BinaryFile marker;
  uint16_t code = OpenRecordFile(marker, marker_name, kOpenReadWriteDenyNone, 1);
  if (code == dos::kFileNotFound) return 0;  // finished by another program meanwhile
  if (code == 0) code = LockRangeRetry(marker, 0, 1);
  if (code == 0) {
    // Another program may have finished the swap while we waited: then the
    // marker we hold is no longer under its name.
    dos::FileIdentity held;
    dos::FileIdentity named;
    const bool still_there = dos::IdentifyHandle(marker.handle, held) == 0 &&
                             dos::IdentifyFile(marker_name, named) == 0 && held == named;
    if (still_there) {
      code = RollAllForward(files);
      if (code == 0) code = dos::DeleteFile(marker_name);
      if (code == 0) code = DurableNames(files[0]);
    }
  }
  if (marker.open) static_cast<void>(CloseBinaryFile(marker));  // the lock goes with it
  return code;
}

bool StillTheBase(const std::string& main_file, std::initializer_list<const BinaryFile*> files) {
  if (SwapPending(main_file)) return false;
  for (const BinaryFile* file : files) {
    if (!file->open) continue;
    dos::FileIdentity held;
    dos::FileIdentity named;
    if (dos::IdentifyHandle(file->handle, held) != 0) return false;
    if (dos::IdentifyFile(file->name, named) != 0 || !(held == named)) return false;
  }
  return true;
}

}  // namespace support
