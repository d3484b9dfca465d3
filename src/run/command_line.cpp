#include "run/command_line.h"

#include <string_view>

#include "platform/ascii.h"
#include "platform/languages.h"
#include "platform/platform.h"

namespace qdbupd {

namespace {

bool IsTokenByte(unsigned char c) { return c >= 0x21 && c <= 0x7E; }

// Option names are compared as "/name", whatever the first byte was.
bool IsOption(const std::string& token, const char* name) {
  return EqualsIgnoringAsciiCase(std::string_view(token).substr(1), name + 1);
}

// A hexadecimal number as the Windows C library's strtoul reads it, whose
// unsigned long has 32 bits: leading white space, a sign, a 0x prefix, then
// digits up to the first other byte.  Past 32 bits the number stays
// 0xFFFFFFFF; a minus sign negates the 32-bit value (so an overflowing
// negative number gives 1).  The native C library's 64-bit long would read
// other numbers.
uint32_t HexNumber32(const char* text) {
  const char* p = text;
  while (*p == ' ' || (*p >= '\t' && *p <= '\r')) ++p;
  const bool negative = *p == '-';
  if (*p == '+' || *p == '-') ++p;
  if (p[0] == '0' && (p[1] == 'x' || p[1] == 'X')) p += 2;
  uint32_t value = 0;
  bool overflow = false;
  for (int digit; (digit = HexDigitValue(*p)) >= 0; ++p) {
    if (value > 0x0FFFFFFFu) overflow = true;
    value = value << 4 | static_cast<uint32_t>(digit);
  }
  if (overflow) value = 0xFFFFFFFFu;
  return negative ? 0u - value : value;
}

}  // namespace

uint16_t MessageLanguageFor(uint16_t language) {
  return (language == kLanguageCzech || language == platform::kLanguageIdSlovak) ? kLanguageCzech
                                                                                 : kLanguageEnglish;
}

uint16_t DefaultMessageLanguage() {
  // The user's primary language, by the languages that a locale names.
  const uint16_t primary = platform::PrimaryLanguage(platform::UserDefaultLanguage());
  uint16_t language = kLanguageEnglish;
  for (const platform::KnownLanguage& entry : platform::kKnownLanguages) {
    if (entry.locale != nullptr && platform::PrimaryLanguage(entry.id) == primary) {
      language = entry.id;
    }
  }
  return MessageLanguageFor(language);
}

uint16_t LanguageFromCode(const std::string& code) {
  for (const platform::KnownLanguage& entry : platform::kKnownLanguages) {
    if (code == entry.code) return entry.id;
  }
  return static_cast<uint16_t>(HexNumber32(code.c_str()) & 0xFFFF);
}

std::vector<std::string> SplitCommandLine(const std::string& commandTail) {
  enum class State { kBetween, kPlain, kQuoted };
  std::vector<std::string> tokens;
  std::string token;
  State state = State::kBetween;
  for (char c : commandTail) {
    const unsigned char byte = static_cast<unsigned char>(c);
    switch (state) {
      case State::kBetween:
        if (c == '"') {
          token.clear();
          state = State::kQuoted;
        } else if (IsTokenByte(byte)) {
          token.assign(1, c);
          state = State::kPlain;
        }
        break;
      case State::kPlain:
        if (IsTokenByte(byte)) {
          token += c;
        } else {
          tokens.push_back(token);
          state = State::kBetween;
        }
        break;
      case State::kQuoted:
        if (c == '"') {
          tokens.push_back(token);
          token.clear();
          state = State::kBetween;
        } else {
          token += c;
        }
        break;
    }
  }
  if (state != State::kBetween) tokens.push_back(token);
  return tokens;
}

void ParseCommandLine(const std::string& commandTail, RunOptions* options) {
  const std::vector<std::string> tokens = SplitCommandLine(commandTail);
  for (size_t i = 0; i < tokens.size(); ++i) {
    const std::string& token = tokens[i];
    if (token.empty() || (token[0] != '/' && token[0] != '-')) continue;
    if (IsOption(token, "/silent")) {
      options->silent = true;
      continue;
    }
    const bool storage = IsOption(token, "/sfxstorage");
    const bool oem = IsOption(token, "/oem");
    const bool lang = IsOption(token, "/lang");
    if (!(storage || oem || lang) || i + 1 >= tokens.size()) continue;
    const std::string& value = tokens[++i];
    if (storage) options->storageFolder = value;
    if (oem) options->oemName = value;
    if (lang) options->messageLanguage = MessageLanguageFor(LanguageFromCode(value));
  }
}

}  // namespace qdbupd
