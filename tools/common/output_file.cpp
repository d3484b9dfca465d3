#include "output_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "platform/posix.h"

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
  std::string temp = path + ".tmp-XXXXXX";
  const int fd = mkostemp(temp.data(), O_CLOEXEC);
  if (fd < 0) {
    *error = Describe("cannot write beside", outputPath, errno);
    return false;
  }
  // mkostemp makes the file private: a replaced file keeps its mode, a new
  // one gets the usual mode.
  struct stat old {};
  mode_t mode;
  if (stat(path.c_str(), &old) == 0) {
    mode = old.st_mode & 07777;
  } else {
    const mode_t mask = umask(0);
    umask(mask);
    mode = static_cast<mode_t>(newMode) & ~mask;
  }
  bool ok =
      fchmod(fd, mode) == 0 && platform::WriteAll(fd, bytes.data(), bytes.size()) && fsync(fd) == 0;
  int saved = errno;
  ok = close(fd) == 0 && ok;
  if (ok && replace && rename(temp.c_str(), path.c_str()) != 0) {
    ok = false;
    saved = errno;
  } else if (ok && !replace) {
    // link() fails where the name exists: nothing is ever replaced.
    if (link(temp.c_str(), path.c_str()) != 0) {
      ok = false;
      saved = errno;
    }
    unlink(temp.c_str());
  } else if (!ok && saved == 0) {
    saved = errno;
  }
  if (!ok) {
    unlink(temp.c_str());
    *error = Describe("cannot write", outputPath, saved);
  }
  return ok;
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
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    *error = Describe("cannot read", path, errno);
    return false;
  }
  bytes->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  if (in.bad()) {
    *error = "cannot read " + path;
    return false;
  }
  return true;
}

}  // namespace qdbupd::tools
