// Reaching the base an AreaId names: the opener builds the object, and the
// base must already be there (BaseExists comes before OpenBase), except for
// post --create, which makes a missing base as the opener does.
#pragma once

#include <string>

#include "msgbase/opener.h"

namespace tools {

// The AreaId is a type letter F, J or S (either case) and a base path of 1
// to 128 characters (a longer one would be cut and name another base).
// False with one line in error when the AreaId is not such a text, no object
// could be built, or no base is there.
bool FindBase(const std::string& area_id, msgbase::BaseHandle& base, std::string& error);
// FindBase, then OpenBase; false (base empty) with the reason.
bool OpenExistingBase(const std::string& area_id, msgbase::BaseHandle& base, std::string& error);
// For post: OpenExistingBase, or with create a missing base first made as
// the opener makes one, with CreateBase(200, 10); false (base empty) with
// the reason.
bool OpenBaseToPost(const std::string& area_id, bool create, msgbase::BaseHandle& base,
                    std::string& error);

}  // namespace tools
