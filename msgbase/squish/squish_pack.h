// Pack and purge of a Squish base, and its own limits. The data and index
// files are written anew beside the old ones, the messages kept in index
// order with each frame just as long as its message and no free chain,
// then swapped in (support/base_swap.h), all under the base lock. A
// message's number (its UMSGID) stays, so reply links and last-read values
// stay as they are; its frame body is copied byte for byte. A purge
// honours the base's limits as a save does: without --keep, max_msg decides
// (when above skip_msg), without --days, keep_days; the first skip_msg
// messages are never purged.
#pragma once

#include <string>

#include "msgbase/base_upkeep.h"

namespace msgbase {

UpkeepReport UpkeepSquishBase(const std::string& base_path, const UpkeepRequest& request);
uint16_t ReadSquishLimits(const std::string& base_path, BaseLimits& limits);
uint16_t WriteSquishLimits(const std::string& base_path, const BaseLimits& limits);

}  // namespace msgbase
