#include "platform/profile_text.h"

#include "platform/ascii.h"

namespace qdbupd::platform {

namespace {

bool IsProfileSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r' || c == '\x1A';
}

// The line end that begins at text[at]: CR LF, CR, LF, or none at the end.
std::string_view LineEndAt(std::string_view text, size_t at) {
  if (at >= text.size()) return {};
  if (text[at] == '\r' && at + 1 < text.size() && text[at + 1] == '\n') {
    return text.substr(at, 2);
  }
  return text.substr(at, 1);
}

ProfileSpot Spot(ProfileSpot::Kind kind, size_t begin, size_t end, std::string_view lineEnd = {}) {
  ProfileSpot spot;
  spot.kind = kind;
  spot.begin = begin;
  spot.end = end;
  spot.lineEnd = lineEnd;
  return spot;
}

}  // namespace

std::string_view FirstProfileLineEnd(std::string_view text) {
  return LineEndAt(text, text.find_first_of("\r\n"));
}

std::string_view TrimProfileSpace(std::string_view text) {
  while (!text.empty() && IsProfileSpace(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsProfileSpace(text.back())) text.remove_suffix(1);
  return text;
}

ProfileSpot FindProfileValue(std::string_view text, std::string_view section,
                             std::string_view key) {
  // The position in text of a part of it.
  const auto at = [&](std::string_view part) {
    return static_cast<size_t>(part.data() - text.data());
  };
  bool inSection = section.empty();  // the unnamed section comes first
  ProfileSpot header = Spot(ProfileSpot::kSectionWithoutKey, 0, 0);
  size_t pos = 0;
  while (pos < text.size()) {
    size_t end = text.find_first_of("\r\n", pos);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view line = TrimProfileSpace(text.substr(pos, end - pos));
    const std::string_view lineEnd = LineEndAt(text, end);
    pos = end + 1;
    if (line.empty() || line.front() == ';') continue;
    const size_t close = line.rfind(']');
    if (line.front() == '[' && close != std::string_view::npos) {
      if (inSection) return header;  // the first such section is over
      inSection = EqualsIgnoringAsciiCase(TrimProfileSpace(line.substr(1, close - 1)), section);
      const size_t after = end + lineEnd.size();
      header = Spot(ProfileSpot::kSectionWithoutKey, after, after, lineEnd);
      continue;
    }
    if (!inSection) continue;
    const size_t equals = line.find('=');
    if (!EqualsIgnoringAsciiCase(TrimProfileSpace(line.substr(0, equals)), key)) continue;
    if (equals == std::string_view::npos) {
      const size_t keyEnd = at(line) + line.size();
      return Spot(ProfileSpot::kKeyWithoutValue, keyEnd, keyEnd);
    }
    const std::string_view value = TrimProfileSpace(line.substr(equals + 1));
    // An empty value sits right after the '='.
    const size_t begin = value.empty() ? at(line) + equals + 1 : at(value);
    return Spot(ProfileSpot::kValue, begin, begin + value.size());
  }
  if (inSection && !section.empty()) return header;
  return Spot(ProfileSpot::kNoSection, text.size(), text.size());
}

}  // namespace qdbupd::platform
