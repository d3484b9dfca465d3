/*
 * Walks one level of a folder with FindFirstFileW and FindNextFileW, skipping "." and "..".
 * SearchCloser closes the search handle on every return.
 */
#include "win32_files.h"

#include <memory>

namespace qdbupd::update_archive {

namespace {

struct SearchCloser {
  void operator()(HANDLE search) const { FindClose(search); }
};

}  // namespace

bool VisitFolder(const std::wstring& folder,
                 const std::function<bool(const WIN32_FIND_DATAW& entry)>& visit) {
  WIN32_FIND_DATAW found;
  HANDLE first = FindFirstFileW((folder + L"\\*").c_str(), &found);
  if (first == INVALID_HANDLE_VALUE) return false;
  const std::unique_ptr<void, SearchCloser> search(first);
  do {
    const std::wstring name = found.cFileName;
    if (name == L"." || name == L"..") continue;
    if (!visit(found)) return false;
  } while (FindNextFileW(search.get(), &found));
  // If FindNextFileW fails for any reason other than running out of entries, the walk ended early,
  // so it reports false.
  return GetLastError() == ERROR_NO_MORE_FILES;
}

}  // namespace qdbupd::update_archive
