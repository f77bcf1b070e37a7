// rvqmsg fix on a Squish base: see squish_fix.h.
#include "msgbase/squish/squish_fix.h"

#include <algorithm>
#include <map>
#include <set>
#include <vector>

#include "msgbase/squish/squish_repair.h"
#include "msgbase/squish/squish_upkeep_files.h"
#include "platform/dos_file.h"
#include "support/text.h"

namespace msgbase {

namespace {

template <typename Number>
std::string Num(Number value) {
  return std::to_string(value);
}

constexpr size_t kProgressStep = 1024;

// frames and read run in step: read[i] is the frame at frames[i]. When whole is false, the lists
// hold what was reached before stopped.
struct Walk {
  std::vector<int32_t> frames;
  std::vector<SquishFrame> read;
  bool whole = false;   // ended where the chain's end is marked
  int32_t stopped = 0;  // the frame it could not go on at
};

// Plans a repair in its own members, then writes it. The message chain is settled first, the index
// is derived from it, the free chain is fitted around the message frames, and the header follows
// from all of them. h_ is a copy of the header and new_index_ a separate list, so the files' own
// header and index stay untouched until Write.
class SquishFixer {
 public:
  // torn_link: the last frame's forward link counts as ended (a torn tail
  // the repair below ends, planned before it is made).
  SquishFixer(SquishUpkeepFiles& files, RepairReport& report, const RepairOptions& options,
              bool torn_link)
      : f_(files), report_(report), options_(options), h_(files.header), torn_(torn_link) {}

  // A nonzero code is a failure to read or write, while a refusal leaves the code 0 and stands in
  // the report, so both are tested before going on. Nothing is written unless the whole plan went
  // through.
  uint16_t Run() {
    uint16_t code = PlanMessages();
    if (code == 0 && report_.refusals.empty()) code = PlanFree();
    if (code != 0 || !report_.refusals.empty()) return code;
    PlanHeader();
    return report_.dry_run ? 0 : Write();
  }

 private:
  // The walk along one chain from its first (forward) or last frame.
  Walk WalkChain(int32_t start, bool forward, uint16_t type, uint16_t& code) {
    Walk walk;
    std::set<int32_t> seen;
    int32_t expected_back = 0;
    for (int32_t ofs = start; ofs != 0;) {
      SquishFrame frame;
      // A frame seen before or one that cannot be read ends the walk with whole left false.
      // Callers look at code first, as a failed read must not pass for a broken chain.
      if (seen.count(ofs) != 0 || !f_.ReadFrame(ofs, type, frame, code)) {
        walk.stopped = ofs;
        return walk;
      }
      // The flag is only ever raised here, so a caller clears it before a forward walk and saves
      // it before the next one. The first frame has to link back to 0.
      if (forward && frame.header.prev_frame != expected_back) links_wrong_ = true;
      seen.insert(ofs);
      walk.frames.push_back(ofs);
      walk.read.push_back(frame);
      expected_back = ofs;
      ofs = forward ? frame.header.next_frame : frame.header.prev_frame;
      // The torn tail's link counts as cut.
      if (forward && torn_ && walk.frames.back() == h_.last_frame) ofs = 0;
    }
    walk.whole = true;
    if (!forward) {
      std::reverse(walk.frames.begin(), walk.frames.end());
      std::reverse(walk.read.begin(), walk.read.end());
    }
    return walk;
  }

