// A private scratch directory for one fuzzing process, emptied before each
// input: the files a target writes never leave it.
#pragma once

#include <string>

namespace fuzzing {

// Made on first use under /dev/shm (or the temporary directory), named after
// the process, and removed when the process exits.
const std::string& ScratchDir();
// Removes everything in the scratch directory.
void ClearScratch();
// Writes bytes to a file in the scratch directory; its full name.
std::string WriteScratchFile(const std::string& name, const std::string& bytes);

}  // namespace fuzzing
