// The 190-byte header of a stored message (*.MSG file), followed by the
// message text. Words are 16-bit, least significant byte first; text fields
// are 8-bit characters ended by a NUL, the bytes after it left as they were.
//
//   Offset Size Field
//        0   36 sender name (35 characters and a NUL)
//       36   36 recipient name (35 and a NUL)
//       72   72 subject (71 and a NUL)
//      144   20 date and time 'DD Mon YY  HH:MM:SS' and a NUL
//      164    2 times read (left 0)
//      166    2 destination node
//      168    2 origin node
//      170    2 cost
//      172    2 origin net
//      174    2 destination net
//      176    2 destination zone  } written, never read back: zones come
//      178    2 origin zone       } from the default zone and INTL, points
//      180    2 destination point } from TOPT and FMPT
//      182    2 origin point      }
//      184    2 reply-to number
//      186    2 attribute bits (kAttr*)
//      188    2 first-reply number
//      190    . message text, ended by a NUL (or the end of the file)
//
// The base reads and writes these fields one at a time in its open file;
// the record below is the whole header at once, for tools and tests.
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace msgbase {

namespace msg {

constexpr uint16_t kSenderOffset = 0;
constexpr uint16_t kRecipientOffset = 36;
constexpr uint16_t kSubjectOffset = 72;
constexpr uint16_t kDateTimeOffset = 144;
constexpr uint16_t kTimeOffset = 155;  // 'HH:MM:SS' and the NUL of the date field
constexpr uint16_t kTimesReadOffset = 164;
constexpr uint16_t kDestNodeOffset = 166;
constexpr uint16_t kOrigNodeOffset = 168;
constexpr uint16_t kCostOffset = 170;
constexpr uint16_t kOrigNetOffset = 172;
constexpr uint16_t kDestNetOffset = 174;
constexpr uint16_t kDestZoneOffset = 176;
constexpr uint16_t kOrigZoneOffset = 178;
constexpr uint16_t kDestPointOffset = 180;
constexpr uint16_t kOrigPointOffset = 182;
constexpr uint16_t kReplyToOffset = 184;
constexpr uint16_t kAttributeOffset = 186;
constexpr uint16_t kFirstReplyOffset = 188;
constexpr uint16_t kHeaderSize = 190;  // also where the text starts

constexpr uint8_t kNameChars = 35;
constexpr uint8_t kSubjectChars = 71;
constexpr uint8_t kDateTimeSize = 20;

// Attribute bits. 0x0020, 0x0040, 0x0400 and 0x8000 are never touched;
// "direct" is the kludge line ^AFLAGS DIR, not a bit.
constexpr uint16_t kAttrPrivate = 0x0001;
constexpr uint16_t kAttrCrash = 0x0002;
constexpr uint16_t kAttrReceived = 0x0004;
constexpr uint16_t kAttrSent = 0x0008;
constexpr uint16_t kAttrFileAttach = 0x0010;
constexpr uint16_t kAttrKillSent = 0x0080;
constexpr uint16_t kAttrLocal = 0x0100;
constexpr uint16_t kAttrHold = 0x0200;
constexpr uint16_t kAttrFileRequest = 0x0800;
constexpr uint16_t kAttrReceiptReq = 0x1000;
constexpr uint16_t kAttrIsReceipt = 0x2000;
constexpr uint16_t kAttrAuditReq = 0x4000;

struct Header {
  std::array<uint8_t, 36> sender{};
  std::array<uint8_t, 36> recipient{};
  std::array<uint8_t, 72> subject{};
  std::array<uint8_t, 20> date_time{};
  uint16_t times_read = 0;
  uint16_t dest_node = 0;
  uint16_t orig_node = 0;
  uint16_t cost = 0;
  uint16_t orig_net = 0;
  uint16_t dest_net = 0;
  uint16_t dest_zone = 0;
  uint16_t orig_zone = 0;
  uint16_t dest_point = 0;
  uint16_t orig_point = 0;
  uint16_t reply_to = 0;
  uint16_t attributes = 0;
  uint16_t first_reply = 0;
};

void EncodeHeader(const Header& header, uint8_t* out);  // 190 bytes
Header DecodeHeader(const uint8_t* in);                 // 190 bytes
// The 190 bytes as text, followed by the message text, for fixture files.
std::string HeaderBytes(const Header& header);

}  // namespace msg

}  // namespace msgbase
