// Turns an AreaId (the type letter of a format of kBaseFormats in either
// case, then the base path) into an open MessageBase, and gives it back
// again. The formats are reached through a table of makers, one per letter,
// that RegisterAllFormats fills in from the format table and tests may
// replace.
#pragma once

#include <memory>
#include <string>

#include "msgbase/base_formats.h"
#include "msgbase/message_base.h"

namespace msgbase {

using BaseHandle = std::unique_ptr<MessageBase>;

// Limits a base created on first use is given.
constexpr uint16_t kNewBaseMaxMsgs = 200;
constexpr uint16_t kNewBaseKeepDays = 10;

// Puts the maker for the type letter of a format (either case) into the
// table; nullptr removes it. Answers the maker it replaced; any other letter is
// refused (nullptr, nothing stored).
BaseMaker SetBaseMaker(char letter, BaseMaker maker);

// Builds the object for the letter and hands it characters 2 to 129.
bool MakeBase(BaseHandle& base, const std::string& area_id);
// MakeBase, CreateBase(200, 10) when BaseExists says no, then OpenBase.
// False leaves base empty.
bool OpenArea(BaseHandle& base, const std::string& area_id);
// CloseBase and ReleaseBase; true when the close answered 0. Always leaves
// base empty; false at once when it was empty.
bool CloseArea(BaseHandle& base);
void ReleaseBase(BaseHandle& base);

}  // namespace msgbase
