// The release tools' files, with messages for people: an output file
// appears whole or not at all (written beside its target and renamed over
// it), an input file is read whole.

#ifndef QDBUPD_TOOLS_COMMON_TOOL_FILES_H_
#define QDBUPD_TOOLS_COMMON_TOOL_FILES_H_

#include <string>

namespace qdbupd::tools {

// Writes bytes to path (platform::ReplaceFileDurably).  A new file gets newMode less the umask, a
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

#endif  // QDBUPD_TOOLS_COMMON_TOOL_FILES_H_
