#include "msgbase/jam/jam_records.h"

#include <cstring>

namespace {

void PutWord(uint8_t* out, uint16_t value) {
  out[0] = static_cast<uint8_t>(value);
  out[1] = static_cast<uint8_t>(value >> 8);
}

void PutDword(uint8_t* out, uint32_t value) {
  out[0] = static_cast<uint8_t>(value);
  out[1] = static_cast<uint8_t>(value >> 8);
  out[2] = static_cast<uint8_t>(value >> 16);
  out[3] = static_cast<uint8_t>(value >> 24);
}

uint16_t GetWord(const uint8_t* in) { return static_cast<uint16_t>(in[0] | (in[1] << 8)); }

uint32_t GetDword(const uint8_t* in) {
  return static_cast<uint32_t>(in[0]) | (static_cast<uint32_t>(in[1]) << 8) |
         (static_cast<uint32_t>(in[2]) << 16) | (static_cast<uint32_t>(in[3]) << 24);
}

}  // namespace

bool HasJamSignature(const uint8_t* signature) {
  return signature[0] == 'J' && signature[1] == 'A' && signature[2] == 'M' && signature[3] == 0;
}

void EncodeJamBaseHeader(const JamBaseHeader& header, uint8_t* out) {
  std::memcpy(out + 0, header.signature, 4);
  PutDword(out + 4, header.date_created);
  PutDword(out + 8, header.mod_counter);
  PutDword(out + 12, header.active_msgs);
  PutDword(out + 16, header.password_crc);
  PutDword(out + 20, header.base_msg_num);
  std::memcpy(out + 24, header.reserved, sizeof header.reserved);
}

void DecodeJamBaseHeader(const uint8_t* in, JamBaseHeader& header) {
  std::memcpy(header.signature, in + 0, 4);
  header.date_created = GetDword(in + 4);
  header.mod_counter = GetDword(in + 8);
  header.active_msgs = GetDword(in + 12);
  header.password_crc = GetDword(in + 16);
  header.base_msg_num = GetDword(in + 20);
  std::memcpy(header.reserved, in + 24, sizeof header.reserved);
}

void EncodeJamMsgHeader(const JamMsgHeader& header, uint8_t* out) {
  std::memcpy(out + 0, header.signature, 4);
  PutWord(out + 4, header.revision);
  PutWord(out + 6, header.reserved_word);
  PutDword(out + 8, header.subfield_len);
  PutDword(out + 12, header.times_read);
  PutDword(out + 16, header.msgid_crc);
  PutDword(out + 20, header.reply_crc);
  PutDword(out + 24, header.reply_to);
  PutDword(out + 28, header.reply_first);
  PutDword(out + 32, header.reply_next);
  PutDword(out + 36, header.date_written);
  PutDword(out + 40, header.date_received);
  PutDword(out + 44, header.date_processed);
  PutDword(out + 48, header.msg_num);
  PutDword(out + 52, header.attribute);
  PutDword(out + 56, header.attribute2);
  PutDword(out + 60, header.text_offset);
  PutDword(out + 64, header.text_len);
  PutDword(out + 68, header.password_crc);
  PutDword(out + 72, header.cost);
}

void DecodeJamMsgHeader(const uint8_t* in, JamMsgHeader& header) {
  std::memcpy(header.signature, in + 0, 4);
  header.revision = GetWord(in + 4);
  header.reserved_word = GetWord(in + 6);
  header.subfield_len = GetDword(in + 8);
  header.times_read = GetDword(in + 12);
  header.msgid_crc = GetDword(in + 16);
  header.reply_crc = GetDword(in + 20);
  header.reply_to = GetDword(in + 24);
  header.reply_first = GetDword(in + 28);
  header.reply_next = GetDword(in + 32);
  header.date_written = GetDword(in + 36);
  header.date_received = GetDword(in + 40);
  header.date_processed = GetDword(in + 44);
  header.msg_num = GetDword(in + 48);
  header.attribute = GetDword(in + 52);
  header.attribute2 = GetDword(in + 56);
  header.text_offset = GetDword(in + 60);
  header.text_len = GetDword(in + 64);
  header.password_crc = GetDword(in + 68);
  header.cost = GetDword(in + 72);
}

void EncodeJamSubfield(const JamSubfield& subfield, uint8_t* out) {
  PutWord(out + 0, subfield.id);
  PutWord(out + 2, subfield.id_high);
  PutDword(out + 4, subfield.length);
}

void DecodeJamSubfield(const uint8_t* in, JamSubfield& subfield) {
  subfield.id = GetWord(in + 0);
  subfield.id_high = GetWord(in + 2);
  subfield.length = GetDword(in + 4);
}

JamSubfieldWalk::JamSubfieldWalk(const uint8_t* area, uint32_t size, uint32_t stop_before)
    : area_(area), size_(size), stop_before_(stop_before) {}

bool JamSubfieldWalk::Next(JamSubfield& head, const uint8_t*& data, uint32_t& data_len) {
  // 64-bit offsets: a length in the gigabytes must end the walk, not wrap it.
  if (offset_ >= stop_before_ || offset_ + kJamSubfieldHeadSize > size_) return false;
  DecodeJamSubfield(area_ + offset_, head);
  uint64_t data_start = offset_ + kJamSubfieldHeadSize;
  uint64_t available = size_ - data_start;
  data = area_ + data_start;
  data_len = static_cast<uint32_t>(head.length < available ? head.length : available);
  offset_ = data_start + head.length;
  return true;
}

void EncodeJamIndexEntry(const JamIndexEntry& entry, uint8_t* out) {
  PutDword(out + 0, entry.user_crc);
  PutDword(out + 4, entry.header_offset);
}

void DecodeJamIndexEntry(const uint8_t* in, JamIndexEntry& entry) {
  entry.user_crc = GetDword(in + 0);
  entry.header_offset = GetDword(in + 4);
}

void EncodeJamLastRead(const JamLastRead& record, uint8_t* out) {
  PutDword(out + 0, record.user_crc);
  PutDword(out + 4, record.user_id);
  PutDword(out + 8, record.last_read_msg);
  PutDword(out + 12, record.high_read_msg);
}

void DecodeJamLastRead(const uint8_t* in, JamLastRead& record) {
  record.user_crc = GetDword(in + 0);
  record.user_id = GetDword(in + 4);
  record.last_read_msg = GetDword(in + 8);
  record.high_read_msg = GetDword(in + 12);
}
