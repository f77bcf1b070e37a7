// Creating the files of a new message base where several nodes may find the
// base missing at the same moment: no node's base is ever written over, and
// the file by which others tell that a base exists (its main file) appears
// whole under its name or not at all.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>

namespace support {

// How a side file that cannot be made counts.
enum class SideFiles {
  kMustBeMade,       // the first that cannot be made ends the creation with its code
  kMadeWhenPossible  // a failure shows when the base is opened
};

// Makes name exist: an empty file made with an exclusive create, or the
// file that is there already, left as it is. Never a question and then a
// truncating create: another node's file made between the two would lose
// what that node wrote into it meanwhile. 0 when the file is there
// afterwards, otherwise the create's code.
uint16_t MakeFileExist(const std::string& name);

// Creates the files of a new base at base_path (a path without extension),
// in this order:
// 1. the missing directories of the path up to its last separator (their
//    answer is not needed: a directory that could not be made makes the
//    next step fail instead);
// 2. each side file, base_path + extension, with MakeFileExist (whoever
//    sees the main file finds them too);
// 3. the main file, base_path + main_extension, holding the count bytes of
//    head: written under a unique name in the base's directory and renamed
//    to its name, which never replaces an existing name. A main file that
//    another node made meanwhile stands, and the answer is 0.
// The code of the first failing step that counts, 0 when the base is there.
// No temporary file is left behind.
uint16_t CreateBaseFiles(const std::string& base_path,
                         std::initializer_list<const char*> side_extensions, SideFiles sides,
                         const char* main_extension, const void* head, uint32_t count);

}  // namespace support
