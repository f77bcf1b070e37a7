/*
 * Converts the 190-byte message header between the Header record and its stored bytes. Both
 * directions copy field by field through the same offset constants, so struct padding never
 * reaches the stored form, and a field added to one direction must be added to the other. No
 * length is checked here: the caller's buffer must hold at least 190 bytes.
 */
#include "msgbase/fido/msg_header.h"

#include <algorithm>

#include "support/little_endian.h"

using support::DecodeFixed16;
using support::EncodeFixed16;

namespace msgbase {

namespace msg {

namespace {

// N is deduced from the field's array type, so the whole field is copied, its NUL and the bytes
// after it included.
template <size_t N>
void PutBytes(uint8_t* out, uint16_t offset, const std::array<uint8_t, N>& field) {
  std::copy(field.begin(), field.end(), out + offset);
}

template <size_t N>
void GetBytes(const uint8_t* in, uint16_t offset, std::array<uint8_t, N>& field) {
  std::copy(in + offset, in + offset + N, field.begin());
}

}  // namespace

// Overwrites every byte of out, whatever it held: the text fields fill 36 + 36 + 72 + 20 = 164
// bytes and the 13 words the other 26.
void EncodeHeader(const Header& h, uint8_t* out) {
  PutBytes(out, kSenderOffset, h.sender);
  PutBytes(out, kRecipientOffset, h.recipient);
  PutBytes(out, kSubjectOffset, h.subject);
  PutBytes(out, kDateTimeOffset, h.date_time);
  EncodeFixed16(out + kTimesReadOffset, h.times_read);
  EncodeFixed16(out + kDestNodeOffset, h.dest_node);
  EncodeFixed16(out + kOrigNodeOffset, h.orig_node);
  EncodeFixed16(out + kCostOffset, h.cost);
  EncodeFixed16(out + kOrigNetOffset, h.orig_net);
  EncodeFixed16(out + kDestNetOffset, h.dest_net);
  EncodeFixed16(out + kDestZoneOffset, h.dest_zone);
  EncodeFixed16(out + kOrigZoneOffset, h.orig_zone);
  EncodeFixed16(out + kDestPointOffset, h.dest_point);
  EncodeFixed16(out + kOrigPointOffset, h.orig_point);
  EncodeFixed16(out + kReplyToOffset, h.reply_to);
  EncodeFixed16(out + kAttributeOffset, h.attributes);
  EncodeFixed16(out + kFirstReplyOffset, h.first_reply);
}

// Accepts any 190 bytes: values are not validated, and a text field may come back without a NUL.
Header DecodeHeader(const uint8_t* in) {
  Header h;
  GetBytes(in, kSenderOffset, h.sender);
  GetBytes(in, kRecipientOffset, h.recipient);
  GetBytes(in, kSubjectOffset, h.subject);
  GetBytes(in, kDateTimeOffset, h.date_time);
  h.times_read = DecodeFixed16(in + kTimesReadOffset);
  h.dest_node = DecodeFixed16(in + kDestNodeOffset);
  h.orig_node = DecodeFixed16(in + kOrigNodeOffset);
  h.cost = DecodeFixed16(in + kCostOffset);
  h.orig_net = DecodeFixed16(in + kOrigNetOffset);
  h.dest_net = DecodeFixed16(in + kDestNetOffset);
  h.dest_zone = DecodeFixed16(in + kDestZoneOffset);
  h.orig_zone = DecodeFixed16(in + kOrigZoneOffset);
  h.dest_point = DecodeFixed16(in + kDestPointOffset);
  h.orig_point = DecodeFixed16(in + kOrigPointOffset);
  h.reply_to = DecodeFixed16(in + kReplyToOffset);
  h.attributes = DecodeFixed16(in + kAttributeOffset);
  h.first_reply = DecodeFixed16(in + kFirstReplyOffset);
  return h;
}

std::string HeaderBytes(const Header& header) {
  uint8_t bytes[kHeaderSize] = {};
  EncodeHeader(header, bytes);
  // The explicit length keeps the zero bytes; without it the string would end at the first NUL.
  return std::string(reinterpret_cast<const char*>(bytes), kHeaderSize);
}

}  // namespace msg

}  // namespace msgbase
