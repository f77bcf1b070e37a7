#include "msgbase/squish/squish_format.h"

// Not built yet: the letter S has no maker, so opening such a base fails.
void RegisterSquishFormat() {}
