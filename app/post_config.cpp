/*
 * Turns a PostConfig into its 301-byte record and back, and gives the meaning of a base type code.
 * Encoding and decoding use the same offsets and maximum lengths through PutText and GetText, so a
 * change to one side must be made on the other. A type code beyond the format table gets a
 * fallback value and never an index out of range.
 */
#include "app/post_config.h"

#include <algorithm>

using msgbase::BaseFormat;
using msgbase::kBaseFormats;

namespace app {

namespace {

// The width of a type on the setup form.
constexpr size_t kBaseTypeTextWidth = 6;

// Field offsets and room (length byte included), as in the table of the header.
constexpr size_t kReportPathAt = 0;
constexpr size_t kUserBasePathAt = 80;
constexpr size_t kUserBaseTypeAt = 160;
constexpr size_t kUserBaseFileAt = 161;
constexpr size_t kSysopBasePathAt = 170;
constexpr size_t kSysopBaseTypeAt = 250;
constexpr size_t kSysopBaseFileAt = 251;
// The last field closes the record: 260 + 1 length byte + 40 characters = 301.
constexpr size_t kSysopNameAt = 260;

// Nothing here checks the array's end: at + 1 + max_length must stay within it, and max_length
// must fit in one length byte.
void PutText(PostConfigBytes& bytes, size_t at, size_t max_length, const std::string& text) {
  size_t length = std::min(text.size(), max_length);
  bytes[at] = static_cast<uint8_t>(length);
  for (size_t i = 0; i < length; ++i) bytes[at + 1 + i] = static_cast<uint8_t>(text[i]);
  for (size_t i = length; i < max_length; ++i) bytes[at + 1 + i] = 0;
}

std::string GetText(const PostConfigBytes& bytes, size_t at, size_t max_length) {
  size_t length = std::min<size_t>(bytes[at], max_length);
  // Built with an explicit length, so a zero byte inside the text does not end it.
  return std::string(reinterpret_cast<const char*>(bytes.data() + at + 1), length);
}

}  // namespace

PostConfigBytes EncodePostConfig(const PostConfig& config) {
  PostConfigBytes bytes{};
  PutText(bytes, kReportPathAt, kMaxPathLength, config.ReportPath);
  PutText(bytes, kUserBasePathAt, kMaxPathLength, config.UserBasePath);
  bytes[kUserBaseTypeAt] = config.UserBaseType;
  PutText(bytes, kUserBaseFileAt, kMaxBaseFileLength, config.UserBaseFile);
  PutText(bytes, kSysopBasePathAt, kMaxPathLength, config.SysopBasePath);
  bytes[kSysopBaseTypeAt] = config.SysopBaseType;
  PutText(bytes, kSysopBaseFileAt, kMaxBaseFileLength, config.SysopBaseFile);
  PutText(bytes, kSysopNameAt, kMaxSysopNameLength, config.SysopName);
  return bytes;
}

PostConfig DecodePostConfig(const PostConfigBytes& bytes) {
  PostConfig config;
  config.ReportPath = GetText(bytes, kReportPathAt, kMaxPathLength);
  config.UserBasePath = GetText(bytes, kUserBasePathAt, kMaxPathLength);
  // Taken as stored, even when no format has the code; BaseTypeFormat answers nullptr for it
  // later.
  config.UserBaseType = bytes[kUserBaseTypeAt];
  config.UserBaseFile = GetText(bytes, kUserBaseFileAt, kMaxBaseFileLength);
  config.SysopBasePath = GetText(bytes, kSysopBasePathAt, kMaxPathLength);
  config.SysopBaseType = bytes[kSysopBaseTypeAt];
  config.SysopBaseFile = GetText(bytes, kSysopBaseFileAt, kMaxBaseFileLength);
  config.SysopName = GetText(bytes, kSysopNameAt, kMaxSysopNameLength);
  return config;
}

const BaseFormat* BaseTypeFormat(uint8_t type) {
  return type < kBaseFormats.size() ? &kBaseFormats[type] : nullptr;
}

char BaseTypeLetter(uint8_t type) {
  const BaseFormat* format = BaseTypeFormat(type);
  return format != nullptr ? format->letter : '?';
}

std::string BaseTypeText(uint8_t type) {
  const BaseFormat* format = BaseTypeFormat(type);
  if (format == nullptr) return std::string(kBaseTypeTextWidth, '?');
  std::string text = format->name;
  text.resize(kBaseTypeTextWidth, ' ');
  return text;
}

uint8_t NextBaseType(uint8_t type) {
  // The sum is wider than a byte: 255 gives 256, fails the test and goes to 0.
  return type + 1u < kBaseFormats.size() ? static_cast<uint8_t>(type + 1) : kBaseTypeMsg;
}

}  // namespace app
