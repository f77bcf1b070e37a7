// The program's version, shown in the banner, the log header, the PID
// kludge and the tear line of posted messages.
#pragma once

inline constexpr char kVersionText[] = "1.01";
