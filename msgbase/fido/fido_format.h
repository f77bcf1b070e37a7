// Puts the Fido format into the opener's table under the letter F.
#pragma once

void RegisterFidoFormat();
