// The records of a JAM base as they lie in its files, each with byte-by-byte
// encoders and decoders (little-endian), and a bounded walk over the
// subfields of a message header. Decoders read exactly the record's size
// from the bytes given; the caller provides that many.
#pragma once

#include <cstdint>
#include <string>

namespace msgbase {

// Sizes and limits of the layout.
constexpr uint32_t kJamBaseHeaderSize = 1024;
constexpr uint32_t kJamMsgHeaderSize = 76;    // fixed part of a message header
constexpr uint32_t kJamSubfieldHeadSize = 8;  // identifier, high word, length
constexpr uint32_t kJamSubfieldRoom = 4000;   // subfield bytes kept per header
constexpr uint32_t kJamHeaderBufferSize = kJamMsgHeaderSize + kJamSubfieldRoom;
constexpr uint32_t kJamIndexEntrySize = 8;
constexpr uint32_t kJamLastReadSize = 16;
constexpr uint32_t kJamNoCrc = 0xFFFFFFFF;  // an unset CRC, an empty index entry

// Subfield identifiers.
constexpr uint16_t kJamSfOrigAddress = 0;
constexpr uint16_t kJamSfDestAddress = 1;
constexpr uint16_t kJamSfSenderName = 2;
constexpr uint16_t kJamSfRecipientName = 3;
constexpr uint16_t kJamSfMsgId = 4;
constexpr uint16_t kJamSfReplyId = 5;
constexpr uint16_t kJamSfSubject = 6;
constexpr uint16_t kJamSfPid = 7;
constexpr uint16_t kJamSfVia = 8;
constexpr uint16_t kJamSfAttachedFile = 9;
constexpr uint16_t kJamSfRequestedFile = 11;
constexpr uint16_t kJamSfOtherKludge = 2000;
constexpr uint16_t kJamSfSeenBy = 2001;
constexpr uint16_t kJamSfPath = 2002;
constexpr uint16_t kJamSfFlags = 2003;

// Attribute bits of a message header.
constexpr uint32_t kJamAttrLocal = 0x00000001;
constexpr uint32_t kJamAttrPrivate = 0x00000004;
constexpr uint32_t kJamAttrReceived = 0x00000008;
constexpr uint32_t kJamAttrSent = 0x00000010;
constexpr uint32_t kJamAttrKillSent = 0x00000020;
constexpr uint32_t kJamAttrHold = 0x00000080;
constexpr uint32_t kJamAttrCrash = 0x00000100;
constexpr uint32_t kJamAttrDirect = 0x00000400;
constexpr uint32_t kJamAttrFileRequest = 0x00001000;
constexpr uint32_t kJamAttrFileAttach = 0x00002000;
constexpr uint32_t kJamAttrReceiptReq = 0x00010000;
constexpr uint32_t kJamAttrAuditReq = 0x00020000;
constexpr uint32_t kJamAttrTypeLocal = 0x00800000;
constexpr uint32_t kJamAttrTypeEcho = 0x01000000;
constexpr uint32_t kJamAttrTypeNet = 0x02000000;
constexpr uint32_t kJamAttrDeleted = 0x80000000;

// The base header at offset 0 of the .JHR file.
//
//   offset  width  field
//   0       4      signature 'J' 'A' 'M' 0
//   4       4      date_created (Unix seconds of the local clock)
//   8       4      mod_counter (+1 per message saved or deleted)
//   12      4      active_msgs
//   16      4      password_crc
//   20      4      base_msg_num (number of the message at index position 0)
//   24      1000   reserved (kept as read)
struct JamBaseHeader {
  uint8_t signature[4] = {'J', 'A', 'M', 0};
  uint32_t date_created = 0;
  uint32_t mod_counter = 0;
  uint32_t active_msgs = 0;
  uint32_t password_crc = kJamNoCrc;
  uint32_t base_msg_num = 1;
  uint8_t reserved[1000] = {};
};

void EncodeJamBaseHeader(const JamBaseHeader& header, uint8_t* out);  // 1024 bytes
void DecodeJamBaseHeader(const uint8_t* in, JamBaseHeader& header);
// The fields before the reserved bytes only (the first 24 bytes): for a
// copy of the record whose reserved bytes stay as they were read.
constexpr uint32_t kJamBaseHeaderFieldsSize = 24;
void EncodeJamBaseHeaderFields(const JamBaseHeader& header, uint8_t* out);
void DecodeJamBaseHeaderFields(const uint8_t* in, JamBaseHeader& header);
bool HasJamSignature(const uint8_t* signature);

// The fixed part of a message header; its subfields follow it directly.
//
//   offset  width  field
//   0       4      signature 'J' 'A' 'M' 0
//   4       2      revision (1)
//   6       2      reserved_word
//   8       4      subfield_len (bytes of subfields that follow)
//   12      4      times_read
//   16      4      msgid_crc
//   20      4      reply_crc
//   24      4      reply_to
//   28      4      reply_first
//   32      4      reply_next
//   36      4      date_written (Unix seconds)
//   40      4      date_received
//   44      4      date_processed
//   48      4      msg_num
//   52      4      attribute (kJamAttr* bits)
//   56      4      attribute2
//   60      4      text_offset (in the .JDT file)
//   64      4      text_len
//   68      4      password_crc
//   72      4      cost
struct JamMsgHeader {
  uint8_t signature[4] = {'J', 'A', 'M', 0};
  uint16_t revision = 1;
  uint16_t reserved_word = 0;
  uint32_t subfield_len = 0;
  uint32_t times_read = 0;
  uint32_t msgid_crc = kJamNoCrc;
  uint32_t reply_crc = kJamNoCrc;
  uint32_t reply_to = 0;
  uint32_t reply_first = 0;
  uint32_t reply_next = 0;
  uint32_t date_written = 0;
  uint32_t date_received = 0;
  uint32_t date_processed = 0;
  uint32_t msg_num = 0;
  uint32_t attribute = 0;
  uint32_t attribute2 = 0;
  uint32_t text_offset = 0;
  uint32_t text_len = 0;
  uint32_t password_crc = kJamNoCrc;
  uint32_t cost = 0;
};

void EncodeJamMsgHeader(const JamMsgHeader& header, uint8_t* out);  // 76 bytes
void DecodeJamMsgHeader(const uint8_t* in, JamMsgHeader& header);

// The head of one subfield; `length` bytes of data follow it (text without
// terminator or length byte).
//
//   offset  width  field
//   0       2      id
//   2       2      id_high (0)
//   4       4      length
struct JamSubfield {
  uint16_t id = 0;
  uint16_t id_high = 0;
  uint32_t length = 0;
};

void EncodeJamSubfield(const JamSubfield& subfield, uint8_t* out);  // 8 bytes
void DecodeJamSubfield(const uint8_t* in, JamSubfield& subfield);

// Walks the subfields of an area of `size` bytes (the subfield bytes of one
// header that are actually at hand), never reading outside it. The walk
// stops before a subfield that starts at or beyond `stop_before`, and before
// a head that does not fit the area; data running past the area is cut at
// its end (`data_len` < `head.length` then).
class JamSubfieldWalk {
 public:
  JamSubfieldWalk(const uint8_t* area, uint32_t size, uint32_t stop_before);
  // The next subfield; false when there is none.
  bool Next(JamSubfield& head, const uint8_t*& data, uint32_t& data_len);

