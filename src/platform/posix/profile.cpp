// GetPrivateProfileStringA of the POSIX layer.  The file is read whole on
// every call; its text is taken in the ANSI code page, unless it starts with
// a byte order mark (UTF-16LE, UTF-16BE or UTF-8), when it is converted to
// the ANSI code page first, as Windows reads such a file.  Its lines,
// sections and keys are found by the rules of platform/profile_text.h.

#include <cstring>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "platform/ascii.h"
#include "platform/platform.h"
#include "platform/posix.h"
#include "platform/posix/code_page.h"
#include "platform/profile_text.h"
#include "platform/unicode_text.h"
#include "platform/whole_file.h"

namespace qdbupd::platform {

namespace {

// The file's text in the ANSI code page.
std::string AnsiText(std::string bytes) {
  const std::string_view view(bytes);
  size_t markLength = 0;
  switch (FindByteOrderMark(view, &markLength)) {
    case ByteOrderMark::kUtf16LittleEndian:
      return ConvertToAnsi(DecodeUtf16(view.substr(markLength), false));
    case ByteOrderMark::kUtf16BigEndian:
      return ConvertToAnsi(DecodeUtf16(view.substr(markLength), true));
    case ByteOrderMark::kUtf8:
      // In a UTF-8 code page the bytes are the text already.
      if (AnsiCodePage() != kCodePageUtf8)
        return ConvertToAnsi(DecodeUtf8(view.substr(markLength)));
      bytes.erase(0, markLength);
      return bytes;
    default:
      return bytes;
  }
}

uint32_t CopyOut(std::string_view value, bool stripQuotes, char* buffer, uint32_t size) {
  value = value.substr(0, value.find('\0'));
  if (stripQuotes && value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
      value.back() == value.front()) {
    value = value.substr(1, value.size() - 2);
  }
  const size_t length = value.size() < size - 1 ? value.size() : size - 1;
  std::memcpy(buffer, value.data(), length);
  buffer[length] = '\0';
  return static_cast<uint32_t>(length);
}

}  // namespace

uint32_t ReadProfileString(const char* section, const char* key, const char* defaultValue,
                           char* buffer, uint32_t size, const char* fileName) {
  if (buffer == nullptr || size == 0) return 0;
  // Trailing blanks of the default are dropped, as Windows documents.
  std::string_view fallback = defaultValue != nullptr ? defaultValue : "";
  while (!fallback.empty() && fallback.back() == ' ') fallback.remove_suffix(1);
  try {
    std::string bytes;
    if (fileName == nullptr || ReadFileToString(ToPosixPath(fileName), &bytes) != kErrorSuccess) {
      return CopyOut(fallback, false, buffer, size);
    }
    const std::string text = AnsiText(std::move(bytes));
    std::optional<std::string_view> value;
    if (section != nullptr && key != nullptr && !TrimProfileSpace(key).empty()) {
      const ProfileSpot spot =
          FindProfileValue(text, TrimProfileSpace(section), TrimProfileSpace(key));
      if (spot.kind == ProfileSpot::kValue) {
        value = std::string_view(text).substr(spot.begin, spot.end - spot.begin);
      }
    }
    // Windows takes the quotes off a default as well, once the file is read.
    return CopyOut(value ? *value : fallback, true, buffer, size);
  } catch (const std::bad_alloc&) {
    return CopyOut(fallback, false, buffer, size);
  }
}

}  // namespace qdbupd::platform
