// The payload files that scripts/make-update packed with zstd (where that
// makes them worthwhile smaller: signature text, the program).  NSIS
// unpacks them as they are into a folder of their own in the storage
// folder (kPackedFolder), with their paths; the plug-in then decodes each
// into its place in the storage folder.  NSIS itself compresses nothing of
// the payload: its decoders run at a fraction of zstd's speed.

#ifndef QDBUPD_TOOLS_UPDATE_ARCHIVE_PACKED_FILES_H_
#define QDBUPD_TOOLS_UPDATE_ARCHIVE_PACKED_FILES_H_

#include <string>

namespace qdbupd::update_archive {

// Decodes each file below packed, one or more zstd frames, into the same
// relative path below target (a file that must not exist yet), and deletes
// each packed file once it is decoded, so that the disk holds no more than
// one file twice, and at last packed itself: where a scanner keeps a packed
// file open, it stays, for the archive to remove with the storage folder.  Nothing to do when
// packed does not exist.  False when a file cannot be read or written (no room), is not whole zstd
// data, fails its checksum, or names a link, or when a path is empty: what was written stays, for
// the archive to remove with the storage folder.
bool UnpackPackedFiles(const std::wstring& packed, const std::wstring& target);

}  // namespace qdbupd::update_archive

#endif  // QDBUPD_TOOLS_UPDATE_ARCHIVE_PACKED_FILES_H_