 private:
  const uint8_t* area_;
  uint32_t size_;
  uint32_t stop_before_;
  uint64_t offset_ = 0;
};

// One entry of the .JDX file; the entry for message k sits at position
// k - base_msg_num.
//
//   offset  width  field
//   0       4      user_crc (JamNameCrc of the recipient)
//   4       4      header_offset (in the .JHR file)
struct JamIndexEntry {
  uint32_t user_crc = kJamNoCrc;
  uint32_t header_offset = kJamNoCrc;

  // Deleted (deleting writes 0xFFFFFFFF into both fields), or never pointing
  // at a header. The CRC alone says nothing: a message to an empty recipient
  // name carries 0xFFFFFFFF there too, and must stay visible.
  bool IsEmpty() const { return static_cast<int32_t>(header_offset) < 0; }
};

void EncodeJamIndexEntry(const JamIndexEntry& entry, uint8_t* out);  // 8 bytes
void DecodeJamIndexEntry(const uint8_t* in, JamIndexEntry& entry);

// One record of the .JLR file.
//
//   offset  width  field
//   0       4      user_crc (this system stores the user key)
//   4       4      user_id (the key records are looked up by)
//   8       4      last_read_msg
//   12      4      high_read_msg
struct JamLastRead {
  uint32_t user_crc = 0;
  uint32_t user_id = 0;
  uint32_t last_read_msg = 0;
  uint32_t high_read_msg = 0;
};

void EncodeJamLastRead(const JamLastRead& record, uint8_t* out);  // 16 bytes
void DecodeJamLastRead(const uint8_t* in, JamLastRead& record);

}  // namespace msgbase
