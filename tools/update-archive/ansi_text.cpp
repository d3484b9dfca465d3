/*
 * Converts between UTF-16 and the system ANSI code page with two Win32 calls each: the first, with
 * no buffer, measures the result, and the second fills a string of exactly that size. The explicit
 * length keeps any terminating NUL out of the count.
 */
#include "ansi_text.h"

#include <windows.h>

namespace qdbupd::update_archive {

std::string ToAnsi(const std::wstring& text) {
  const int count = static_cast<int>(text.size());
  const int bytes =
      WideCharToMultiByte(CP_ACP, 0, text.data(), count, nullptr, 0, nullptr, nullptr);
  // A failed or empty measure gives an empty string, and the second conversion is skipped.
  std::string ansi(bytes > 0 ? static_cast<size_t>(bytes) : 0, '\0');
  if (bytes > 0) {
    WideCharToMultiByte(CP_ACP, 0, text.data(), count, ansi.data(), bytes, nullptr, nullptr);
  }
  return ansi;
}

std::wstring FromAnsi(const std::string& text) {
  const int count = static_cast<int>(text.size());
  const int units = MultiByteToWideChar(CP_ACP, 0, text.data(), count, nullptr, 0);
  std::wstring wide(units > 0 ? static_cast<size_t>(units) : 0, L'\0');
  if (units > 0) MultiByteToWideChar(CP_ACP, 0, text.data(), count, wide.data(), units);
  return wide;
}

}  // namespace qdbupd::update_archive
