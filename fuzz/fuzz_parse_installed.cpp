// A "part.NAME" value of setup.ini.
#include <cstddef>
#include <cstdint>
#include <string>

#include "install/part_records.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The profile reader hands over text up to a NUL.
  std::string text(reinterpret_cast<const char*>(data), size);
  text = text.c_str();
  qdbupd::PartRecord record(qdbupd::kPartQdb);
  record.ParseInstalled(text);
  (void)qdbupd::PartKindFromName(text);
  return 0;
}
