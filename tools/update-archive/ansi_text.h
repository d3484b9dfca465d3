// Text in the system's ANSI code page, which qdbupd and the setup library
// use for their command line and every path.

#ifndef QDBUPD_TOOLS_UPDATE_ARCHIVE_ANSI_TEXT_H_
#define QDBUPD_TOOLS_UPDATE_ARCHIVE_ANSI_TEXT_H_

#include <string>

namespace qdbupd::update_archive {

// text in the ANSI code page, as Windows converts a command line or a path
// for a program's ANSI calls (a character the code page lacks becomes its
// nearest or default character).
std::string ToAnsi(const std::wstring& text);

// ANSI text back in UTF-16.
std::wstring FromAnsi(const std::string& text);

}  // namespace qdbupd::update_archive

#endif  // QDBUPD_TOOLS_UPDATE_ARCHIVE_ANSI_TEXT_H_
