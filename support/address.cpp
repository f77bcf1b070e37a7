#include "support/address.h"

#include "platform/restrict_warning.h"
#include "support/text.h"

namespace support {

namespace {

std::string Number(uint16_t value) { return LongToText(value); }

// Reads one piece of an address; the low 16 bits of the value are kept, so
// "-1" gives 65535. False (value 0) when the piece does not read.
bool ReadPiece(const std::string& piece, uint16_t& value) {
  int32_t number = 0;
  bool ok = TryTextToLong(TrimChar(piece, ' '), number);
  value = static_cast<uint16_t>(static_cast<uint32_t>(number) & 0xFFFF);
  return ok;
}

}  // namespace

std::string AddressToText(const FidoAddress& address) {
  std::string text = AddressToTextNoPoint(address);
  RVQ_RESTRICT_WARNING_OFF
  if (address.point != 0) text += "." + Number(address.point);
  RVQ_RESTRICT_WARNING_ON
  return text;
}

std::string AddressToTextNoPoint(const FidoAddress& address) {
  return Number(address.zone) + ":" + Number(address.net) + "/" + Number(address.node);
}

bool TextToAddress(const std::string& text, const FidoAddress& default_address,
                   FidoAddress& result) {
  // Work on a copy: result and default_address may be the same record.
  const FidoAddress fallback = default_address;
  std::string s = TrimChar(UpperText(text), ' ');
  bool ok = true;

  size_t at = s.find('@');
  if (at != std::string::npos) s.erase(at);

  size_t colon = s.find(':');
  if (colon != std::string::npos) {
    ok = ReadPiece(s.substr(0, colon), result.zone) && ok;
    s = s.substr(colon + 1);
  } else {
    result.zone = fallback.zone;
  }

  size_t slash = s.find('/');
  if (slash != std::string::npos) {
    ok = ReadPiece(s.substr(0, slash), result.net) && ok;
    s = s.substr(slash + 1);
  } else {
    result.net = fallback.net;
  }

  // A point that does not read is simply no point.
  size_t dot = s.find('.');
  if (dot != std::string::npos) {
    ReadPiece(s.substr(dot + 1), result.point);
    s = s.substr(0, dot);
  } else {
    result.point = 0;
  }

  s = TrimChar(s, ' ');
  if (!s.empty()) {
    ok = ReadPiece(s, result.node) && ok;
  } else {
    result.node = fallback.node;
  }
  return ok;
}

}  // namespace support
