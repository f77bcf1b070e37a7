/*
 * Reads a Squish data file and its index and gathers what does not fit together into a report,
 * writing to neither. The base header comes first, because its lengths and end_frame bound each
 * later frame read. The index entries are then held in memory, both chains are walked from either
 * end, and the walked frames are compared with the index and with the space up to end_frame. One
 * cache of frames serves the walks and the later checks, so a bad frame is told once. Most
 * findings do not end the run; a base that cannot be opened or a header without usable bounds
 * does.
 */
#include "msgbase/squish/squish_check.h"

#include <algorithm>
#include <map>
#include <set>
#include <vector>

#include "msgbase/base_formats.h"
#include "msgbase/squish/squish_path.h"
#include "msgbase/squish/squish_records.h"
#include "msgbase/squish/squish_sizes.h"
#include "platform/dos_names.h"
#include "support/little_endian.h"
#include "support/read_only_file.h"
#include "support/text.h"

using support::ReadOnlyFile;

namespace msgbase {

namespace {

std::string Num(int64_t value) { return support::LongToText(static_cast<int32_t>(value)); }

// "index entry N" for the entry at place i, counted from 1 as the reports do.
std::string IndexEntryName(size_t i) { return "index entry " + Num(static_cast<int64_t>(i) + 1); }

// One cached frame. message is filled only if the frame was first asked for as a message frame and
// its message header could be read, so test message_read before using it.
struct Frame {
  SquishFrameHeader header;
  bool message_read = false;
  SquishMessageHeader message;
};

// Holds the header, index entries and loaded frames that the checks share. ReadBaseHeader has to
// succeed before anything else, since LoadFrame tests against the bounds it sets; CheckMessages
// also needs the entries from ReadIndex.
class Checker {
 public:
  Checker(ReadOnlyFile& data, BaseCheckReport& report) : data_(data), report_(report) {}

  // Fails only on damage that leaves no usable bounds, such as a short header or an end_frame
  // inside it. Other mismatches are recorded and the check goes on.
  bool ReadBaseHeader() {
    std::vector<uint8_t> bytes;
    if (!data_.ReadAt(0, 2, bytes)) return Error("the data file holds no base header");
    // The first two bytes hold the header's own length, so they are read before the rest; 0 stands
    // for the length in force.
    uint16_t len = support::DecodeFixed16(bytes.data());
    if (len == 0) len = SquishHeaderLengthInForce();
    if (len < kSquishBaseHeaderSize || len > kSquishMaxHeaderLength) {
      return Error("base header length " + Num(len) + " is outside 256..356");
    }
    if (!data_.ReadAt(0, len, bytes)) return Error("the base header is cut short");
    DecodeSquishBaseHeader(bytes.data(), h_);
    len_ = len;
    sz_ = h_.sz_sqhdr == 0 ? SquishFrameHeaderSizeInForce() : h_.sz_sqhdr;
    if (sz_ < kSquishFrameHeaderSize) {
      return Error("frame header size " + Num(sz_) + " is below 28");
    }
    // The comparison is signed, so a negative end_frame is turned away too and the casts to
    // uint32_t below keep its value.
    if (h_.end_frame < len_) {
      return Error("end_frame " + Num(h_.end_frame) + " lies inside the header");
    }
    if (static_cast<uint32_t>(h_.end_frame) > data_.size()) {
      Error("end_frame " + Num(h_.end_frame) + " lies beyond the end of the data file");
    } else if (static_cast<uint32_t>(h_.end_frame) < data_.size()) {
      Note("the data file goes on after end_frame");
    }
    if (h_.high_msg != h_.num_msg) {
      Error("high_msg " + Num(h_.high_msg) + " differs from num_msg " + Num(h_.num_msg));
    }
    return true;
  }

