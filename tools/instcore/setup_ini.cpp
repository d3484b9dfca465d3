#include "setup_ini.h"

#include <cstddef>
#include <string_view>
#include <vector>

#include "platform/ascii.h"

namespace qdbupd::instcore {

namespace {

constexpr char kPartsSection[] = "Parts";

std::string_view Trimmed(std::string_view text) {
  const char* const kSpace = " \t\r\n";
  const size_t first = text.find_first_not_of(kSpace);
  if (first == std::string_view::npos) return {};
  const size_t last = text.find_last_not_of(kSpace);
  return text.substr(first, last - first + 1);
}

// The section a header line opens, or false for another line.
bool SectionOf(std::string_view line, std::string_view* section) {
  const std::string_view text = Trimmed(line);
  if (text.empty() || text.front() != '[') return false;
  const size_t close = text.find(']');
  if (close == std::string_view::npos) return false;
  *section = Trimmed(text.substr(1, close - 1));
  return true;
}

// The line's key when it is a "key=value" line.
bool KeyOf(std::string_view line, std::string_view* key) {
  const size_t equals = line.find('=');
  if (equals == std::string_view::npos) return false;
  *key = Trimmed(line.substr(0, equals));
  return true;
}

}  // namespace

std::string WithPartsValue(const std::string& ini, const std::string& key,
                           const std::string& value) {
  // The lines with their own line ends; the last may have none.
  std::vector<std::string> lines;
  for (size_t start = 0; start < ini.size();) {
    size_t end = ini.find('\n', start);
    end = end == std::string::npos ? ini.size() : end + 1;
    lines.emplace_back(ini, start, end - start);
    start = end;
  }
  const std::string lineEnd =
      ini.find('\n') != std::string::npos && ini.find("\r\n") == std::string::npos ? "\n" : "\r\n";
  const std::string entry = key + "=" + value;

  size_t header = 0;
  std::string_view section;
  while (header < lines.size() &&
         !(SectionOf(lines[header], &section) && EqualsIgnoringAsciiCase(section, kPartsSection))) {
    ++header;
  }
  if (header == lines.size()) {
    if (!lines.empty() && lines.back().back() != '\n') lines.back() += lineEnd;
    lines.push_back(std::string("[") + kPartsSection + "]" + lineEnd);
    lines.push_back(entry + lineEnd);
  } else {
    size_t at = header + 1;
    std::string_view name;
    while (at < lines.size() && !SectionOf(lines[at], &section) &&
           !(KeyOf(lines[at], &name) && EqualsIgnoringAsciiCase(name, key))) {
      ++at;
    }
    if (at < lines.size() && !SectionOf(lines[at], &section)) {
      // Rewritten in place, with the line end it had.
      const std::string& old = lines[at];
      const size_t body = old.find_last_not_of("\r\n");
      lines[at] = entry + (body == std::string::npos ? old : old.substr(body + 1));
    } else {
      if (lines[header].back() != '\n') lines[header] += lineEnd;
      lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(header) + 1, entry + lineEnd);
    }
  }
  std::string result;
  for (const std::string& line : lines) result += line;
  return result;
}

}  // namespace qdbupd::instcore
