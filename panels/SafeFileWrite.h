#pragma once
// Writes a whole file so that a reader finds either the old content or the new one, never a
// half: a temporary file in the same folder, flushed, then renamed over the old file. A failure
// leaves the old file as it was.
#include <string>

namespace vtn::panels {

// False on failure, with the cause in *error when given.
bool WriteFileSafely(const std::string& path, const std::string& bytes,
                     std::string* error = nullptr);

}  // namespace vtn::panels
