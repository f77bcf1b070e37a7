// Pack and purge of a JAM base: the header, text and index files written
// anew beside the old ones without the messages that go (deleted ones, and
// those a purge selects), then swapped in (support/base_swap.h), all under
// the base lock. Numbers stay: a message keeps its index position, and the
// deleted messages before the first one kept move the base number up
// instead; so reply links and last-read records stay as they are. Every
// message kept is copied byte for byte, only its text offset changed.
#pragma once

#include <string>

#include "msgbase/base_upkeep.h"

namespace msgbase {

UpkeepReport UpkeepJamBase(const std::string& base_path, const UpkeepRequest& request);

}  // namespace msgbase
