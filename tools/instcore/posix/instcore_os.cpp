#include <dlfcn.h>

#include "instcore_os.h"
#include "platform/platform.h"
#include "platform/posix.h"
#include "platform/whole_file.h"

namespace qdbupd::instcore {

std::filesystem::path OwnFolder() {
  Dl_info info{};
  if (dladdr(reinterpret_cast<void*>(&OwnFolder), &info) == 0 || !info.dli_fname) {
    return {};
  }
  std::error_code error;
  const std::filesystem::path self = std::filesystem::absolute(info.dli_fname, error);
  return error ? std::filesystem::path() : self.parent_path();
}

std::filesystem::path HostPath(const std::string& path) {
  return platform::ToPosixPath(path.c_str());
}

bool MoveOver(const std::filesystem::path& from, const std::filesystem::path& to, uint32_t* error) {
  *error = platform::MoveFileDurably(from.string(), to.string());
  return *error == platform::kErrorSuccess;
}

}  // namespace qdbupd::instcore
