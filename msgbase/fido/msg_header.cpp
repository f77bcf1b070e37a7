#include "msgbase/fido/msg_header.h"

#include <algorithm>

namespace msg {

namespace {

void PutWord(uint8_t* out, uint16_t offset, uint16_t value) {
  out[offset] = static_cast<uint8_t>(value & 0xFF);
  out[offset + 1] = static_cast<uint8_t>(value >> 8);
}

uint16_t GetWord(const uint8_t* in, uint16_t offset) {
  return static_cast<uint16_t>(in[offset] | (in[offset + 1] << 8));
}

template <size_t N>
void PutBytes(uint8_t* out, uint16_t offset, const std::array<uint8_t, N>& field) {
  std::copy(field.begin(), field.end(), out + offset);
}

template <size_t N>
void GetBytes(const uint8_t* in, uint16_t offset, std::array<uint8_t, N>& field) {
  std::copy(in + offset, in + offset + N, field.begin());
}

}  // namespace

void EncodeHeader(const Header& h, uint8_t* out) {
  PutBytes(out, kSenderOffset, h.sender);
  PutBytes(out, kRecipientOffset, h.recipient);
  PutBytes(out, kSubjectOffset, h.subject);
  PutBytes(out, kDateTimeOffset, h.date_time);
  PutWord(out, kTimesReadOffset, h.times_read);
  PutWord(out, kDestNodeOffset, h.dest_node);
  PutWord(out, kOrigNodeOffset, h.orig_node);
  PutWord(out, kCostOffset, h.cost);
  PutWord(out, kOrigNetOffset, h.orig_net);
  PutWord(out, kDestNetOffset, h.dest_net);
  PutWord(out, kDestZoneOffset, h.dest_zone);
  PutWord(out, kOrigZoneOffset, h.orig_zone);
  PutWord(out, kDestPointOffset, h.dest_point);
  PutWord(out, kOrigPointOffset, h.orig_point);
  PutWord(out, kReplyToOffset, h.reply_to);
  PutWord(out, kAttributeOffset, h.attributes);
  PutWord(out, kFirstReplyOffset, h.first_reply);
}

Header DecodeHeader(const uint8_t* in) {
  Header h;
  GetBytes(in, kSenderOffset, h.sender);
  GetBytes(in, kRecipientOffset, h.recipient);
  GetBytes(in, kSubjectOffset, h.subject);
  GetBytes(in, kDateTimeOffset, h.date_time);
  h.times_read = GetWord(in, kTimesReadOffset);
  h.dest_node = GetWord(in, kDestNodeOffset);
  h.orig_node = GetWord(in, kOrigNodeOffset);
  h.cost = GetWord(in, kCostOffset);
  h.orig_net = GetWord(in, kOrigNetOffset);
  h.dest_net = GetWord(in, kDestNetOffset);
  h.dest_zone = GetWord(in, kDestZoneOffset);
  h.orig_zone = GetWord(in, kOrigZoneOffset);
  h.dest_point = GetWord(in, kDestPointOffset);
  h.orig_point = GetWord(in, kOrigPointOffset);
  h.reply_to = GetWord(in, kReplyToOffset);
  h.attributes = GetWord(in, kAttributeOffset);
  h.first_reply = GetWord(in, kFirstReplyOffset);
  return h;
}

std::string HeaderBytes(const Header& header) {
  uint8_t bytes[kHeaderSize] = {};
  EncodeHeader(header, bytes);
  return std::string(reinterpret_cast<const char*>(bytes), kHeaderSize);
}

}  // namespace msg