  uint16_t PlanMessages() {
    uint16_t code = 0;
    links_wrong_ = false;
    Walk forward = WalkChain(h_.begin_frame, true, kSquishMessageFrame, code);
    if (code != 0) return code;
    const bool forward_links_wrong = links_wrong_;
    Walk backward = WalkChain(h_.last_frame, false, kSquishMessageFrame, code);
    if (code != 0) return code;
    const bool agree = forward.whole && backward.whole && forward.frames == backward.frames;
    Walk* chain = nullptr;
    // Two agreeing walks are believed even against num_msg, which PlanHeader then corrects. If
    // they differ, one whole walk must match the count: with num_msg 5, a forward walk stopped at
    // the third frame and a whole backward walk of five, the backward one is taken.
    if (agree || (forward.whole && std::ssize(forward.frames) == h_.num_msg)) {
      chain = &forward;
    } else if (backward.whole && std::ssize(backward.frames) == h_.num_msg) {
      chain = &backward;
    } else {
      report_.Refuse(
          "the message chain cannot be walked whole either way (forward it stops at "
          "frame " +
          Num(forward.stopped) + ", backward at frame " + Num(backward.stopped) +
          ", the header counts " + Num(h_.num_msg) +
          " messages): which frames hold the base's messages cannot be told");
      return 0;
    }
    if (!agree || forward_links_wrong) {
      report_.Change("the message chain is linked again both ways over its " +
                     Num(std::ssize(chain->frames)) + " frames, as its " +
                     (chain == &forward ? "forward" : "backward") + " walk has them");
      relink_messages_ = true;
    }
    chain_ = chain->frames;
    // The ends are kept for PlanFree, which needs to know the space the messages take. old_links_
    // below runs in step with chain_, so Relink can tell which links are already right.
    for (size_t i = 0; i < chain->read.size(); ++i) {
      frame_ends_[chain_[i]] =
          int64_t{chain_[i]} + f_.frame_header_size() + chain->read[i].header.frame_length;
    }
    old_links_.clear();
    for (const SquishFrame& frame : chain->read) {
      old_links_.emplace_back(frame.header.next_frame, frame.header.prev_frame);
    }
    report_.messages = static_cast<int32_t>(chain_.size());
    return PlanIndex(chain->read);
  }

  uint16_t PlanIndex(const std::vector<SquishFrame>& read) {
    const size_t n = chain_.size();
    // A message's number lives in its index entry; another program may
    // keep a copy in the message header.
    std::map<int32_t, int32_t> numbers;  // frame -> umsgid
    // Numbers are looked up by frame offset, not by place, so an index in the wrong order still
    // gives each message its own. If two entries name one frame, emplace keeps the first.
    for (const SquishIndexEntry& e : f_.index) numbers.emplace(e.ofs, e.umsgid);
    std::vector<SquishIndexEntry> index(n);
    int32_t previous = 0;
    size_t differ = 0;
    for (size_t i = 0; i < n; ++i) {
      const SquishMessageHeader& m = read[i].message;
      const auto indexed = numbers.find(chain_[i]);
      const int32_t number = indexed != numbers.end() ? indexed->second : m.umsgid;
      // Numbers must rise along the chain but may leave gaps: 1, 2, 4 passes, while a 2 after 4
      // refuses the whole repair.
      if (number <= previous) {
        report_.Refuse("the message in frame " + Num(chain_[i]) +
                       (number == 0
                            ? std::string(" has no number in the index or its header")
                            : " has the number " + Num(number) + " after " + Num(previous)) +
                       ": numbering it again would change its number");
        return 0;
      }
      previous = number;
      SquishIndexEntry& e = index[i];
      e.ofs = chain_[i];
      e.umsgid = number;
      e.hash = SquishHashName(support::FixedToText(m.to, 35));
      if (i < f_.index.size()) {
        const SquishIndexEntry& old = f_.index[i];
        const bool received = (m.attr & kSquishAttrReceived) != 0;
        // An entry that already fits its place may keep a hash of 0 when the message is received;
        // without this line such entries would count as different and be rewritten.
        if (old.ofs == e.ofs && old.umsgid == e.umsgid && old.hash == 0 && received) e.hash = 0;
        if (old.ofs != e.ofs || old.umsgid != e.umsgid || old.hash != e.hash) ++differ;
      } else {
        ++differ;
      }
      if (options_.progress && i % kProgressStep == 0) {
        options_.progress(static_cast<uint32_t>(i), static_cast<uint32_t>(n));
      }
    }
    // The loop reports only at 0, 1024, 2048 and so on, so this call brings the progress to its
    // end, also for an empty base.
    if (options_.progress) options_.progress(static_cast<uint32_t>(n), static_cast<uint32_t>(n));
    if (differ > 0) {
      report_.Change(Num(differ) + " of the " + Num(n) +
                     " index entries are set from the message chain");
    }
    if (f_.index.size() > n) {
      report_.Change("the index is cut from " + Num(f_.index.size()) + " entries to the " + Num(n) +
                     " messages of the chain");
    }
    new_index_ = std::move(index);
    index_differs_ = differ > 0;
    return 0;
  }

