// The message-base formats by identity, in the order of the type codes of
// the configuration record (0 *.MSG, 1 JAM, 2 Squish): the type letter an
// AreaId starts with, the name the setup form and the tools show, and the
// extensions of the format's files as the format spells them. A lookup
// finds a file under any of these spellings.
#pragma once

#include <array>
#include <cstddef>
#include <string>

constexpr const char* kMsgFileExt = ".MSG";
// JAM's in lower case: a base path in capitals still gets lower-case names
// (users.jhr), and one in lower or mixed case gets the spelling the other
// JAM tools on the system look for (Users.jhr, not Users.JHR).
constexpr const char* kJamHeaderExt = ".jhr";
constexpr const char* kJamTextExt = ".jdt";
constexpr const char* kJamIndexExt = ".jdx";
constexpr const char* kJamLastReadExt = ".jlr";
constexpr const char* kSquishDataExt = ".SQD";
constexpr const char* kSquishIndexExt = ".SQI";
constexpr const char* kSquishLastReadExt = ".SQL";

struct BaseFormat {
  char letter;                            // 'F', 'J', 'S' (either case in an AreaId)
  const char* name;                       // "*.MSG", "JAM", "Squish"
  std::array<const char*, 4> extensions;  // nullptr after the last
};

inline constexpr std::array<BaseFormat, 3> kBaseFormats = {{
    {'F', "*.MSG", {kMsgFileExt, nullptr, nullptr, nullptr}},
    {'J', "JAM", {kJamHeaderExt, kJamTextExt, kJamIndexExt, kJamLastReadExt}},
    {'S', "Squish", {kSquishDataExt, kSquishIndexExt, kSquishLastReadExt, nullptr}},
}};

// The format of a type letter in either case; nullptr for any other letter.
const BaseFormat* FindBaseFormat(char letter);
// Its place in kBaseFormats (the type code); kBaseFormats.size() for none.
size_t BaseFormatIndex(char letter);
// The name with letters and digits only, for test and benchmark names and
// filters: "MSG", "JAM", "Squish".
std::string BaseFormatTag(const BaseFormat& format);
