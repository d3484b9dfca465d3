#include "platform/whole_file.h"

namespace qdbupd::platform {

uint32_t WriteStringToFileSync(const std::string& path, std::string_view bytes) {
  uint32_t error = 0;
  DurableFile file;
  const bool written = file.Create(path, &error) &&
                       file.Append(bytes.data(), bytes.size(), &error) && file.Commit(&error);
  return written ? 0 : error;
}

}  // namespace qdbupd::platform
