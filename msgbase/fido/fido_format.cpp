#include "msgbase/fido/fido_format.h"

// Not built yet: the letter F has no maker, so opening such a base fails.
void RegisterFidoFormat() {}
