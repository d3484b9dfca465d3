// Output files of the release tools: written beside the target and renamed
// over it, so the target is the old file or the whole new one, never a
// torn one.

#ifndef QDBUPD_TOOLS_COMMON_OUTPUT_FILE_H_
#define QDBUPD_TOOLS_COMMON_OUTPUT_FILE_H_

#include <string>

namespace qdbupd::tools {

// Writes bytes to path: a temporary file in the same folder, flushed to the
// disk, then renamed over path.  A new file gets newMode less the umask, a
// replaced one keeps its mode.  With replace false an existing path is
// never touched (the new file is linked in only where there is none).
// Returns true, or false with *error saying why; then path is as it was and
// no temporary file is left.
[[nodiscard]] bool WriteOutputFile(const std::string& path, const std::string& bytes,
                                   std::string* error, unsigned newMode = 0666,
                                   bool replace = true);

// The whole content of the regular file path into *bytes; false with
// *error on failure.
[[nodiscard]] bool ReadInputFile(const std::string& path, std::string* bytes, std::string* error);

}  // namespace qdbupd::tools

#endif  // QDBUPD_TOOLS_COMMON_OUTPUT_FILE_H_
