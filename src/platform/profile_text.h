// The lines, sections and keys of a profile (".ini") file as
// GetPrivateProfileStringA reads them: the one set of rules by which the
// POSIX layer reads a value and by which a writer finds the value it
// rewrites.  Plain text work, no OS service.
//
// Lines end at any CR or LF.  A line is trimmed of white space; an empty one
// or one starting with ';' says nothing.  "[name]" (up to the last ']')
// starts a section; lines before the first section belong to the section
// with the empty name.  Any other line is a key: the name before the first
// '=' and the value after it, both trimmed; a line without '=' is a key
// without a value (its reader gets the default).  Only the first section of
// a name is searched, and the first key of a name in it wins.  Names are
// compared without regard to the case of ASCII letters.

#ifndef QDBUPD_PLATFORM_PROFILE_TEXT_H_
#define QDBUPD_PLATFORM_PROFILE_TEXT_H_

#include <cstddef>
#include <string_view>

namespace qdbupd::platform {

// Where a reader of section's key stops in a profile text.
struct ProfileSpot {
  enum Kind {
    kValue = 0,              // [begin, end) is the key's trimmed value
    kKeyWithoutValue = 1,    // the key's line has no '='; begin = end: after
                             // the key's trimmed text
    kSectionWithoutKey = 2,  // begin = end: after the first such section's
                             // header line and its line end (lineEnd)
    kNoSection = 3,          // begin = end = the text's size
  };
  Kind kind = kNoSection;
  size_t begin = 0;
  size_t end = 0;
  std::string_view lineEnd;  // kSectionWithoutKey: the header's ("" at the
                             // end of a text without one)
};

ProfileSpot FindProfileValue(std::string_view text, std::string_view section, std::string_view key);

// The line end the text uses first: CR LF, CR or LF; empty for a text
// without one.
std::string_view FirstProfileLineEnd(std::string_view text);

// The profile reader's white space (^Z among it: old editors ended text
// files with it) trimmed from both ends.
std::string_view TrimProfileSpace(std::string_view text);

}  // namespace qdbupd::platform

#endif  // QDBUPD_PLATFORM_PROFILE_TEXT_H_
