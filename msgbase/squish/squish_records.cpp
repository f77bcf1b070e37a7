#include "msgbase/squish/squish_records.h"

#include <cstring>

#include "support/text.h"

namespace {

void Put16(uint8_t* p, uint16_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}

void Put32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}

void PutS32(uint8_t* p, int32_t v) { Put32(p, static_cast<uint32_t>(v)); }

uint16_t Get16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }

uint32_t Get32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
         (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

int32_t GetS32(const uint8_t* p) { return static_cast<int32_t>(Get32(p)); }

void PutAddress(uint8_t* p, const FidoAddress& a) {
  Put16(p, a.zone);
  Put16(p + 2, a.net);
  Put16(p + 4, a.node);
  Put16(p + 6, a.point);
}

void GetAddress(const uint8_t* p, FidoAddress& a) {
  a.zone = Get16(p);
  a.net = Get16(p + 2);
  a.node = Get16(p + 4);
  a.point = Get16(p + 6);
}

}  // namespace

void EncodeSquishBaseHeader(const SquishBaseHeader& h, uint8_t* out) {
  Put16(out + 0, h.len);
  Put16(out + 2, h.rsvd1);
  PutS32(out + 4, h.num_msg);
  PutS32(out + 8, h.high_msg);
  PutS32(out + 12, h.skip_msg);
  PutS32(out + 16, h.high_water);
  PutS32(out + 20, h.uid);
  std::memcpy(out + 24, h.base, sizeof h.base);
  PutS32(out + 104, h.begin_frame);
  PutS32(out + 108, h.last_frame);
  PutS32(out + 112, h.free_frame);
  PutS32(out + 116, h.last_free_frame);
  PutS32(out + 120, h.end_frame);
  PutS32(out + 124, h.max_msg);
  Put16(out + 128, h.keep_days);
  Put16(out + 130, h.sz_sqhdr);
  std::memcpy(out + 132, h.rsvd2, sizeof h.rsvd2);
}

void DecodeSquishBaseHeader(const uint8_t* in, SquishBaseHeader& h) {
  h.len = Get16(in + 0);
  h.rsvd1 = Get16(in + 2);
  h.num_msg = GetS32(in + 4);
  h.high_msg = GetS32(in + 8);
  h.skip_msg = GetS32(in + 12);
  h.high_water = GetS32(in + 16);
  h.uid = GetS32(in + 20);
  std::memcpy(h.base, in + 24, sizeof h.base);
  h.begin_frame = GetS32(in + 104);
  h.last_frame = GetS32(in + 108);
  h.free_frame = GetS32(in + 112);
  h.last_free_frame = GetS32(in + 116);
  h.end_frame = GetS32(in + 120);
  h.max_msg = GetS32(in + 124);
  h.keep_days = Get16(in + 128);
  h.sz_sqhdr = Get16(in + 130);
  std::memcpy(h.rsvd2, in + 132, sizeof h.rsvd2);
}

void EncodeSquishFrameHeader(const SquishFrameHeader& h, uint8_t* out) {
  Put32(out + 0, h.id);
  PutS32(out + 4, h.next_frame);
  PutS32(out + 8, h.prev_frame);
  PutS32(out + 12, h.frame_length);
  PutS32(out + 16, h.msg_length);
  PutS32(out + 20, h.clen);
  Put16(out + 24, h.frame_type);
  Put16(out + 26, h.rsvd);
}

void DecodeSquishFrameHeader(const uint8_t* in, SquishFrameHeader& h) {
  h.id = Get32(in + 0);
  h.next_frame = GetS32(in + 4);
  h.prev_frame = GetS32(in + 8);
  h.frame_length = GetS32(in + 12);
  h.msg_length = GetS32(in + 16);
  h.clen = GetS32(in + 20);
  h.frame_type = Get16(in + 24);
  h.rsvd = Get16(in + 26);
}

void EncodeSquishMessageHeader(const SquishMessageHeader& h, uint8_t* out) {
  Put32(out + 0, h.attr);
  std::memcpy(out + 4, h.from, sizeof h.from);
  std::memcpy(out + 40, h.to, sizeof h.to);
  std::memcpy(out + 76, h.subj, sizeof h.subj);
  PutAddress(out + 148, h.orig);
  PutAddress(out + 156, h.dest);
  Put32(out + 164, h.date_written);
  Put32(out + 168, h.date_arrived);
  Put16(out + 172, h.utc_ofs);
  PutS32(out + 174, h.replyto);
  for (size_t i = 0; i < 9; ++i) PutS32(out + 178 + 4 * i, h.replies[i]);
  PutS32(out + 214, h.umsgid);
  std::memcpy(out + 218, h.ftsc_date, sizeof h.ftsc_date);
}

void DecodeSquishMessageHeader(const uint8_t* in, SquishMessageHeader& h) {
  h.attr = Get32(in + 0);
  std::memcpy(h.from, in + 4, sizeof h.from);
  std::memcpy(h.to, in + 40, sizeof h.to);
  std::memcpy(h.subj, in + 76, sizeof h.subj);
  GetAddress(in + 148, h.orig);
  GetAddress(in + 156, h.dest);
  h.date_written = Get32(in + 164);
  h.date_arrived = Get32(in + 168);
  h.utc_ofs = Get16(in + 172);
  h.replyto = GetS32(in + 174);
  for (size_t i = 0; i < 9; ++i) h.replies[i] = GetS32(in + 178 + 4 * i);
  h.umsgid = GetS32(in + 214);
  std::memcpy(h.ftsc_date, in + 218, sizeof h.ftsc_date);
}

uint32_t SquishStampFromPacked(PackedDateTime packed) {
  return ((packed & 0xFFFFu) << 16) | (packed >> 16);
}

PackedDateTime SquishPackedFromStamp(uint32_t stamp) {
  // Swapping the halves is its own inverse.
  return SquishStampFromPacked(stamp);
}

uint32_t SquishHashName(const std::string& name) {
  uint32_t h = 0;
  for (char c : name) {
    h = (h << 4) + static_cast<uint8_t>(LowerChar(c));
    uint32_t g = h & 0xF0000000u;
    if (g != 0) h |= (g >> 24) | g;
  }
  return h & 0x7FFFFFFFu;
}
