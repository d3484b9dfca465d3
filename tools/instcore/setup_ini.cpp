#include "setup_ini.h"

#include <string_view>

#include "install/part_records.h"
#include "platform/profile_text.h"

namespace qdbupd::instcore {

namespace {

// New lines end as the text's first line does; CR LF in a text without one.
std::string LineEndOf(const std::string& text) {
  const std::string_view first = platform::FirstProfileLineEnd(text);
  return first.empty() ? "\r\n" : std::string(first);
}

}  // namespace

std::string WithPartsValue(const std::string& ini, const std::string& key,
                           const std::string& value) {
  // The spot that the profile reader reads the key from, by its own rules.
  const platform::ProfileSpot spot = platform::FindProfileValue(ini, kPartsSection, key);
  const std::string lineEnd = LineEndOf(ini);
  const std::string entry = key + "=" + value;
  std::string result = ini;
  switch (spot.kind) {
    case platform::ProfileSpot::kValue:
      result.replace(spot.begin, spot.end - spot.begin, value);
      break;
    case platform::ProfileSpot::kKeyWithoutValue:
      result.insert(spot.begin, "=" + value);
      break;
    case platform::ProfileSpot::kSectionWithoutKey:
      // The new line goes right after the header, ended as the header is.
      if (spot.lineEnd.empty()) {
        result.insert(spot.begin, lineEnd + entry + lineEnd);
      } else {
        result.insert(spot.begin, entry + std::string(spot.lineEnd));
      }
      break;
    case platform::ProfileSpot::kNoSection:
      if (!result.empty() && result.back() != '\n' && result.back() != '\r') result += lineEnd;
      result += std::string("[") + kPartsSection + "]" + lineEnd + entry + lineEnd;
      break;
  }
  return result;
}

}  // namespace qdbupd::instcore
