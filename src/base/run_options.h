// The settings of one run taken from the command line.

#ifndef QDBUPD_BASE_RUN_OPTIONS_H_
#define QDBUPD_BASE_RUN_OPTIONS_H_

#include <cstdint>
#include <string>

#include "platform/languages.h"

namespace qdbupd {

// The two languages of the messages.
constexpr uint16_t kLanguageCzech = platform::kLanguageIdCzech;
constexpr uint16_t kLanguageEnglish = platform::kLanguageIdEnglishUs;

struct RunOptions {
  bool silent = false;
  std::string storageFolder;
  std::string oemName;                          // OEM mode when not empty
  uint16_t messageLanguage = kLanguageEnglish;  // always Czech or English

  bool IsOem() const { return !oemName.empty(); }
};

}  // namespace qdbupd

#endif  // QDBUPD_BASE_RUN_OPTIONS_H_
