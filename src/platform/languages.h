// The Windows language identifiers that qdbupd knows, with the names that
// give them: the language of a POSIX locale name ("cs_CZ.UTF-8") and the
// codes of the command line's "/lang".  One table for the POSIX layer's
// user language and the run's language choice.

#ifndef QDBUPD_PLATFORM_LANGUAGES_H_
#define QDBUPD_PLATFORM_LANGUAGES_H_

#include <cstdint>

namespace qdbupd::platform {

constexpr uint16_t kLanguageIdCzech = 0x0405;       // 1029
constexpr uint16_t kLanguageIdGerman = 0x0407;      // 1031
constexpr uint16_t kLanguageIdEnglishUs = 0x0409;   // 1033
constexpr uint16_t kLanguageIdFrench = 0x040C;      // 1036
constexpr uint16_t kLanguageIdItalian = 0x0410;     // 1040
constexpr uint16_t kLanguageIdDutch = 0x0413;       // 1043
constexpr uint16_t kLanguageIdPolish = 0x0415;      // 1045
constexpr uint16_t kLanguageIdSlovak = 0x041B;      // 1051
constexpr uint16_t kLanguageIdPortuguese = 0x0816;  // 2070
constexpr uint16_t kLanguageIdSpanish = 0x0C0A;     // 3082

// The primary language of an identifier: its low 10 bits.
constexpr uint16_t PrimaryLanguage(uint16_t id) { return id & 0x3FF; }

struct KnownLanguage {
  uint16_t id;
  const char* locale;  // a locale name's first two letters, or null
  const char* code;    // a "/lang" code, compared with letter case
};

inline constexpr KnownLanguage kKnownLanguages[] = {
    {kLanguageIdCzech, "cs", "cze"},     {kLanguageIdEnglishUs, nullptr, "eng"},
    {kLanguageIdSpanish, "es", "esp"},   {kLanguageIdItalian, "it", "ita"},
    {kLanguageIdSlovak, "sk", "sk"},     {kLanguageIdGerman, "de", "ger"},
    {kLanguageIdGerman, nullptr, "deu"}, {kLanguageIdFrench, "fr", "fre"},
    {kLanguageIdDutch, "nl", "dut"},     {kLanguageIdPortuguese, nullptr, "por"},
    {kLanguageIdPolish, "pl", "pol"},
};

}  // namespace qdbupd::platform

#endif  // QDBUPD_PLATFORM_LANGUAGES_H_