  uint16_t PlanFree() {
    uint16_t code = 0;
    links_wrong_ = false;
    Walk forward = WalkChain(h_.free_frame, true, kSquishFreeFrame, code);
    if (code != 0) return code;
    const bool links_wrong = links_wrong_;
    Walk backward = WalkChain(h_.last_free_frame, false, kSquishFreeFrame, code);
    if (code != 0) return code;
    // Every free frame either walk meets, on no message's way.
    std::map<int32_t, int64_t> found;  // offset -> end
    // Frames from both walks are joined, so a chain broken in the middle still gives the frames
    // reachable from either end.
    for (const Walk* walk : {&forward, &backward}) {
      for (size_t i = 0; i < walk->frames.size(); ++i) {
        found[walk->frames[i]] =
            int64_t{walk->frames[i]} + f_.frame_header_size() + walk->read[i].header.frame_length;
      }
    }
    std::map<int32_t, int64_t> all = frame_ends_;
    // emplace leaves an entry that is there already, so an offset that is also a message's keeps
    // the message's end.
    for (const auto& [ofs, end] : found) all.emplace(ofs, end);
    int64_t covered = f_.header_length();
    std::set<int32_t> overlapping;
    int32_t before = 0;
    for (const auto& [ofs, end] : all) {
      // before is the frame reaching furthest so far. The message keeps the space and the free
      // frame is dropped: with a free frame from 1000 to 1400 and a message at 1300, the free one
      // at 1000 goes; with the kinds swapped, it is the one at 1300. Of two free frames the later
      // is dropped.
      if (ofs < covered) {
        const bool message = frame_ends_.count(ofs) != 0;
        const bool message_before = frame_ends_.count(before) != 0;
        if (message && message_before) {
          report_.Refuse("the frames of two messages overlap at offset " + Num(ofs) +
                         ": one of them was written over");
          return 0;
        }
        overlapping.insert(message ? before : ofs);
      }
      if (end > covered) {
        covered = end;
        before = ofs;
      }
    }
    // found is sorted by offset, so free_ comes out in rising order and a chain linked again runs
    // that way.
    for (const auto& [ofs, end] : found) {
      if (frame_ends_.count(ofs) == 0 && overlapping.count(ofs) == 0) free_.push_back(ofs);
    }
    const bool sound = forward.whole && backward.whole && forward.frames == backward.frames &&
                       !links_wrong && forward.frames == free_;
    if (!sound) {
      report_.Change("the free chain is linked again over the " + Num(std::ssize(free_)) +
                     " free frames that lie on no message's way");
      relink_free_ = true;
      for (int32_t ofs : free_) {
        SquishFrame frame;
        if (!f_.ReadFrame(ofs, kSquishFreeFrame, frame, code)) return code;
        old_free_links_.emplace_back(frame.header.next_frame, frame.header.prev_frame);
      }
    }
    return 0;
  }

