// Rewriting one value of the installation's setup.ini.

#ifndef QDBUPD_TOOLS_INSTCORE_SETUP_INI_H_
#define QDBUPD_TOOLS_INSTCORE_SETUP_INI_H_

#include <string>

namespace qdbupd::instcore {

// The text of a setup.ini whose key of section [Parts] reads value, found
// by the profile reader's own rules (platform/profile_text.h): the value
// that a reader reads is replaced, a key without one gets it, a missing key
// is added right after the section's header, a missing section at the end.
// Every other byte stays as it was, line ends included.
std::string WithPartsValue(const std::string& ini, const std::string& key,
                           const std::string& value);

}  // namespace qdbupd::instcore

#endif  // QDBUPD_TOOLS_INSTCORE_SETUP_INI_H_
