#include "bench/bench_walk.h"

#include <string>

namespace bench {

WalkResult ReadEveryMessage(msgbase::MessageBase& base) {
  WalkResult result;
  base.SeekFrom(1);
  while (base.PositionValid()) {
    base.ReadHeader();
    // JAM leaves the text position where it was until BeginTextRead; the
    // other formats start at the text anyway, so every reader calls it.
    base.BeginTextRead();
    for (int lines = 0; !base.AtTextEnd(); ++lines) {
      if (lines > 1000000) return result;
      std::string line = base.ReadLine(255);
      result.text_bytes += line.size() + (base.LineWasCut() ? 0 : 1);
    }
    ++result.messages;
    base.SeekNextMsg();
  }
  return result;
}

int64_t MailScan(msgbase::MessageBase& base, const std::string& name) {
  int64_t hits = 0;
  base.BeginMailScan(name, "");
  while (base.MailScanHit()) {
    base.ReadHeader();
    ++hits;
    if (hits > 100000000) break;
    base.NextMailScan();
  }
  return hits;
}

}  // namespace bench
