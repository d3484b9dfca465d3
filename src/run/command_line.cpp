#include "run/command_line.h"

#include <string_view>

#include "platform/ascii.h"
#include "platform/hex_number.h"
#include "platform/languages.h"
#include "platform/platform.h"

namespace qdbupd {

namespace {

bool IsTokenByte(unsigned char c) { return c >= 0x21 && c <= 0x7E; }

// Option names are compared as "/name", whatever the first byte was.
bool IsOption(const std::string& token, const char* name) {
  return EqualsIgnoringAsciiCase(std::string_view(token).substr(1), name + 1);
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
  return static_cast<uint16_t>(HexToUnsigned32(code) & 0xFFFF);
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
