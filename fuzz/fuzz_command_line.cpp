// The command tail as the update archive hands it over.
#include <cstddef>
#include <cstdint>
#include <string>

#include "run/command_line.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string tail(reinterpret_cast<const char*>(data), size);
  (void)qdbupd::SplitCommandLine(tail);
  qdbupd::RunOptions options;
  qdbupd::ParseCommandLine(tail, &options);
  return 0;
}
