// The on-disk records of a Squish base (.SQD data file, .SQI index), each
// with byte-by-byte little-endian Encode/Decode functions. The tables next to
// each struct are the layout; the encoders follow them field by field.
// Offsets, counts and lengths are signed 32-bit numbers, as the format has it.
#pragma once

#include <cstdint>
#include <string>

#include "support/address.h"
#include "support/date_time.h"
#include "support/little_endian.h"

namespace msgbase {

constexpr uint16_t kSquishBaseHeaderSize = 256;   // len of a base we create
constexpr uint16_t kSquishMaxHeaderLength = 356;  // longest header we accept
constexpr uint16_t kSquishFrameHeaderSize = 28;
constexpr uint16_t kSquishMessageHeaderSize = 238;
constexpr uint16_t kSquishIndexEntrySize = 12;
constexpr uint32_t kSquishFrameId = 0xAFAE4453;
constexpr uint16_t kSquishMessageFrame = 0;
constexpr uint16_t kSquishFreeFrame = 1;

// SquishBaseHeader, at offset 0 of the .SQD (256 bytes as created; a base
// may carry a longer header, whose bytes after 256 we keep untouched).
//   0 word    len             bytes read and written as the header
//   2 word    rsvd1
//   4 dword   num_msg         messages = index entries
//   8 dword   high_msg        kept equal to num_msg
//  12 dword   skip_msg        oldest messages exempt from the max_msg purge
//  16 dword   high_water
//  20 dword   uid             number the next saved message receives
//  24 80 byte base            base path, NUL-terminated
// 104 dword   begin_frame     first message frame, 0 = none
// 108 dword   last_frame      last message frame, 0 = none
// 112 dword   free_frame      first free frame, 0 = none
// 116 dword   last_free_frame last free frame, 0 = none
// 120 dword   end_frame       where the next appended frame starts
// 124 dword   max_msg         messages to keep, 0 = no limit
// 128 word    keep_days
// 130 word    sz_sqhdr        frame header size
// 132 124byte rsvd2
struct SquishBaseHeader {
  uint16_t len = 0;
  uint16_t rsvd1 = 0;
  int32_t num_msg = 0;
  int32_t high_msg = 0;
  int32_t skip_msg = 0;
  int32_t high_water = 0;
  int32_t uid = 0;
  uint8_t base[80] = {};
  int32_t begin_frame = 0;
  int32_t last_frame = 0;
  int32_t free_frame = 0;
  int32_t last_free_frame = 0;
  int32_t end_frame = 0;
  int32_t max_msg = 0;
  uint16_t keep_days = 0;
  uint16_t sz_sqhdr = 0;
  uint8_t rsvd2[124] = {};
};

// SquishFrameHeader (28 bytes), in front of every frame body.
//   0 dword id            0xAFAE4453
//   4 dword next_frame    next frame of the same chain, 0 = last
//   8 dword prev_frame    previous frame of the same chain, 0 = first
//  12 dword frame_length  body bytes allocated
//  16 dword msg_length    body bytes used: 238 + clen + text
//  20 dword clen          control information length
//  24 word  frame_type    0 message, 1 free
//  26 word  rsvd
struct SquishFrameHeader {
  uint32_t id = 0;
  int32_t next_frame = 0;
  int32_t prev_frame = 0;
  int32_t frame_length = 0;
  int32_t msg_length = 0;
  int32_t clen = 0;
  uint16_t frame_type = 0;
  uint16_t rsvd = 0;
};

// SquishMessageHeader (238 bytes), first part of a message frame's body.
//   0 dword   attr          attribute bits (kSquishAttr*)
//   4 36 byte from          sender, NUL-terminated
//  40 36 byte to            recipient
//  76 72 byte subj          subject
// 148 8 byte  orig          zone, net, node, point words
// 156 8 byte  dest
// 164 dword   date_written  stamp: DOS date word, then DOS time word
// 168 dword   date_arrived  stamp
// 172 word    utc_ofs
// 174 dword   replyto
// 178 9 dword replies
// 214 dword   umsgid
// 218 20 byte ftsc_date     "DD NNN YY  HH:MM:SS", NUL-terminated
struct SquishMessageHeader {
  uint32_t attr = 0;
  uint8_t from[36] = {};
  uint8_t to[36] = {};
  uint8_t subj[72] = {};
  support::FidoAddress orig;
  support::FidoAddress dest;
  uint32_t date_written = 0;
  uint32_t date_arrived = 0;
  uint16_t utc_ofs = 0;
  int32_t replyto = 0;
  int32_t replies[9] = {};
  int32_t umsgid = 0;
  uint8_t ftsc_date[20] = {};
};

// SquishIndexEntry (12 bytes); the .SQI is an array of them in chain order.
//   0 dword ofs     the message's frame in the data file
//   4 dword umsgid  message number
//   8 dword hash    SquishHashName of the recipient (0: rewritten as received)
struct SquishIndexEntry {
  int32_t ofs = 0;
  int32_t umsgid = 0;
  uint32_t hash = 0;
};

// Attribute bits of SquishMessageHeader::attr.
constexpr uint32_t kSquishAttrPrivate = 0x00000001;
constexpr uint32_t kSquishAttrCrash = 0x00000002;
constexpr uint32_t kSquishAttrReceived = 0x00000004;
constexpr uint32_t kSquishAttrSent = 0x00000008;
constexpr uint32_t kSquishAttrFileAttach = 0x00000010;
constexpr uint32_t kSquishAttrKillSent = 0x00000080;
constexpr uint32_t kSquishAttrLocal = 0x00000100;
constexpr uint32_t kSquishAttrHold = 0x00000200;
constexpr uint32_t kSquishAttrFileReq = 0x00000800;
constexpr uint32_t kSquishAttrReceiptReq = 0x00001000;
constexpr uint32_t kSquishAttrIsReceipt = 0x00002000;
constexpr uint32_t kSquishAttrAuditReq = 0x00004000;
constexpr uint32_t kSquishAttrScanned = 0x00010000;

// Encoders write exactly the record's size; decoders read exactly that many.
void EncodeSquishBaseHeader(const SquishBaseHeader& h, uint8_t* out);  // 256 bytes
void DecodeSquishBaseHeader(const uint8_t* in, SquishBaseHeader& h);
void EncodeSquishFrameHeader(const SquishFrameHeader& h, uint8_t* out);  // 28
void DecodeSquishFrameHeader(const uint8_t* in, SquishFrameHeader& h);
void EncodeSquishMessageHeader(const SquishMessageHeader& h, uint8_t* out);  // 238
void DecodeSquishMessageHeader(const uint8_t* in, SquishMessageHeader& h);
// Inline, as every lock decodes the whole index entry by entry.
inline void EncodeSquishIndexEntry(const SquishIndexEntry& e, uint8_t* out) {  // 12
  support::EncodeFixedInt32(out + 0, e.ofs);
  support::EncodeFixedInt32(out + 4, e.umsgid);
  support::EncodeFixed32(out + 8, e.hash);
}
inline void DecodeSquishIndexEntry(const uint8_t* in, SquishIndexEntry& e) {
  e.ofs = support::DecodeFixedInt32(in + 0);
  e.umsgid = support::DecodeFixedInt32(in + 4);
  e.hash = support::DecodeFixed32(in + 8);
}

// A stamp holds the two halves of a PackedDateTime swapped: date word first.
uint32_t SquishStampFromPacked(support::PackedDateTime packed);
support::PackedDateTime SquishPackedFromStamp(uint32_t stamp);

// The 31-bit recipient hash of the index; letter case of 'A'..'Z' ignored.
uint32_t SquishHashName(const std::string& name);

}  // namespace msgbase
