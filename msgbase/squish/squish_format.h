// Puts the Squish format into the opener's table under the letter S.
#pragma once

void RegisterSquishFormat();