  void ReadIndex(ReadOnlyFile& index) {
    if (index.size() % kSquishIndexEntrySize != 0) {
      Error("the index file is not a whole number of 12-byte entries");
    }
    uint32_t count = index.size() / kSquishIndexEntrySize;
    // With num_msg 3, five entries give a warning and the first three are read, while two entries
    // give an error and both are read. A negative num_msg is an error and leaves the count as the
    // index has it.
    if (h_.num_msg >= 0 && count > static_cast<uint32_t>(h_.num_msg)) {
      // Other programs delete without cutting the index; readers and the
      // next save go by num_msg.
      report_.warnings.push_back("the index holds " + Num(count) + " entries, num_msg is " +
                                 Num(h_.num_msg) +
                                 ": the entries after num_msg are left by a delete; fix cuts them");
      count = static_cast<uint32_t>(h_.num_msg);
    } else if (h_.num_msg < 0 || count != static_cast<uint32_t>(h_.num_msg)) {
      Error("the index holds " + Num(count) + " entries, num_msg is " + Num(h_.num_msg));
    }
    std::vector<uint8_t> bytes;
    for (uint32_t i = 0; i < count; ++i) {
      if (!index.ReadAt(i * kSquishIndexEntrySize, kSquishIndexEntrySize, bytes)) {
        Error(IndexEntryName(i) + " cannot be read");
        break;
      }
      SquishIndexEntry e;
      DecodeSquishIndexEntry(bytes.data(), e);
      entries_.push_back(e);
    }
  }

  // Walks a chain forward from its first frame; stops at the first frame
  // that cannot be one or was seen before.
  std::vector<int32_t> WalkForward(const std::string& name, int32_t first, uint16_t type) {
    std::vector<int32_t> frames;
    std::set<int32_t> seen;
    int32_t prev = 0;
    for (int32_t ofs = first; ofs != 0;) {
      if (seen.count(ofs)) {
        Error(name + " chain loops back to frame " + Num(ofs));
        break;
      }
      const Frame* f = LoadFrame(ofs, name, type);
      if (f == nullptr) break;
      // LoadFrame does not compare the type itself, so it is done here. A wrong type or back link
      // is reported without ending the walk, which would hide the frames behind it.
      if (f->header.frame_type != type) {
        Error(name + " chain frame " + Num(ofs) + " has frame_type " + Num(f->header.frame_type));
      }
      if (f->header.prev_frame != prev) {
        Error(name + " chain frame " + Num(ofs) + " links back to " + Num(f->header.prev_frame) +
              ", not " + Num(prev));
      }
      seen.insert(ofs);
      frames.push_back(ofs);
      prev = ofs;
      ofs = f->header.next_frame;
    }
    return frames;
  }

  // Follows prev_frame from the last frame, then turns the list round so that CheckChain can
  // compare it directly with the forward one.
  std::vector<int32_t> WalkBackward(const std::string& name, int32_t last, uint16_t type) {
    std::vector<int32_t> frames;
    std::set<int32_t> seen;
    for (int32_t ofs = last; ofs != 0;) {
      if (seen.count(ofs)) {
        Error(name + " chain loops back to frame " + Num(ofs) + " walking backward");
        break;
      }
      const Frame* f = LoadFrame(ofs, name, type);
      if (f == nullptr) break;
      seen.insert(ofs);
      frames.push_back(ofs);
      ofs = f->header.prev_frame;
    }
    std::reverse(frames.begin(), frames.end());
    return frames;
  }

  // Gives back the forward list even when the walks disagree, so the later checks work on what the
  // chain's first frame reaches. An empty chain has both ends 0 and gives an empty list without an
  // error.
  std::vector<int32_t> CheckChain(const std::string& name, int32_t first, int32_t last,
                                  uint16_t type) {
    if ((first == 0) != (last == 0)) {
      Error(name + " chain has only one end (" + Num(first) + ", " + Num(last) + ")");
    }
    std::vector<int32_t> forward = WalkForward(name, first, type);
    std::vector<int32_t> backward = WalkBackward(name, last, type);
    if (!forward.empty() && forward.back() != last) {
      Error(name + " chain ends at " + Num(forward.back()) + ", the header says " + Num(last));
    }
    if (forward != backward) {
      Error(name + " chain walks over " + Num(std::ssize(forward)) + " frames forward and " +
            Num(std::ssize(backward)) + " backward, not the same ones");
    }
    return forward;
  }

