/*
 * Opens the header, text and index files of a JAM base for upkeep work and judges whether an index
 * entry leads to a message whose bytes are all there. Open repeats OpenOnce until the files it
 * holds are still the base's own. OpenOnce leaves the base header twice in the object, as raw
 * bytes and decoded; callers change the decoded one and WriteBaseHeader encodes it back over the
 * raw bytes, so it needs a successful Open first. The locked_ flag tells Close whether there is a
 * lock to give back.
 */
#include "msgbase/jam/jam_upkeep_files.h"

#include "msgbase/base_formats.h"
#include "msgbase/jam/jam_message_base.h"
#include "platform/dos_names.h"
#include "support/base_swap.h"
#include "support/file_access.h"

namespace msgbase {

uint16_t JamEntryLeadsToMessage(JamBaseFiles files, const JamIndexEntry& entry,
                                JamMsgHeader& header, bool& whole) {
  whole = false;
  // A return of 0 with whole still false means the entry was judged and leads nowhere; only a
  // failed size query or read gives a nonzero code.
  if (entry.IsEmpty() || entry.header_offset < kJamBaseHeaderSize) return 0;
  uint32_t header_bytes = 0;
  uint32_t text_bytes = 0;
  uint16_t code = support::FileBytes(files.header, header_bytes);
  if (code == 0) code = support::FileBytes(files.text, text_bytes);
  if (code != 0) return code;
  // The sum is made in 64 bits because a damaged offset can be near the top of 32: 0xFFFFFFF0 plus
  // a 76-byte header would wrap to 60 and seem to fit.
  if (uint64_t{entry.header_offset} + kJamMsgHeaderSize > header_bytes) return 0;
  uint8_t fixed[kJamMsgHeaderSize];
  uint16_t got = 0;
  code = support::ReadRecordsAt(files.header, entry.header_offset, fixed, kJamMsgHeaderSize, got);
  if (code != 0) return code;
  // Up to here header is as the caller passed it, so its fields mean something only once the
  // signature has matched.
  if (got < kJamMsgHeaderSize || !HasJamSignature(fixed)) return 0;
  DecodeJamMsgHeader(fixed, header);
  // Ending exactly at the end of the file still counts as inside: in a text file of 100 bytes,
  // offset 90 with length 10 is whole, with length 11 it is not. The header stays decoded either
  // way.
  whole = uint64_t{entry.header_offset} + kJamMsgHeaderSize + header.subfield_len <= header_bytes &&
          uint64_t{header.text_offset} + header.text_len <= text_bytes;
  return 0;
}

JamUpkeepFiles::~JamUpkeepFiles() {
  (void)Close();  // a failure has no one left to go to; callers close first
}

bool JamUpkeepFiles::Open(const std::string& base_path, RepairReport& report) {
  for (int tries = 0;; ++tries) {
    // On false, files already open and a lock already taken stay so until Close or the destructor.
    if (!OpenOnce(base_path, report)) return false;
    // A dry run holds no lock and so never waited for one; it keeps the files it opened first.
    const bool still =
        report.dry_run ||
        support::StillTheBase(header_file_.name, {&header_file_, &text_file_, &index_file_});
    if (still) return true;
    // A pack or purge swapped new files in while we waited for the lock:
    // the files open here are the old ones.
    static_cast<void>(Close());
    // With kReopenLimit at 3 the base is opened at most four times, tries 0 to 3. Close has run
    // before this test, so giving up leaves no lock held.
    if (tries == kReopenLimit) {
      report.lock_failed = true;
      return false;
    }
  }
}

bool JamUpkeepFiles::OpenOnce(const std::string& base_path, RepairReport& report) {
  const dos::BaseSpelling found =
      dos::FindBaseSpelling(base_path.substr(0, kJamBasePathMax), kJamHeaderExt);
  auto name = [&](const char* ext) { return dos::BaseFileName(found.base, found.extension, ext); };
  const uint8_t mode =
      report.dry_run ? support::kOpenReadOnlyDenyNone : support::kOpenReadWriteDenyNone;
  // A swap a killed pack began is finished first (as every opener does).
  static_cast<void>(
      support::FinishInterruptedSwap({name(kJamHeaderExt), name(kJamTextExt), name(kJamIndexExt)}));
  struct {
    support::BinaryFile* file;
    const char* ext;
    const char* what;
  } const wanted[] = {{&header_file_, kJamHeaderExt, "header"},
                      {&text_file_, kJamTextExt, "text"},
                      {&index_file_, kJamIndexExt, "index"}};
  for (const auto& w : wanted) {
    const uint16_t code = support::OpenRecordFile(*w.file, name(w.ext), mode, 1);
    if (code != 0) {
      report.Refuse(std::string("the ") + w.what + " file " + name(w.ext) +
                    " cannot be opened (code " + std::to_string(code) + ")");
      return false;
    }
  }
  // The lock comes before the base header is read, so that the fields later written back are not
  // older than another writer's change.
  if (!report.dry_run) {
    if (support::LockRangeRetry(header_file_, 0, 1) != 0) {
      report.lock_failed = true;
      return false;
    }
    locked_ = true;
  }
  uint16_t got = 0;
  const uint16_t code =
      support::ReadRecordsAt(header_file_, 0, base_header_bytes_, kJamBaseHeaderSize, got);
  if (code != 0 || got < kJamBaseHeaderSize) {
    report.Refuse("the header file holds no whole 1024-byte base header");
    return false;
  }
  if (!HasJamSignature(base_header_bytes_)) {
    report.Refuse("the base header has no JAM signature; nothing can tell what it held");
    return false;
  }
  DecodeJamBaseHeader(base_header_bytes_, base_header_);
  return true;
}

uint16_t JamUpkeepFiles::WriteBaseHeader() {
  // The fields are encoded into the bytes as read, and only the first kJamBaseHeaderFieldsSize of
  // them go to the file.
  EncodeJamBaseHeaderFields(base_header_, base_header_bytes_);
  return support::WriteRecordsAt(header_file_, 0, base_header_bytes_, kJamBaseHeaderFieldsSize);
}

uint16_t JamUpkeepFiles::Close() {
  uint16_t code = 0;
  // The unlock needs the header file still open, so it precedes the closing. Clearing locked_
  // keeps a second Close, such as the destructor's, from unlocking again.
  if (locked_) {
    code = support::UnlockRange(header_file_, 0, 1);
    locked_ = false;
  }
  for (support::BinaryFile* file : {&header_file_, &text_file_, &index_file_}) {
    const uint16_t closed = support::CloseBinaryFile(*file);
    // Every file is closed even after a failure, and the first nonzero code is kept: an unlock of
    // 0 and closes of 5, 0 and 6 answer 5.
    if (code == 0) code = closed;
  }
  return code;
}

}  // namespace msgbase
