#include "msgbase/jam/jam_format.h"

// Not built yet: the letter J has no maker, so opening such a base fails.
void RegisterJamFormat() {}
