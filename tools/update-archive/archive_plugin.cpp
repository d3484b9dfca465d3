// The update archive's own NSIS plug-in (kPluginFile), built from the
// program's sources so that the archive makes its folder and reports a
// failure by the program's own rules, texts and language choice.  It links
// the program's command line and report, not the stages of a run.
//
//   MakeStorage TEMP FALLBACK LONGEST   pushes the new storage folder
//       (storage_folder.h), or "" when none can be made
//   Unpack PACKED STORAGE   decodes the files that NSIS unpacked into
//       PACKED into their places in STORAGE (packed_files.h); pushes "ok",
//       or "" when one cannot be decoded
//   ShowBroken TAIL   shows PackageBroken's message as qdbupd would with
//       the command tail TAIL: not with /silent, in the language of /lang
//       or else the user's; pushes the outcome, the archive's exit code
//
// The archive calls MakeStorage before it unpacks anything, so the plug-in
// is on the disk before the payload can fill it.

#include <windows.h>
// After windows.h:
#include <nsis/pluginapi.h>

#include <string>
#include <vector>

#include "ansi_text.h"
#include "archive_names.h"
#include "base/outcome_code.h"
#include "packed_files.h"
#include "platform/platform.h"
#include "run/broken_update.h"
#include "storage_folder.h"

namespace {

// The next argument of the call; empty when the stack has none.
std::wstring PopArgument() {
  std::vector<wchar_t> text(g_stringsize + 1, L'\0');
  if (popstringn(text.data(), static_cast<int>(text.size())) != 0) return L"";
  return text.data();
}

// What NSIS hands every call, for the plug-in API's stack functions.
void TakeCall(int stringSize, wchar_t* variables, stack_t** stackTop) {
  g_stringsize = static_cast<unsigned int>(stringSize);
  g_stacktop = stackTop;
  g_variables = variables;
}

HMODULE ThisModule() {
  HMODULE self = nullptr;
  GetModuleHandleExW(
      GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
      reinterpret_cast<LPCWSTR>(&ThisModule), &self);
  return self;
}

// NSIS keeps a plug-in that registers a callback loaded until the archive
// ends: the loaded file marks the plug-in folder as a live run's.
UINT_PTR StayLoaded(enum NSPIM) { return 0; }

static_assert(qdbupd::update_archive::kBrokenExitCode == qdbupd::PackageBroken,
              "an archive that cannot run the program ends as the program's PackageBroken");

}  // namespace

extern "C" __declspec(dllexport) void __cdecl MakeStorage(HWND, int stringSize, wchar_t* variables,
                                                          stack_t** stackTop,
                                                          extra_parameters* extra) {
  TakeCall(stringSize, variables, stackTop);
  if (extra != nullptr) (void)extra->RegisterPluginCallback(ThisModule(), StayLoaded);
  std::wstring folder;
  try {
    const std::wstring temp = PopArgument();
    const std::wstring fallback = PopArgument();
    const size_t longest = static_cast<size_t>(myatou(PopArgument().c_str()));
    folder = qdbupd::update_archive::MakeStorageFolder(temp, fallback, longest);
  } catch (...) {
    folder.clear();  // no memory: no folder
  }
  pushstring(folder.c_str());
}

extern "C" __declspec(dllexport) void __cdecl Unpack(HWND, int stringSize, wchar_t* variables,
                                                     stack_t** stackTop, extra_parameters*) {
  TakeCall(stringSize, variables, stackTop);
  bool unpacked = false;
  try {
    const std::wstring packed = PopArgument();
    const std::wstring storage = PopArgument();
    unpacked = qdbupd::update_archive::UnpackPackedFiles(packed, storage);
  } catch (...) {
    unpacked = false;  // no memory
  }
  pushstring(unpacked ? L"ok" : L"");
}

extern "C" __declspec(dllexport) void __cdecl ShowBroken(HWND, int stringSize, wchar_t* variables,
                                                         stack_t** stackTop, extra_parameters*) {
  TakeCall(stringSize, variables, stackTop);
  std::string tail;
  try {
    tail = qdbupd::update_archive::ToAnsi(PopArgument());
  } catch (...) {
    tail.clear();
  }
  const int outcome = qdbupd::ReportBrokenUpdate(
      reinterpret_cast<qdbupd::platform::ModuleHandle>(ThisModule()), tail.c_str());
  pushstring(std::to_wstring(outcome).c_str());
}