  void CheckMessages(const std::vector<int32_t>& chain) {
    if (std::ssize(chain) != h_.num_msg) {
      Error("the message chain holds " + Num(std::ssize(chain)) + " frames, num_msg is " +
            Num(h_.num_msg));
    }
    // Unequal lengths are already reported against num_msg, so only the common part is compared.
    // One missing entry shifts all that follow, hence the stop at the first mismatch.
    size_t n = std::min(chain.size(), entries_.size());
    for (size_t i = 0; i < n; ++i) {
      if (entries_[i].ofs != chain[i]) {
        Error(IndexEntryName(i) + " points at " + Num(entries_[i].ofs) +
              ", the message chain has " + Num(chain[i]) + " there");
        break;
      }
    }
    int32_t prev_id = 0;
    for (size_t i = 0; i < entries_.size(); ++i) {
      const SquishIndexEntry& e = entries_[i];
      if (e.umsgid <= prev_id) {
        Error(IndexEntryName(i) + " has umsgid " + Num(e.umsgid) + " after " + Num(prev_id));
      }
      if (e.umsgid >= h_.uid) {
        Error(IndexEntryName(i) + " has umsgid " + Num(e.umsgid) + ", not below uid " +
              Num(h_.uid));
      }
      // Keeping the highest number seen stops one low value from lowering the bar: for 1, 5, 2, 3
      // both the 2 and the 3 are reported.
      prev_id = std::max(prev_id, e.umsgid);
      // This is usually a cache hit; an entry that points off the chains is loaded and judged
      // here. A frame first loaded by the free chain has no message to compare with and is
      // skipped.
      const Frame* f = LoadFrame(e.ofs, "indexed", kSquishMessageFrame);
      if (f == nullptr || !f->message_read) continue;
      std::string to = support::FixedToText(f->message.to, 35);
      bool received = (f->message.attr & kSquishAttrReceived) != 0;
      if (e.hash != SquishHashName(to) && !(e.hash == 0 && received)) {
        Error(IndexEntryName(i) + " carries a hash that is not its recipient's");
      }
    }
  }

  void CheckSpace(const std::vector<int32_t>& messages, const std::vector<int32_t>& frees) {
    std::vector<int32_t> all = messages;
    all.insert(all.end(), frees.begin(), frees.end());
    std::sort(all.begin(), all.end());
    // A walk stops before taking a frame twice, so equal neighbours in the sorted list can only
    // come from the two different chains.
    for (size_t i = 1; i < all.size(); ++i) {
      if (all[i] == all[i - 1]) Error("frame " + Num(all[i]) + " is on both chains");
    }
    all.erase(std::unique(all.begin(), all.end()), all.end());
    // covered is the furthest frame end so far. With a 256-byte header and 28-byte frame headers,
    // a frame at 256 of length 300 moves it to 584: a next frame at 600 leaves a gap of 16, one at
    // 500 overlaps.
    int64_t covered = len_;
    int64_t gaps = 0;
    for (int32_t ofs : all) {
      const Frame& f = frames_.at(ofs);
      if (ofs < covered) {
        Error("frame " + Num(ofs) + " overlaps the frame before it");
      } else {
        gaps += ofs - covered;
      }
      covered = std::max<int64_t>(covered, static_cast<int64_t>(ofs) + sz_ + f.header.frame_length);
    }
    gaps += std::max<int64_t>(0, h_.end_frame - covered);
    if (gaps > 0) Note(Num(gaps) + " bytes before end_frame belong to no chain");
  }

  const SquishBaseHeader& header() const { return h_; }

 private:
  bool Error(const std::string& text) {
    report_.problems.push_back(text);
    return false;
  }
  void Note(const std::string& text) { report_.notes.push_back(text); }

