// The configuration record PostConfig: the only record of RVQUIL.DAT, 301
// bytes at offset 0, encoded and decoded byte by byte. Texts are
// length-counted: one length byte, then room for the characters; bytes behind
// the stated length mean nothing (we write zeros there, readers ignore them).
//
//   offset size  field          contents
//        0   80  ReportPath     text, at most 79 characters
//       80   80  UserBasePath   text, at most 79
//      160    1  UserBaseType   0 = *.MSG, 1 = JAM, 2 = Squish
//      161    9  UserBaseFile   text, at most 8 (base name, no extension)
//      170   80  SysopBasePath  text, at most 79
//      250    1  SysopBaseType  as UserBaseType
//      251    9  SysopBaseFile  text, at most 8
//      260   41  SysopName      text, at most 40
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

#include "msgbase/all_formats.h"

namespace app {

constexpr size_t kPostConfigSize = 301;

// Longest texts the record holds.
constexpr size_t kMaxPathLength = 79;
constexpr size_t kMaxBaseFileLength = 8;
constexpr size_t kMaxSysopNameLength = 40;

// A base type code is the place of the format's row in kBaseFormats.
constexpr uint8_t BaseTypeCode(char letter) {
  return static_cast<uint8_t>(msgbase::BaseFormatIndex(letter));
}
constexpr uint8_t kBaseTypeMsg = BaseTypeCode('F');
constexpr uint8_t kBaseTypeJam = BaseTypeCode('J');
constexpr uint8_t kBaseTypeSquish = BaseTypeCode('S');
// The codes RVQUIL.DAT holds: a new format's row goes after these.
static_assert(kBaseTypeMsg == 0 && kBaseTypeJam == 1 && kBaseTypeSquish == 2);

struct PostConfig {
  std::string ReportPath;
  std::string UserBasePath;
  uint8_t UserBaseType = kBaseTypeMsg;
  std::string UserBaseFile;
  std::string SysopBasePath;
  uint8_t SysopBaseType = kBaseTypeMsg;
  std::string SysopBaseFile;
  std::string SysopName;

  bool operator==(const PostConfig&) const = default;
};

using PostConfigBytes = std::array<uint8_t, kPostConfigSize>;

// Texts longer than their field are cut to it.
PostConfigBytes EncodePostConfig(const PostConfig& config);
// A length byte beyond its field's room (a damaged file) is taken as the
// field's maximum, so a field never reads into its neighbour.
PostConfig DecodePostConfig(const PostConfigBytes& bytes);

// The format of a type code; nullptr for a code no format has.
const msgbase::BaseFormat* BaseTypeFormat(uint8_t type);
// The type letter of an AreaId: 'F', 'J', 'S'; '?' for any other code, a
// letter no format answers to, so such a base is never opened.
char BaseTypeLetter(uint8_t type);
// The 6-character text of the setup form: "*.MSG ", "JAM   ", "Squish";
// "??????" for any other code.
std::string BaseTypeText(uint8_t type);
// The next type when Enter is pressed on a type line: 0, 1, 2, 0, ...; any
// other code goes to 0.
uint8_t NextBaseType(uint8_t type);

}  // namespace app
