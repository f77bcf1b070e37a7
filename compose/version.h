// The program's version, shown in the banner, the log header, the PID
// kludge and the tear line of posted messages, and told by --version. It is
// kept here alone: CMakeLists.txt reads it for the build and the manuals.
#pragma once

namespace compose {

inline constexpr char kVersionText[] = "1.01";

}  // namespace compose
