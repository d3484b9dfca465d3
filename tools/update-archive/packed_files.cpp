#include "packed_files.h"

#include <windows.h>
#include <zstd.h>

#include <memory>
#include <vector>

#include "win32_files.h"

namespace qdbupd::update_archive {

namespace {

// Reads and writes in pieces of this size: the memory a decode takes stays
// the same whatever the size of the file (besides zstd's window).
constexpr DWORD kPieceBytes = 1 << 20;

struct DecoderFreer {
  void operator()(ZSTD_DCtx* decoder) const { ZSTD_freeDCtx(decoder); }
};

bool WriteAll(HANDLE file, const char* data, size_t size) {
  while (size > 0) {
    DWORD written = 0;
    if (!WriteFile(file, data, static_cast<DWORD>(size), &written, nullptr) || written == 0) {
      return false;
    }
    data += written;
    size -= written;
  }
  return true;
}

// Decodes the zstd data in from into a new file to.
bool DecodeFile(const std::wstring& from, const std::wstring& to) {
  const UniqueHandle in(
      CreateFileW(from.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                  FILE_FLAG_SEQUENTIAL_SCAN | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
  BY_HANDLE_FILE_INFORMATION information{};
  if (!in.valid() || !GetFileInformationByHandle(in.get(), &information) ||
      (information.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
    return false;
  }
  const UniqueHandle out(CreateFileW(to.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                     FILE_ATTRIBUTE_NORMAL, nullptr));
  const std::unique_ptr<ZSTD_DCtx, DecoderFreer> decoder(ZSTD_createDCtx());
  if (!out.valid() || !decoder) return false;
  std::vector<char> input(kPieceBytes);
  std::vector<char> output(kPieceBytes);
  // Zero once a frame has ended; an input that stops inside a frame is cut.
  size_t frameLeft = 0;
  bool any = false;
  for (;;) {
    DWORD read = 0;
    if (!ReadFile(in.get(), input.data(), kPieceBytes, &read, nullptr)) return false;
    if (read == 0) break;
    any = true;
    ZSTD_inBuffer pending{input.data(), read, 0};
    while (pending.pos < pending.size) {
      ZSTD_outBuffer decoded{output.data(), output.size(), 0};
      frameLeft = ZSTD_decompressStream(decoder.get(), &decoded, &pending);
      if (ZSTD_isError(frameLeft) || !WriteAll(out.get(), output.data(), decoded.pos)) {
        return false;
      }
    }
  }
  // The last frame may still hold decoded bytes that did not fit the output.
  while (any && frameLeft != 0) {
    ZSTD_inBuffer none{nullptr, 0, 0};
    ZSTD_outBuffer decoded{output.data(), output.size(), 0};
    frameLeft = ZSTD_decompressStream(decoder.get(), &decoded, &none);
    if (ZSTD_isError(frameLeft) || decoded.pos == 0 ||
        !WriteAll(out.get(), output.data(), decoded.pos)) {
      return false;
    }
  }
  return any;
}

// Decodes what lies below packed\relative into target\relative, folder by
// folder.  Removing what was decoded is a courtesy: the folder goes with the
// storage folder anyway, and a scanner holding a file open may keep its
// name a while.
bool UnpackFolder(const std::wstring& packed, const std::wstring& target,
                  const std::wstring& relative) {
  const std::wstring from = relative.empty() ? packed : packed + L"\\" + relative;
  return VisitFolder(from, [&](const WIN32_FIND_DATAW& found) {
    const std::wstring name = found.cFileName;
    const std::wstring path = relative.empty() ? name : relative + L"\\" + name;
    const std::wstring source = packed + L"\\" + path;
    if ((found.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) return false;
    if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
      const std::wstring folder = target + L"\\" + path;
      if (!CreateDirectoryW(folder.c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS) {
        return false;
      }
      if (!UnpackFolder(packed, target, path)) return false;
      RemoveDirectoryW(source.c_str());
    } else {
      if (!DecodeFile(source, target + L"\\" + path)) return false;
      DeleteFileW(source.c_str());
    }
    return true;
  });
}

}  // namespace

bool UnpackPackedFiles(const std::wstring& packed, const std::wstring& target) {
  if (packed.empty() || target.empty()) return false;
  const DWORD attributes = GetFileAttributesW(packed.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return GetLastError() == ERROR_FILE_NOT_FOUND;
  if ((attributes & FILE_ATTRIBUTE_DIRECTORY) == 0 ||
      (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
    return false;
  }
  if (!UnpackFolder(packed, target, L"")) return false;
  RemoveDirectoryW(packed.c_str());
  return true;
}

}  // namespace qdbupd::update_archive
