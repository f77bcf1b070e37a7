/*
 * Registers each format's maker under its type letter, straight from kBaseFormats.
 */
#include "msgbase/all_formats.h"

#include "msgbase/opener.h"

namespace msgbase {

void RegisterAllFormats() {
  for (const BaseFormat& format : kBaseFormats) SetBaseMaker(format.letter, format.maker);
}

}  // namespace msgbase
