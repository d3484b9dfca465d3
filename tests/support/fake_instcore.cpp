// A scriptable stand-in for the product's setup library, loaded by the
// bridge under test as instcore.dll.
//
// The environment variable QDBUPD_FAKE_INSTCORE names a script file with a
// line per entry point, "instcoreUpdatePackages RETURN STATUS" and
// "instcoreUpdateFilesEx RETURN STATUS" (numbers in C notation; STATUS
// "keep" leaves the status word as the call found it).  An entry point
// without a line answers 0 and 0x20000000.  Each call appends what it
// received to the script's name plus ".log", one line:
//
//   instcoreUpdatePackages oem=null command=[/sfx /sfxstorage C:\u] 1 2 in=0xFFFFFFFF
//
// and the library appends "unloaded" when it is released.  Built three
// times: as fake_instcore.dll, without instcoreUpdateFilesEx as
// fake_instcore_partial.dll, and without instcoreUpdatePackages as
// fake_instcore_no_first.dll; on Windows a fourth time, as
// fake_instcore_dependent.dll, which imports instcore_helper.dll, a DLL
// that must lie beside it.

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "setup/setup_entry_points.h"

#if defined(FAKE_INSTCORE_NEEDS_HELPER)
extern "C" __declspec(dllimport) int InstcoreHelperAnswer();
#endif

namespace {

std::string ScriptPath() {
  const char* path = std::getenv("QDBUPD_FAKE_INSTCORE");
  return path ? path : "";
}

void Record(const std::string& line) {
  const std::string script = ScriptPath();
  if (script.empty()) return;
  if (FILE* log = std::fopen((script + ".log").c_str(), "ab")) {
    std::fprintf(log, "%s\n", line.c_str());
    std::fclose(log);
  }
}

// The prescribed answer of entry point name; false for "keep".
bool Prescribed(const char* name, int32_t* result, uint32_t* status) {
  *result = 0;
  *status = 0x20000000u;
  FILE* script = std::fopen(ScriptPath().c_str(), "rb");
  if (script == nullptr) return true;
  char line[256];
  bool write = true;
  while (std::fgets(line, sizeof line, script)) {
    char entry[64];
    char value[32];
    char word[32];
    if (std::sscanf(line, "%63s %31s %31s", entry, value, word) != 3) continue;
    if (std::strcmp(entry, name) != 0) continue;
    *result = static_cast<int32_t>(std::strtol(value, nullptr, 0));
    write = std::strcmp(word, "keep") != 0;
    if (write) *status = static_cast<uint32_t>(std::strtoul(word, nullptr, 0));
    break;
  }
  std::fclose(script);
  return write;
}

int32_t Answer(const char* name, const char* oemName, const char* command, int32_t first,
               int32_t second, uint32_t* status) {
  char received[64];
  std::snprintf(received, sizeof received, " %d %d in=0x%08X", first, second,
                status ? *status : 0u);
  Record(std::string(name) +
         " oem=" + (oemName ? "[" + std::string(oemName) + "]" : std::string("null")) +
         " command=[" + (command ? command : "(null)") + "]" + received);
  int32_t result;
  uint32_t answer;
  if (Prescribed(name, &result, &answer) && status) *status = answer;
#if defined(FAKE_INSTCORE_NEEDS_HELPER)
  result += InstcoreHelperAnswer();  // 0: the import is used, not only declared
#endif
  return result;
}

// Tells the tests that the library was released.
struct UnloadRecorder {
  ~UnloadRecorder() { Record("unloaded"); }
} unloadRecorder;

}  // namespace

#if !defined(FAKE_INSTCORE_WITHOUT_UPDATE_PACKAGES)
INSTCORE_EXPORT int32_t INSTCORE_CALL instcoreUpdatePackages(const char* oemName,
                                                             const char* command, int32_t first,
                                                             int32_t second, uint32_t* status) {
  return Answer("instcoreUpdatePackages", oemName, command, first, second, status);
}
#endif

#if !defined(FAKE_INSTCORE_WITHOUT_UPDATE_FILES)
INSTCORE_EXPORT int32_t INSTCORE_CALL instcoreUpdateFilesEx(const char* oemName,
                                                            const char* command, int32_t first,
                                                            int32_t second, uint32_t* status) {
  return Answer("instcoreUpdateFilesEx", oemName, command, first, second, status);
}
#endif