  void PlanHeader() {
    SquishBaseHeader& h = h_;
    const auto n = static_cast<int32_t>(chain_.size());
    // Tells and marks a change only when the value really differs, so a header that already fits
    // is not written.
    auto set = [&](int32_t& field, int32_t value, const char* name) {
      if (field == value) return;
      report_.Change(std::string(name) + " " + Num(field) + " becomes " + Num(value));
      field = value;
      header_changed_ = true;
    };
    set(h.num_msg, n, "num_msg");
    set(h.high_msg, n, "high_msg");
    set(h.begin_frame, n > 0 ? chain_.front() : 0, "begin_frame");
    set(h.last_frame, n > 0 ? chain_.back() : 0, "last_frame");
    const int32_t top = n > 0 ? new_index_.back().umsgid : 0;
    // uid is only ever raised, to stay above the last message's number: with a last number of 7, a
    // uid of 7 becomes 8 and a uid of 12 stays.
    if (h.uid <= top) set(h.uid, top + 1, "uid");
    if (relink_free_) {
      set(h.free_frame, free_.empty() ? 0 : free_.front(), "free_frame");
      set(h.last_free_frame, free_.empty() ? 0 : free_.back(), "last_free_frame");
    }
    if (static_cast<uint32_t>(h.end_frame) > f_.data_size()) {
      set(h.end_frame, static_cast<int32_t>(f_.data_size()), "end_frame");
    }
  }

  uint16_t Relink(const std::vector<int32_t>& frames,
                  const std::vector<std::pair<int32_t, int32_t>>& old_links) {
    // old_links must be as long as frames. For frames 256, 900 and 1500 the middle one gets next
    // 1500 and prev 256, and both outer links are 0. Frames whose links already match are not
    // written.
    for (size_t i = 0; i < frames.size(); ++i) {
      const int32_t next = i + 1 < frames.size() ? frames[i + 1] : 0;
      const int32_t prev = i > 0 ? frames[i - 1] : 0;
      if (old_links[i] == std::make_pair(next, prev)) continue;
      if (const uint16_t code = f_.WriteLinks(frames[i], next, prev); code != 0) return code;
    }
    return 0;
  }

  // Each step reaches the disk before the next, which leans on it: a power
  // cut keeps a prefix of them, a base the next fix finishes.
  uint16_t Write() {
    uint16_t code = 0;
    if (relink_messages_) code = Relink(chain_, old_links_);
    if (code == 0 && relink_free_) code = Relink(free_, old_free_links_);
    if (code == 0 && (relink_messages_ || relink_free_)) code = dos::SyncChanges();
    // Taken now because the assignment below may replace f_.index with the shorter list, and the
    // cut at the end still has to know about the old length.
    const size_t old_size = f_.index.size();
    if (code == 0 && index_differs_) {
      f_.index = new_index_;
      code = f_.WriteIndex(0, new_index_.size());
      if (code == 0) code = dos::SyncChanges();
    }
    if (code == 0 && header_changed_) {
      f_.header = h_;
      code = f_.WriteBaseHeader();
      if (code == 0) code = dos::SyncChanges();
    }
    // The cut waits until the header with the new num_msg is on the disk; otherwise a stop in
    // between could leave the header counting entries that are gone.
    if (code == 0 && old_size > new_index_.size()) code = f_.CutIndex(new_index_.size());
    if (code == 0) code = dos::SyncChanges();
    return code;
  }

