/*
 * Calls each format's own register function in turn: Fido, JAM, Squish.
 */
#include "msgbase/all_formats.h"

#include "msgbase/fido/fido_format.h"
#include "msgbase/jam/jam_format.h"
#include "msgbase/squish/squish_format.h"

void RegisterAllFormats() {
  RegisterFidoFormat();
  RegisterJamFormat();
  RegisterSquishFormat();
}
