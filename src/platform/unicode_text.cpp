#include "platform/unicode_text.h"

#include "platform/little_endian.h"

namespace qdbupd::platform {

namespace {

void AppendUtf16(uint32_t codePoint, std::u16string* text) {
  if (codePoint >= 0x10000) {
    codePoint -= 0x10000;
    text->push_back(static_cast<char16_t>(0xD800 + (codePoint >> 10)));
    text->push_back(static_cast<char16_t>(0xDC00 + (codePoint & 0x3FF)));
  } else {
    text->push_back(static_cast<char16_t>(codePoint));
  }
}

// What DecodeUtf8Character answers for a byte that starts no character.
constexpr uint32_t kNotUtf8 = 0xFFFFFFFF;

// The character of the UTF-8 sequence at the start of bytes (not empty),
// with *length set to its bytes; kNotUtf8 with *length 1 for a byte that
// starts no valid sequence.
uint32_t DecodeUtf8Character(std::string_view bytes, size_t* length) {
  *length = 1;
  const unsigned char lead = static_cast<unsigned char>(bytes[0]);
  uint32_t codePoint = 0;
  size_t extra = 0;
  if (lead < 0x80) {
    return lead;
  } else if ((lead & 0xE0) == 0xC0) {
    codePoint = lead & 0x1Fu;
    extra = 1;
  } else if ((lead & 0xF0) == 0xE0) {
    codePoint = lead & 0x0Fu;
    extra = 2;
  } else if ((lead & 0xF8) == 0xF0) {
    codePoint = lead & 0x07u;
    extra = 3;
  } else {
    return kNotUtf8;
  }
  if (extra >= bytes.size()) return kNotUtf8;
  for (size_t k = 1; k <= extra; ++k) {
    const unsigned char next = static_cast<unsigned char>(bytes[k]);
    if ((next & 0xC0) != 0x80) return kNotUtf8;
    codePoint = codePoint << 6 | (next & 0x3Fu);
  }
  static const uint32_t kSmallest[] = {0, 0x80, 0x800, 0x10000};
  if (codePoint < kSmallest[extra] || codePoint > 0x10FFFF ||
      (codePoint >= 0xD800 && codePoint <= 0xDFFF)) {
    return kNotUtf8;
  }
  *length = extra + 1;
  return codePoint;
}

}  // namespace

std::u16string DecodeUtf8(std::string_view bytes) {
  std::u16string text;
  text.reserve(bytes.size());
  while (!bytes.empty()) {
    size_t length = 1;
    const uint32_t codePoint = DecodeUtf8Character(bytes, &length);
    AppendUtf16(codePoint == kNotUtf8 ? kReplacementCharacter : codePoint, &text);
    bytes.remove_prefix(length);
  }
  return text;
}

bool DecodeUtf8Strictly(std::string_view bytes, std::u16string* text) {
  text->clear();
  while (!bytes.empty()) {
    size_t length = 1;
    const uint32_t codePoint = DecodeUtf8Character(bytes, &length);
    if (codePoint == kNotUtf8) return false;
    AppendUtf16(codePoint, text);
    bytes.remove_prefix(length);
  }
  return true;
}

std::u16string DecodeUtf16(std::string_view bytes, bool bigEndian) {
  std::u16string units;
  units.reserve(bytes.size() / 2);
  for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
    const uint16_t unit = LoadLittleEndian16(&bytes[i]);
    units.push_back(static_cast<char16_t>(bigEndian ? (unit >> 8 | unit << 8) & 0xFFFF : unit));
  }
  return units;
}

ByteOrderMark FindByteOrderMark(std::string_view bytes, size_t* length) {
  if (bytes.substr(0, 3) == "\xEF\xBB\xBF") {
    *length = 3;
    return ByteOrderMark::kUtf8;
  }
  *length = 2;
  if (bytes.substr(0, 2) == "\xFF\xFE") return ByteOrderMark::kUtf16LittleEndian;
  if (bytes.substr(0, 2) == "\xFE\xFF") return ByteOrderMark::kUtf16BigEndian;
  *length = 0;
  return ByteOrderMark::kNone;
}

}  // namespace qdbupd::platform
