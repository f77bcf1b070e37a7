// The format table: one row per message-base format (base_formats.h says
// what a row holds), in the order of the type codes of the configuration
// record (0 *.MSG, 1 JAM, 2 Squish). A new format is its folder under
// msgbase/ and one row here; the opener, rvqmsg, the setup form and the
// tests take every format from this table.
//
// The table lives above the format libraries, in the library that links
// them all (msgbase_all, with the opener), because a row points at the
// format's maker, checker, upkeep steps, fixer and linker; the formats
// themselves depend on msgbase only.
#pragma once

#include <array>
#include <cstddef>

#include "msgbase/base_formats.h"
#include "msgbase/fido/fido_check.h"
#include "msgbase/fido/fido_fix.h"
#include "msgbase/fido/fido_format.h"
#include "msgbase/fido/fido_renumber.h"
#include "msgbase/jam/jam_check.h"
#include "msgbase/jam/jam_fix.h"
#include "msgbase/jam/jam_format.h"
#include "msgbase/jam/jam_pack.h"
#include "msgbase/squish/squish_check.h"
#include "msgbase/squish/squish_fix.h"
#include "msgbase/squish/squish_format.h"
#include "msgbase/squish/squish_pack.h"

namespace msgbase {

inline constexpr auto kBaseFormats = std::to_array<BaseFormat>({
    {.letter = 'F',
     .name = "*.MSG",
     .extensions = {kMsgFileExt},
     .maker = MakeFidoBase,
     .checker = CheckFidoBase,
     .upkeeper = UpkeepFidoBase,
     .limits_reader = nullptr,
     .limits_writer = nullptr,
     .fixer = FixFidoBase,
     .linker = LinkFidoBase,
     .path_names_file = false,
     .max_text_bytes = kAnyTextLength},
    {.letter = 'J',
     .name = "JAM",
     .extensions = {kJamHeaderExt, kJamTextExt, kJamIndexExt, kJamLastReadExt},
     .maker = MakeJamBase,
     .checker = CheckJamBase,
     .upkeeper = UpkeepJamBase,
     .limits_reader = nullptr,
     .limits_writer = nullptr,
     .fixer = FixJamBase,
     .linker = LinkJamBase,
     .path_names_file = true,
     .max_text_bytes = kAnyTextLength},
    {.letter = 'S',
     .name = "Squish",
     .extensions = {kSquishDataExt, kSquishIndexExt, kSquishLastReadExt},
     .maker = MakeSquishBase,
     .checker = CheckSquishBase,
     .upkeeper = UpkeepSquishBase,
     .limits_reader = ReadSquishLimits,
     .limits_writer = WriteSquishLimits,
     .fixer = FixSquishBase,
     .linker = LinkSquishBase,
     .path_names_file = true,
     .max_text_bytes = kSquishTextBufferSize - 1},
});

// The place of a type letter in either case in kBaseFormats, which is its
// type code; kBaseFormats.size() for any other letter.
constexpr size_t BaseFormatIndex(char letter) {
  for (size_t i = 0; i < kBaseFormats.size(); ++i) {
    const char upper = kBaseFormats[i].letter;
    if (letter == upper || letter == static_cast<char>(upper - 'A' + 'a')) return i;
  }
  return kBaseFormats.size();
}

// The format of a type letter in either case; nullptr for any other letter.
constexpr const BaseFormat* FindBaseFormat(char letter) {
  const size_t i = BaseFormatIndex(letter);
  return i < kBaseFormats.size() ? &kBaseFormats[i] : nullptr;
}

// The type letters in table order, for everything that covers each format.
inline constexpr auto kBaseFormatLetters = [] {
  std::array<char, kBaseFormats.size()> letters{};
  for (size_t i = 0; i < letters.size(); ++i) letters[i] = kBaseFormats[i].letter;
  return letters;
}();

// Puts each row's maker into the opener's table (SetBaseMaker).
void RegisterAllFormats();

}  // namespace msgbase
