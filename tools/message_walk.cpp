/*
 * Steps through an open base and hands the header of a message to one callback, or a line of
 * trouble to the other. Both walks share the same step and differ in the seeking calls that drive
 * it. The count of troubles is the result, by which a caller knows whether the output is complete.
 */
#include "tools/message_walk.h"

#include "support/text.h"

using msgbase::MessageBase;

namespace tools {

namespace {

class Walk {
 public:
  Walk(MessageBase& base, const HeaderVisitor& visit, const TroubleVisitor& trouble)
      : base_(base), visit_(visit), trouble_(trouble) {}

  // Reads the header at the position and shows or reports it; false when
  // the walk must stop.
  bool Step() {
    // Ten million messages pass; the step after them stops the walk and counts as a trouble, so a
    // cut walk does not answer 0.
    if (++steps_ > kMaxWalkMessages) {
      Trouble("stopped after " + support::LongToText(kMaxWalkMessages) + " messages");
      return false;
    }
    base_.ReadHeader();
    MessageHeaderView m = ReadHeaderView(base_);
    // An unreadable header does not end the walk: the loop seeks on from it.
    if (m.number <= 0) {
      Trouble(last_ == 0 ? "the first message cannot be read"
                         : "a message after " + support::LongToText(last_) + " cannot be read");
    } else {
      last_ = m.number;
      visit_(m);
    }
    return true;
  }

  int32_t unreadable() const { return unreadable_; }

 private:
  void Trouble(const std::string& text) {
    ++unreadable_;
    trouble_(text);
  }

  MessageBase& base_;
  // References, not copies: the visitors must outlive the walk.
  const HeaderVisitor& visit_;
  const TroubleVisitor& trouble_;
  int32_t steps_ = 0;
  int32_t last_ = 0;
  int32_t unreadable_ = 0;
};

}  // namespace

int32_t WalkAllMessages(MessageBase& base, const HeaderVisitor& visit,
                        const TroubleVisitor& trouble) {
  Walk walk(base, visit, trouble);
  for (base.SeekFrom(0); base.PositionValid(); base.SeekNextMsg()) {
    if (!walk.Step()) break;
  }
  return walk.unreadable();
}

int32_t WalkMailScan(MessageBase& base, const std::string& name, const std::string& alias,
                     const HeaderVisitor& visit, const TroubleVisitor& trouble) {
  Walk walk(base, visit, trouble);
  for (base.BeginMailScan(name, alias); base.MailScanHit(); base.NextMailScan()) {
    if (!walk.Step()) break;
  }
  return walk.unreadable();
}

}  // namespace tools
