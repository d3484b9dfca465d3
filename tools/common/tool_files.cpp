#include "tool_files.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>

#include "platform/platform.h"
#include "platform/whole_file.h"

namespace qdbupd::tools {

namespace {

std::string Describe(const std::string& what, const std::string& path, int error) {
  return what + " " + path + ": " + std::strerror(error);
}

}  // namespace

bool WriteOutputFile(const std::string& outputPath, const std::string& bytes, std::string* error,
                     unsigned newMode, bool replace) {
  // A link is followed, so that the file it names is replaced, not the link.
  std::error_code ignored;
  std::string path = outputPath;
  if (std::filesystem::is_symlink(outputPath, ignored)) {
    const std::string target = std::filesystem::weakly_canonical(outputPath, ignored).string();
    if (!target.empty()) path = target;
  }
  // A replaced file keeps its mode, a new one gets the usual mode.
  struct stat old {};
  mode_t mode;
  if (stat(path.c_str(), &old) == 0) {
    mode = old.st_mode & 07777;
  } else {
    const mode_t mask = umask(0);
    umask(mask);
    mode = static_cast<mode_t>(newMode) & ~mask;
  }
  const bool written =
      platform::ReplaceFileDurably(
          path,
          [&](platform::DurableFile* file, uint32_t* status) {
            return file->SetMode(mode, status) && file->Append(bytes.data(), bytes.size(), status);
          },
          replace) == platform::kErrorSuccess;
  if (!written) {
    *error = Describe("cannot write", outputPath, errno);
    return false;
  }
  return true;
}

bool ReadInputFile(const std::string& path, std::string* bytes, std::string* error) {
  struct stat status {};
  if (stat(path.c_str(), &status) != 0) {
    *error = Describe("cannot read", path, errno);
    return false;
  }
  if (S_ISDIR(status.st_mode)) {
    *error = Describe("cannot read", path, EISDIR);
    return false;
  }
  if (platform::ReadFileToString(path, bytes) != platform::kErrorSuccess) {
    *error = Describe("cannot read", path, errno);
    return false;
  }
  return true;
}

}  // namespace qdbupd::tools
