// Loads DLLs by name, as a program started from a download folder does:
//
//   dll_probe [--hardened] [--box] NAME...
//
// With --hardened it first restricts the search to the system folder
// (SetDefaultDllDirectories), as a careful installer does before it loads
// anything; with --box it then shows a message box titled "dll_probe", as
// the archive shows one when it cannot run the program, before it loads
// the names.  Its static
// imports are those of the NSIS stub the update archive is made of, and its
// manifest asks for Common Controls 6 as the archive's does, so what wine
// loads from the probe's folder with --hardened is what wine's own loader
// takes from a program's folder whatever the program does (its DLLs'
// imports, and their delayed imports, which it resolves without the
// program's search restriction).

#include <windows.h>
// After windows.h:
#include <commctrl.h>
#include <objbase.h>
#include <shellapi.h>

#include <cwchar>

int wmain(int argc, wchar_t** argv) {
  int first = 1;
  if (first < argc && std::wcscmp(argv[first], L"--hardened") == 0) {
    if (!SetDefaultDllDirectories(LOAD_LIBRARY_SEARCH_SYSTEM32)) return 2;
    ++first;
  }
  const bool box = first < argc && std::wcscmp(argv[first], L"--box") == 0;
  if (box) ++first;
  // The box first: a name already loaded would hide where the box's DLLs
  // come from.
  if (box) MessageBoxW(nullptr, L"loading", L"dll_probe", MB_OK | MB_ICONERROR);
  for (int i = first; i < argc; ++i) LoadLibraryW(argv[i]);
  // The stub's other imports, referenced but not called.
  if (argc < 0) {
    InitCommonControls();
    CoUninitialize();
    SHFreeNameMappings(nullptr);
    GetStockObject(0);
    RegCloseKey(nullptr);
    MessageBeep(0);
  }
  return 0;
}
