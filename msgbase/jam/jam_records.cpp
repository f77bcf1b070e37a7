#include "msgbase/jam/jam_records.h"

#include <cstring>

#include "support/little_endian.h"

using support::DecodeFixed16;
using support::DecodeFixed32;
using support::EncodeFixed16;
using support::EncodeFixed32;

namespace msgbase {

bool HasJamSignature(const uint8_t* signature) {
  return signature[0] == 'J' && signature[1] == 'A' && signature[2] == 'M' && signature[3] == 0;
}

// Writes 24 bytes and leaves what follows in the buffer alone, so a caller's copy of the whole
// record keeps its reserved bytes.
void EncodeJamBaseHeaderFields(const JamBaseHeader& header, uint8_t* out) {
  std::memcpy(out + 0, header.signature, 4);
  EncodeFixed32(out + 4, header.date_created);
  EncodeFixed32(out + 8, header.mod_counter);
  EncodeFixed32(out + 12, header.active_msgs);
  EncodeFixed32(out + 16, header.password_crc);
  EncodeFixed32(out + 20, header.base_msg_num);
}

void DecodeJamBaseHeaderFields(const uint8_t* in, JamBaseHeader& header) {
  std::memcpy(header.signature, in + 0, 4);
  header.date_created = DecodeFixed32(in + 4);
  header.mod_counter = DecodeFixed32(in + 8);
  header.active_msgs = DecodeFixed32(in + 12);
  header.password_crc = DecodeFixed32(in + 16);
  header.base_msg_num = DecodeFixed32(in + 20);
}

// The 24 bytes of fields and the 1000 reserved ones make up the full 1024.
void EncodeJamBaseHeader(const JamBaseHeader& header, uint8_t* out) {
  EncodeJamBaseHeaderFields(header, out);
  std::memcpy(out + kJamBaseHeaderFieldsSize, header.reserved, sizeof header.reserved);
}

void DecodeJamBaseHeader(const uint8_t* in, JamBaseHeader& header) {
  DecodeJamBaseHeaderFields(in, header);
  std::memcpy(header.reserved, in + kJamBaseHeaderFieldsSize, sizeof header.reserved);
}

// subfield_len is written as given, so the caller must set it to match the subfields that follow.
void EncodeJamMsgHeader(const JamMsgHeader& header, uint8_t* out) {
  std::memcpy(out + 0, header.signature, 4);
  EncodeFixed16(out + 4, header.revision);
  EncodeFixed16(out + 6, header.reserved_word);
  EncodeFixed32(out + 8, header.subfield_len);
  EncodeFixed32(out + 12, header.times_read);
  EncodeFixed32(out + 16, header.msgid_crc);
  EncodeFixed32(out + 20, header.reply_crc);
  EncodeFixed32(out + 24, header.reply_to);
  EncodeFixed32(out + 28, header.reply_first);
  EncodeFixed32(out + 32, header.reply_next);
  EncodeFixed32(out + 36, header.date_written);
  EncodeFixed32(out + 40, header.date_received);
  EncodeFixed32(out + 44, header.date_processed);
  EncodeFixed32(out + 48, header.msg_num);
  EncodeFixed32(out + 52, header.attribute);
  EncodeFixed32(out + 56, header.attribute2);
  EncodeFixed32(out + 60, header.text_offset);
  EncodeFixed32(out + 64, header.text_len);
  EncodeFixed32(out + 68, header.password_crc);
  EncodeFixed32(out + 72, header.cost);
}

void DecodeJamMsgHeader(const uint8_t* in, JamMsgHeader& header) {
  std::memcpy(header.signature, in + 0, 4);
  header.revision = DecodeFixed16(in + 4);
  header.reserved_word = DecodeFixed16(in + 6);
  header.subfield_len = DecodeFixed32(in + 8);
  header.times_read = DecodeFixed32(in + 12);
  header.msgid_crc = DecodeFixed32(in + 16);
  header.reply_crc = DecodeFixed32(in + 20);
  header.reply_to = DecodeFixed32(in + 24);
  header.reply_first = DecodeFixed32(in + 28);
  header.reply_next = DecodeFixed32(in + 32);
  header.date_written = DecodeFixed32(in + 36);
  header.date_received = DecodeFixed32(in + 40);
  header.date_processed = DecodeFixed32(in + 44);
  header.msg_num = DecodeFixed32(in + 48);
  header.attribute = DecodeFixed32(in + 52);
  header.attribute2 = DecodeFixed32(in + 56);
  header.text_offset = DecodeFixed32(in + 60);
  header.text_len = DecodeFixed32(in + 64);
  header.password_crc = DecodeFixed32(in + 68);
  header.cost = DecodeFixed32(in + 72);
}

void EncodeJamSubfield(const JamSubfield& subfield, uint8_t* out) {
  EncodeFixed16(out + 0, subfield.id);
  EncodeFixed16(out + 2, subfield.id_high);
  EncodeFixed32(out + 4, subfield.length);
}

void DecodeJamSubfield(const uint8_t* in, JamSubfield& subfield) {
  subfield.id = DecodeFixed16(in + 0);
  subfield.id_high = DecodeFixed16(in + 2);
  subfield.length = DecodeFixed32(in + 4);
}

// Keeps the pointer, not a copy: the area must stay valid as long as the walk or a data pointer it
// handed out is used.
JamSubfieldWalk::JamSubfieldWalk(const uint8_t* area, uint32_t size, uint32_t stop_before)
    : area_(area), size_(size), stop_before_(stop_before) {}

bool JamSubfieldWalk::Next(JamSubfield& head, const uint8_t*& data, uint32_t& data_len) {
  // 64-bit offsets: a length in the gigabytes must end the walk, not wrap it.
  if (offset_ >= stop_before_ || offset_ + kJamSubfieldHeadSize > size_) return false;
  DecodeJamSubfield(area_ + offset_, head);
  uint64_t data_start = offset_ + kJamSubfieldHeadSize;
  // Cannot fall below zero, as the head was found to fit the area. With 20 bytes and a first head
  // of length 100, 12 are at hand: data_len is 12, the offset becomes 108, and the next call ends
  // the walk.
  uint64_t available = size_ - data_start;
  data = area_ + data_start;
  data_len = static_cast<uint32_t>(head.length < available ? head.length : available);
  // Moves by the length the head states, not by the cut one. Even a subfield of length 0 moves the
  // offset by 8, so the walk comes to an end.
  offset_ = data_start + head.length;
  return true;
}

void EncodeJamIndexEntry(const JamIndexEntry& entry, uint8_t* out) {
  EncodeFixed32(out + 0, entry.user_crc);
  EncodeFixed32(out + 4, entry.header_offset);
}

// A deleted entry comes back with 0xFFFFFFFF in both fields, and IsEmpty then sees a negative
// offset; nothing is translated here.
void DecodeJamIndexEntry(const uint8_t* in, JamIndexEntry& entry) {
  entry.user_crc = DecodeFixed32(in + 0);
  entry.header_offset = DecodeFixed32(in + 4);
}

void EncodeJamLastRead(const JamLastRead& record, uint8_t* out) {
  EncodeFixed32(out + 0, record.user_crc);
  EncodeFixed32(out + 4, record.user_id);
  EncodeFixed32(out + 8, record.last_read_msg);
  EncodeFixed32(out + 12, record.high_read_msg);
}

void DecodeJamLastRead(const uint8_t* in, JamLastRead& record) {
  record.user_crc = DecodeFixed32(in + 0);
  record.user_id = DecodeFixed32(in + 4);
  record.last_read_msg = DecodeFixed32(in + 8);
  record.high_read_msg = DecodeFixed32(in + 12);
}

}  // namespace msgbase
