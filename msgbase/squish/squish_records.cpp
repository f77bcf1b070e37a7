#include "msgbase/squish/squish_records.h"

#include <cstring>

#include "support/little_endian.h"
#include "support/text.h"

using support::DecodeFixed16;
using support::DecodeFixed32;
using support::DecodeFixedInt32;
using support::EncodeFixed16;
using support::EncodeFixed32;
using support::EncodeFixedInt32;

namespace msgbase {

namespace {

void PutAddress(uint8_t* p, const support::FidoAddress& a) {
  EncodeFixed16(p, a.zone);
  EncodeFixed16(p + 2, a.net);
  EncodeFixed16(p + 4, a.node);
  EncodeFixed16(p + 6, a.point);
}

void GetAddress(const uint8_t* p, support::FidoAddress& a) {
  a.zone = DecodeFixed16(p);
  a.net = DecodeFixed16(p + 2);
  a.node = DecodeFixed16(p + 4);
  a.point = DecodeFixed16(p + 6);
}

}  // namespace

// Reserved fields are written like the others, so a decoded header encodes back to the same 256
// bytes. The last field ends the record exactly: 132 + 124 = 256.
void EncodeSquishBaseHeader(const SquishBaseHeader& h, uint8_t* out) {
  EncodeFixed16(out + 0, h.len);
  EncodeFixed16(out + 2, h.rsvd1);
  EncodeFixedInt32(out + 4, h.num_msg);
  EncodeFixedInt32(out + 8, h.high_msg);
  EncodeFixedInt32(out + 12, h.skip_msg);
  EncodeFixedInt32(out + 16, h.high_water);
  EncodeFixedInt32(out + 20, h.uid);
  std::memcpy(out + 24, h.base, sizeof h.base);
  EncodeFixedInt32(out + 104, h.begin_frame);
  EncodeFixedInt32(out + 108, h.last_frame);
  EncodeFixedInt32(out + 112, h.free_frame);
  EncodeFixedInt32(out + 116, h.last_free_frame);
  EncodeFixedInt32(out + 120, h.end_frame);
  EncodeFixedInt32(out + 124, h.max_msg);
  EncodeFixed16(out + 128, h.keep_days);
  EncodeFixed16(out + 130, h.sz_sqhdr);
  std::memcpy(out + 132, h.rsvd2, sizeof h.rsvd2);
}

void DecodeSquishBaseHeader(const uint8_t* in, SquishBaseHeader& h) {
  h.len = DecodeFixed16(in + 0);
  h.rsvd1 = DecodeFixed16(in + 2);
  h.num_msg = DecodeFixedInt32(in + 4);
  h.high_msg = DecodeFixedInt32(in + 8);
  h.skip_msg = DecodeFixedInt32(in + 12);
  h.high_water = DecodeFixedInt32(in + 16);
  h.uid = DecodeFixedInt32(in + 20);
  std::memcpy(h.base, in + 24, sizeof h.base);
  h.begin_frame = DecodeFixedInt32(in + 104);
  h.last_frame = DecodeFixedInt32(in + 108);
  h.free_frame = DecodeFixedInt32(in + 112);
  h.last_free_frame = DecodeFixedInt32(in + 116);
  h.end_frame = DecodeFixedInt32(in + 120);
  h.max_msg = DecodeFixedInt32(in + 124);
  h.keep_days = DecodeFixed16(in + 128);
  h.sz_sqhdr = DecodeFixed16(in + 130);
  std::memcpy(h.rsvd2, in + 132, sizeof h.rsvd2);
}

void EncodeSquishFrameHeader(const SquishFrameHeader& h, uint8_t* out) {
  EncodeFixed32(out + 0, h.id);
  EncodeFixedInt32(out + 4, h.next_frame);
  EncodeFixedInt32(out + 8, h.prev_frame);
  EncodeFixedInt32(out + 12, h.frame_length);
  EncodeFixedInt32(out + 16, h.msg_length);
  EncodeFixedInt32(out + 20, h.clen);
  EncodeFixed16(out + 24, h.frame_type);
  EncodeFixed16(out + 26, h.rsvd);
}

void DecodeSquishFrameHeader(const uint8_t* in, SquishFrameHeader& h) {
  h.id = DecodeFixed32(in + 0);
  h.next_frame = DecodeFixedInt32(in + 4);
  h.prev_frame = DecodeFixedInt32(in + 8);
  h.frame_length = DecodeFixedInt32(in + 12);
  h.msg_length = DecodeFixedInt32(in + 16);
  h.clen = DecodeFixedInt32(in + 20);
  h.frame_type = DecodeFixed16(in + 24);
  h.rsvd = DecodeFixed16(in + 26);
}

void EncodeSquishMessageHeader(const SquishMessageHeader& h, uint8_t* out) {
  EncodeFixed32(out + 0, h.attr);
  std::memcpy(out + 4, h.from, sizeof h.from);
  std::memcpy(out + 40, h.to, sizeof h.to);
  std::memcpy(out + 76, h.subj, sizeof h.subj);
  PutAddress(out + 148, h.orig);
  PutAddress(out + 156, h.dest);
  EncodeFixed32(out + 164, h.date_written);
  EncodeFixed32(out + 168, h.date_arrived);
  EncodeFixed16(out + 172, h.utc_ofs);
  EncodeFixedInt32(out + 174, h.replyto);
  // The array starts at 178, which is not a multiple of four, so each element is encoded on its
  // own. The last, i = 8, takes bytes 210 to 213, just before umsgid at 214.
  for (size_t i = 0; i < 9; ++i) EncodeFixedInt32(out + 178 + 4 * i, h.replies[i]);
  EncodeFixedInt32(out + 214, h.umsgid);
  std::memcpy(out + 218, h.ftsc_date, sizeof h.ftsc_date);
}

void DecodeSquishMessageHeader(const uint8_t* in, SquishMessageHeader& h) {
  h.attr = DecodeFixed32(in + 0);
  // The text fields are copied at full width and no NUL is added, so a field filled to its last
  // byte arrives without a terminator.
  std::memcpy(h.from, in + 4, sizeof h.from);
  std::memcpy(h.to, in + 40, sizeof h.to);
  std::memcpy(h.subj, in + 76, sizeof h.subj);
  GetAddress(in + 148, h.orig);
  GetAddress(in + 156, h.dest);
  h.date_written = DecodeFixed32(in + 164);
  h.date_arrived = DecodeFixed32(in + 168);
  h.utc_ofs = DecodeFixed16(in + 172);
  h.replyto = DecodeFixedInt32(in + 174);
  for (size_t i = 0; i < 9; ++i) h.replies[i] = DecodeFixedInt32(in + 178 + 4 * i);
  h.umsgid = DecodeFixedInt32(in + 214);
  std::memcpy(h.ftsc_date, in + 218, sizeof h.ftsc_date);
}

uint32_t SquishStampFromPacked(support::PackedDateTime packed) {
  return ((packed & 0xFFFFu) << 16) | (packed >> 16);
}

support::PackedDateTime SquishPackedFromStamp(uint32_t stamp) {
  // Swapping the halves is its own inverse.
  return SquishStampFromPacked(stamp);
}

uint32_t SquishHashName(const std::string& name) {
  uint32_t h = 0;
  for (char c : name) {
    h = (h << 4) + static_cast<uint8_t>(support::LowerChar(c));
    uint32_t g = h & 0xF0000000u;
    if (g != 0) h |= (g >> 24) | g;
  }
  return h & 0x7FFFFFFFu;
}

}  // namespace msgbase
