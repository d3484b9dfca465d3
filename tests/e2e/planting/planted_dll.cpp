// A DLL planted beside the update archive under the name of a system DLL
// that installers are known to load (copied as version.dll, uxtheme.dll,
// ...).  When a process loads it, it leaves a marker named after itself in
// the folder that QDBUPD_PLANTED_MARKERS names, and does nothing else.

#include <windows.h>

#include <string>

extern "C" BOOL WINAPI DllMain(HINSTANCE self, DWORD reason, LPVOID) {
  if (reason != DLL_PROCESS_ATTACH) return TRUE;
  wchar_t name[MAX_PATH];
  wchar_t markers[MAX_PATH];
  const DWORD length = GetModuleFileNameW(self, name, MAX_PATH);
  const DWORD folder = GetEnvironmentVariableW(L"QDBUPD_PLANTED_MARKERS", markers, MAX_PATH);
  if (length == 0 || length >= MAX_PATH || folder == 0 || folder >= MAX_PATH) return TRUE;
  std::wstring path(name, length);
  const std::wstring marker =
      std::wstring(markers, folder) + L"\\" + path.substr(path.find_last_of(L'\\') + 1);
  HANDLE file = CreateFileW(marker.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  if (file != INVALID_HANDLE_VALUE) CloseHandle(file);
  return TRUE;
}