  // The frame at ofs, read once; nullptr (and an error) when none can be.
  // A frame expected on the message chain must hold a message.
  const Frame* LoadFrame(int32_t ofs, const std::string& name, uint16_t expected_type) {
    // The first caller decides whether the message header is looked at; a later one gets the
    // cached frame whatever type it expects. The pointer stays valid while frames are added,
    // because std::map does not move its nodes.
    auto found = frames_.find(ofs);
    if (found != frames_.end()) return &found->second;
    // The failure was reported the first time, so meeting the frame again from the other end or
    // the index adds no second error.
    if (bad_.count(ofs)) return nullptr;
    std::string where = name + " frame " + Num(ofs);
    // The lower bound also turns away negative offsets, and the 64-bit sum keeps an offset near
    // the top of the range from wrapping past the test.
    if (ofs < len_ || static_cast<int64_t>(ofs) + sz_ > h_.end_frame) {
      return Fail(ofs, where + " lies outside the frames of the data file");
    }
    std::vector<uint8_t> bytes;
    Frame f;
    if (!data_.ReadAt(static_cast<uint32_t>(ofs), kSquishFrameHeaderSize, bytes)) {
      return Fail(ofs, where + " cannot be read");
    }
    DecodeSquishFrameHeader(bytes.data(), f.header);
    const SquishFrameHeader& fh = f.header;
    if (fh.id != kSquishFrameId) return Fail(ofs, where + " has no frame id");
    if (fh.frame_length < 0 || static_cast<int64_t>(ofs) + sz_ + fh.frame_length > h_.end_frame) {
      return Fail(ofs, where + " is longer than the data file");
    }
    if (expected_type == kSquishMessageFrame) {
      // The message has to hold at least its header and clen bytes, but may be shorter than the
      // frame it sits in.
      if (fh.clen < 0 || fh.msg_length < kSquishMessageHeaderSize + static_cast<int64_t>(fh.clen) ||
          fh.msg_length > fh.frame_length) {
        return Fail(ofs, where + " has a msg_length that does not fit its frame");
      }
      if (data_.ReadAt(static_cast<uint32_t>(ofs) + sz_, kSquishMessageHeaderSize, bytes)) {
        DecodeSquishMessageHeader(bytes.data(), f.message);
        f.message_read = true;
      } else {
        Error(where + ": its message header cannot be read");
      }
    }
    return &frames_.emplace(ofs, f).first->second;
  }

  const Frame* Fail(int32_t ofs, const std::string& text) {
    bad_.insert(ofs);
    Error(text);
    return nullptr;
  }

  ReadOnlyFile& data_;
  BaseCheckReport& report_;
  SquishBaseHeader h_;
  uint16_t len_ = kSquishBaseHeaderSize;
  uint16_t sz_ = kSquishFrameHeaderSize;
  std::vector<SquishIndexEntry> entries_;
  std::map<int32_t, Frame> frames_;
  std::set<int32_t> bad_;
};

}  // namespace

BaseCheckReport CheckSquishBase(const std::string& base_path) {
  BaseCheckReport report;
  std::string base;
  if (!SquishBasePath(base_path, base)) {
    report.problems.push_back("no base can be named by " + base_path);
    return report;
  }
  // The files as the base finds them, whatever their letter case.
  const dos::BaseSpelling found = dos::FindBaseSpelling(base, kSquishDataExt);
  if (!found.twin.empty()) report.warnings.push_back(TwinSpellingWarning(found.found, found.twin));
  const std::string data_name = dos::BaseFileName(found.base, found.extension, kSquishDataExt);
  const std::string index_name = dos::BaseFileName(found.base, found.extension, kSquishIndexExt);
  ReadOnlyFile data;
  ReadOnlyFile index;
  if (data.Open(data_name) != 0) {
    report.problems.push_back("the data file " + data_name + " cannot be opened");
    return report;
  }
  if (index.Open(index_name) != 0) {
    report.problems.push_back("the index file " + index_name + " cannot be opened");
    return report;
  }
  Checker check(data, report);
  if (!check.ReadBaseHeader()) return report;
  check.ReadIndex(index);
  const SquishBaseHeader& h = check.header();
  // The message chain goes first: a frame that is on both chains is then loaded as a message, and
  // its recipient is there for the hash check.
  std::vector<int32_t> messages =
      check.CheckChain("message", h.begin_frame, h.last_frame, kSquishMessageFrame);
  std::vector<int32_t> frees =
      check.CheckChain("free", h.free_frame, h.last_free_frame, kSquishFreeFrame);
  check.CheckMessages(messages);
  check.CheckSpace(messages, frees);
  report.messages = static_cast<int32_t>(messages.size());
  report.free_frames = static_cast<int32_t>(frees.size());
  return report;
}

}  // namespace msgbase
