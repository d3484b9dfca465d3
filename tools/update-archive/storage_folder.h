// The folder that an update archive unpacks into: new for each run, open to
// no other user, and named so that the next run of any update archive can
// tell it and remove it when the run that made it was killed.
//
// Beside each folder, kStoragePrefix and eight hexadecimal digits, lies its
// lock, the folder's name and kLockSuffix (archive_names.h): a file that the run holds open,
// unshared, until it ends, and that the system deletes when it closes (also when the run is
// killed).  A folder whose lock is gone, or can be deleted, belongs to no
// live run.  The lock is made before the folder, so a live run's folder
// always has its lock.
//
// NSIS unpacks the archive's plug-in, kPluginFile, into a folder of its
// own beside it (ns, a letter, hexadecimal digits, .tmp), which a killed
// run leaves behind as well.  A live run keeps the plug-in loaded, so its
// file cannot be deleted; such a folder whose plug-in can be deleted is
// removed too.
//
// The removal runs elevated in folders that programs of lesser rights can
// write to: it never follows a link (a junction or a symbolic link) and
// holds each folder open while it empties it, so that none can be swapped
// for a link meanwhile.

#ifndef QDBUPD_TOOLS_UPDATE_ARCHIVE_STORAGE_FOLDER_H_
#define QDBUPD_TOOLS_UPDATE_ARCHIVE_STORAGE_FOLDER_H_

#include <cstddef>
#include <string>

#include "archive_names.h"

namespace qdbupd::update_archive {

// Removes below base every storage folder whose run has ended, every lock
// that no run holds, and every NSIS plug-in folder of an ended run.  The
// folders of live runs stay.
void RemoveAbandonedFolders(const std::wstring& base);

// True when folder converts to the ANSI code page and back unchanged, and
// folder + "\" + a relative path of longestRelative bytes is an ANSI path
// of at most kPathLimit bytes.
bool FitsAnsiPaths(const std::wstring& folder, size_t longestRelative);

// A new storage folder for files whose longest relative path has
// longestRelative bytes: below temp, or below fallback when temp has no
// room for one that fits.  Abandoned folders below both are removed first.
// The folder's lock stays held until the process ends.  Empty when no
// folder could be made.
std::wstring MakeStorageFolder(const std::wstring& temp, const std::wstring& fallback,
                               size_t longestRelative);

}  // namespace qdbupd::update_archive

#endif  // QDBUPD_TOOLS_UPDATE_ARCHIVE_STORAGE_FOLDER_H_
