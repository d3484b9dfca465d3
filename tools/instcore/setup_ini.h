// Rewriting one value of the installation's setup.ini.

#ifndef QDBUPD_TOOLS_INSTCORE_SETUP_INI_H_
#define QDBUPD_TOOLS_INSTCORE_SETUP_INI_H_

#include <string>

namespace qdbupd::instcore {

// The text of a setup.ini with key of section [Parts] set to value: the
// first such key of the first [Parts] section is rewritten, or the key is
// added right after the section's header, or the section is added at the
// end.  Names are matched without regard to case, as the profile reader
// matches them; every other line stays as it was, line ends included.
std::string WithPartsValue(const std::string& ini, const std::string& key,
                           const std::string& value);

}  // namespace qdbupd::instcore

#endif  // QDBUPD_TOOLS_INSTCORE_SETUP_INI_H_
