// Reaching the base an AreaId names, for reading: the opener builds the
// object, and the base must already be there. rvqmsg never creates a base,
// so BaseExists comes before OpenBase.
#pragma once

#include <string>

#include "msgbase/opener.h"

// The AreaId is a type letter F, J or S (either case) and a base path of 1
// to 128 characters (a longer one would be cut and name another base).
// False with one line in error when the AreaId is not such a text, no object
// could be built, or no base is there.
bool FindBase(const std::string& area_id, BaseHandle& base, std::string& error);
// FindBase, then OpenBase; false (base empty) with the reason.
bool OpenExistingBase(const std::string& area_id, BaseHandle& base, std::string& error);
