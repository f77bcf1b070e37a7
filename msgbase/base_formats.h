// What the program asks of a message-base format, as one row of the format
// table kBaseFormats (all_formats.h, above the formats that fill it in): the
// type letter an AreaId starts with, the name the setup form and the tools
// show, the extensions of its files as the format spells them (a lookup
// finds a file under any spelling), the maker the opener calls, the
// structure check of rvqmsg check, the rewrite of pack and purge and the
// base's own limits (base_upkeep.h), the repair of rvqmsg fix and the
// reply links of rvqmsg link (base_repair.h), what a base path names, and the most text
// a message keeps. The formats themselves include this header for their
// extensions only.
#pragma once

#include <array>
#include <cstddef>
#include <limits>
#include <string>

#include "msgbase/base_check.h"
#include "msgbase/base_repair.h"
#include "msgbase/base_upkeep.h"

namespace msgbase {

class MessageBase;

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

// Builds an empty object of one format; nullptr when its memory cannot be had.
using BaseMaker = MessageBase* (*)();
// The structure check of a base, given its path as SetBasePath takes it.
using BaseChecker = BaseCheckReport (*)(const std::string& base_path);

// max_text_bytes of a format whose messages keep any text.
constexpr size_t kAnyTextLength = std::numeric_limits<size_t>::max();

struct BaseFormat {
  char letter;                            // upper case; either case names it in an AreaId
  const char* name;                       // "*.MSG", "JAM", "Squish"
  std::array<const char*, 4> extensions;  // nullptr after the last
  BaseMaker maker;
  BaseChecker checker;
  // pack and purge (base_upkeep.h).
  BaseUpkeeper upkeeper;
  // The base's own limits; nullptr for a format that keeps none (reader)
  // or whose limits cannot be set (writer).
  LimitsReader limits_reader;
  LimitsWriter limits_writer;
  // fix and link (base_repair.h).
  BaseRepairer fixer;
  BaseRepairer linker;
  // True: the base path names the base's files, without extension (JAM,
  // Squish); false: it names the directory that is the base (*.MSG).
  bool path_names_file;
  // The most text bytes a message keeps (the NUL that ends a stored text not
  // counted); the rest of a longer text is dropped.
  size_t max_text_bytes;
};

// The name with letters and digits only, for test and benchmark names and
// filters: "MSG", "JAM", "Squish".
std::string BaseFormatTag(const BaseFormat& format);

}  // namespace msgbase