  SquishUpkeepFiles& f_;
  RepairReport& report_;
  const RepairOptions& options_;
  SquishBaseHeader h_;
  bool torn_ = false;
  bool links_wrong_ = false;
  bool relink_messages_ = false;
  bool relink_free_ = false;
  bool index_differs_ = false;
  bool header_changed_ = false;
  std::vector<int32_t> chain_;
  std::vector<std::pair<int32_t, int32_t>> old_links_;  // next, prev as read
  std::map<int32_t, int64_t> frame_ends_;               // message frame -> its end
  std::vector<SquishIndexEntry> new_index_;
  std::vector<int32_t> free_;
  std::vector<std::pair<int32_t, int32_t>> old_free_links_;
};

// The torn tail, told as the changes the repair every save runs makes:
// counted is num_msg as read, entries the index's entries.
struct TornTail {
  SquishTailRepair would;
  int32_t counted = 0;
  size_t entries = 0;
};

void TellTornTail(const TornTail& tail, RepairReport& report) {
  const SquishTailRepair& would = tail.would;
  if (!would.torn) return;
  const auto kept = static_cast<size_t>(would.kept);
  bool told = false;
  // The smaller count is used so that surplus index entries alone are not told as lost messages.
  // With 4 kept, 5 counted and 5 entries a message is lost; with 4 counted and 5 entries only the
  // index cut below is told.
  if (would.kept < std::min<int64_t>(tail.counted, static_cast<int64_t>(tail.entries))) {
    report.Change(
        "the torn tail of a save is taken off, as the next save would: " + Num(would.kept) +
        " of the " + Num(tail.counted) + " messages the header counts are whole");
    told = true;
  }
  if (would.link_cut) {
    report.Change("the link of the last message (frame " + Num(would.header.last_frame) +
                  ") on to a frame nothing counts is ended");
    told = true;
  }
  if (tail.entries > kept) {
    report.Change("the index is cut from " + Num(tail.entries) + " entries to the " + Num(kept) +
                  " messages of the chain");
    told = true;
  }
  // A torn tail thus gives at least one change, and FixSquishBase does not take the plan for empty
  // and return before the repair.
  if (!told) report.Change("the base header is set as the whole messages have it");
}

}  // namespace

RepairReport FixSquishBase(const std::string& base_path, const RepairOptions& options) {
  // The plan first, read only: a base that cannot be made sound is left as
  // it is. It sees the base as the torn-tail repair would leave it.
  RepairReport plan;
  // Forced on so that Run stops before Write, whatever the caller asked for; each way out of the
  // planning puts the caller's own value back.
  plan.dry_run = true;
  TornTail tail;
  SquishTailRepair& would = tail.would;
  {
    SquishUpkeepFiles files;
    if (!files.Open(base_path, plan)) {
      plan.dry_run = options.dry_run;
      return plan;
    }
    if (const uint16_t code = JudgeSquishTornTail(base_path, would); code != 0) {
      plan.Refuse("the base's tail cannot be judged (code " + std::to_string(code) + ")");
      plan.dry_run = options.dry_run;
      return plan;
    }
    tail.counted = files.header.num_msg;
    tail.entries = files.index.size();
    TellTornTail(tail, plan);
    // The repair is applied in memory only, so the planner sees the shorter base while the files
    // stay as they are. The header's old count and the index length were saved in tail beforehand.
    if (would.torn) {
      files.header = would.header;
      if (files.index.size() > static_cast<size_t>(would.kept)) {
        files.index.resize(static_cast<size_t>(would.kept));
      }
    }
    if (const uint16_t code = SquishFixer(files, plan, options, would.link_cut).Run(); code != 0) {
      plan.code = code;
    }
    if (const uint16_t code = files.Close(); code != 0 && plan.code == 0) plan.code = code;
  }
  plan.dry_run = options.dry_run;
  if (options.dry_run || !plan.sound() || plan.changes.empty()) return plan;
  // Then the torn tail, by the step every save runs, and the rest under the
  // lock, planned again on what the files hold now.
  RepairReport done;
  bool repaired = false;
  if (const uint16_t code = RepairSquishTornTail(base_path, repaired); code != 0) {
    // A lock that could not be had is told by its own flag, with code left 0, so it can be told
    // apart from a failed read or write.
    done.lock_failed = code == kSquishLockFailed;
    done.code = done.lock_failed ? 0 : code;
    return done;
  }
  // On the disk before the writes planned on it.
  if (const uint16_t code = dos::SyncChanges(); code != 0) {
    done.code = code;
    return done;
  }
  if (repaired) TellTornTail(tail, done);
  SquishUpkeepFiles files;
  if (!files.Open(base_path, done)) return done;
  // Planning has already run the progress to its end, and a second run would start it from 0
  // again.
  RepairOptions quiet = options;
  quiet.progress = nullptr;
  // The last frame's link is ended on the disk by now, so this run takes the links as they are
  // read.
  if (const uint16_t code = SquishFixer(files, done, quiet, false).Run(); code != 0) {
    done.code = code;
  }
  // The code of an earlier failure is kept; one from closing counts only if nothing failed before.
  if (const uint16_t code = files.Close(); code != 0 && done.code == 0) done.code = code;
  return done;
}

}  // namespace msgbase
