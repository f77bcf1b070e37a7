// Puts the Jam format into the opener's table under the letter J.
#pragma once

void RegisterJamFormat();
