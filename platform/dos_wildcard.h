// DOS wildcards on one name component, without regard to letter case
// ('A'..'Z' against 'a'..'z' only).
#pragma once

#include <string_view>

namespace dos {

// '*' matches any run of characters (dots too), '?' any one character; a
// pattern ending in ".*" also matches the name without any '.', so "*.*"
// matches every name and "RECEIPT.*" matches "RECEIPT".
bool MatchesWildcard(std::string_view pattern, std::string_view name);

// True when the component holds '*' or '?'.
bool HasWildcard(std::string_view component);

}  // namespace dos
