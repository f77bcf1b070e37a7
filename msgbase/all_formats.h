// Fills the opener's table with the built-in formats: F (*.MSG), J (JAM),
// S (Squish).
#pragma once

void RegisterAllFormats();
