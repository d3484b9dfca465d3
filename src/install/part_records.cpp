/*
 * Reads and names the per-part version records. ReadInstalledParts builds each "part." key of
 * setup.ini and reads its value into one heap buffer. Slot then picks the record for that kind,
 * and ParseInstalled splits the value into a name and a hex version. PartKindFromName and
 * PartKindName map between kind numbers and type names. FormatQdbVersion renders a version for
 * display.
 */
#include "install/part_records.h"

#include <cstdint>
#include <cstdio>

#include "base/allocation.h"
#include "base/join_path.h"
#include "platform/ascii.h"
#include "platform/hex_number.h"
#include "platform/platform.h"

namespace qdbupd {

namespace {

constexpr uint32_t kValueCapacity = 32768;
constexpr size_t kKeyCapacity = 256;

}  // namespace

void PartRecord::ParseInstalled(const std::string& text) {
  // Step by characters so that the second byte of a double-byte character
  // is never taken for the dash.
  const uint32_t length = static_cast<uint32_t>(text.size());
  uint32_t i = 0;
  while (i < length && text[i] != '-') {
    // A final character that claims more bytes than remain pushes i past length; the check below
    // then treats the text as having no dash.
    i += static_cast<uint32_t>(platform::AnsiCharLength(text.c_str() + i, length - i));
  }
  if (i >= length) {
    // installedName is left untouched here.
    installedVersion = kNoVersion;
    return;
  }
  installedName = text.substr(0, i);
  // Example: "main-0102" gives name "main", and the text after the dash goes to HexToInt32Clamped.
  installedVersion = HexToInt32Clamped(text.c_str() + i + 1);
}

PartRecord* PartTable::Slot(PartKind kind) {
  switch (kind) {
    case kPartQdb:
      return &qdb;
    case kPartSetup:
      return &setup;
    default:
      return nullptr;
  }
}

PartKind PartKindFromName(const std::string& name) {
  static const PartKind kOrder[] = {kPartSetup, kPartProgram, kPartNews, kPartQdb};
  for (PartKind kind : kOrder) {
    if (EqualsIgnoringAsciiCase(name, PartKindName(kind))) return kind;
  }
  return kPartNone;
}

const char* PartKindName(PartKind kind) {
  static const char* const kNames[] = {"program", "qdb", "news", "setup"};
  // Guards the array index, so kPartNone (-1) or any out-of-range value yields null.
  if (kind < 0 || kind >= kPartKindCount) return nullptr;
  return kNames[kind];
}

void ReadInstalledParts(const std::string& setupFolder, PartTable* table) {
  const std::string file = JoinPath(setupFolder, kSetupIniFile);
  // The 32768-byte value buffer is taken from the heap once and reused for every key.
  HeapBlock block = AllocateBlock(kValueCapacity);
  if (!block) return;  // nothing read: the records keep their defaults
  char* const value = reinterpret_cast<char*>(block.get());
  for (PartKind kind = 0; kind < kPartKindCount; ++kind) {
    char key[kKeyCapacity];
    std::snprintf(key, sizeof key, "%s%s", kPartKeyPrefix, PartKindName(kind));
    // Cleared before each read so that a read which writes nothing never leaves the previous key's
    // text in place.
    value[0] = '\0';
    platform::ReadProfileString(kPartsSection, key, "", value, kValueCapacity, file.c_str());
    // program and news are read like the others but have no record.
    if (PartRecord* record = table->Slot(kind)) record->ParseInstalled(value);
  }
}

std::string FormatQdbVersion(int32_t version) {
  // Made unsigned so that the shifts do not sign-extend: -1 becomes 0xFFFFFFFF, and the 16-byte
  // buffer holds the six digits, the dash, two digits and the NUL.
  const uint32_t v = static_cast<uint32_t>(version);
  char text[16];
  std::snprintf(text, sizeof text, "%06X-%02X", (v >> 8) & 0xFFFFFFu, v & 0xFFu);
  return text;
}

}  // namespace qdbupd
