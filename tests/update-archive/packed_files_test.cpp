// The files that make-update packed with zstd, decoded into the storage
// folder under the real Win32 calls.

#include "packed_files.h"

#include <gtest/gtest.h>
#include <zstd.h>

#include <cstdint>
#include <filesystem>
#include <string>

#include "archive_names.h"
#include "support/test_files.h"

namespace qdbupd {
namespace {

namespace fs = std::filesystem;

// The storage folder's names, as the archive's parts share them.
const std::string kPacked = fs::path(update_archive::kPackedFolder).string();
const std::string kProgram = fs::path(update_archive::kProgramFile).string();

// data as one zstd frame with its checksum, as the zstd tool writes it.
std::string Packed(const std::string& data) {
  std::string frame(ZSTD_compressBound(data.size()), '\0');
  ZSTD_CCtx* context = ZSTD_createCCtx();
  ZSTD_CCtx_setParameter(context, ZSTD_c_checksumFlag, 1);
  const size_t size = ZSTD_compress2(context, frame.data(), frame.size(), data.data(), data.size());
  ZSTD_freeCCtx(context);
  EXPECT_FALSE(ZSTD_isError(size));
  frame.resize(size);
  return frame;
}

// Signature lines with hexadecimal patterns, as random as real ones: their
// zstd data is more than one piece of reading (1 MiB), the text more than
// one of writing.
std::string SignatureText() {
  std::string text;
  uint32_t state = 20261213;
  while (text.size() < (3u << 20)) {
    text += "Win.Trojan.Agent-" + std::to_string(text.size()) + "-0:0:*:";
    for (int i = 0; i < 48; ++i) {
      state = state * 1664525u + 1013904223u;
      text += "0123456789abcdef"[state >> 28];
    }
    text += "\r\n";
  }
  return text;
}

bool Unpack(const test_support::TempDir& storage) {
  return update_archive::UnpackPackedFiles(fs::path(storage.File(kPacked)).wstring(),
                                           fs::path(storage.path()).wstring());
}

TEST(PackedFilesTest, DecodesEachFileIntoItsPlaceAndRemovesThePackedFolder) {
  test_support::TempDir storage;
  const std::string text = SignatureText();
  const std::string packedText = Packed(text);
  ASSERT_GT(packedText.size(), 1u << 20);
  test_support::WriteFile(storage.File(kPacked + "/qdb/signatures.qdb"), packedText);
  test_support::WriteFile(storage.File(kPacked + "/qdb/daily/extra.qdb"), Packed("extra lines\n"));
  // Two frames one after the other read as their contents one after the other.
  test_support::WriteFile(storage.File(kPacked + "/" + kProgram), Packed("MZ head") + Packed("er"));
  test_support::WriteFile(storage.File("qdb/packed.qdb"), "stored as it is");

  ASSERT_TRUE(Unpack(storage));
  EXPECT_EQ(test_support::ReadFile(storage.File("qdb/signatures.qdb")), text);
  EXPECT_EQ(test_support::ReadFile(storage.File("qdb/daily/extra.qdb")), "extra lines\n");
  EXPECT_EQ(test_support::ReadFile(storage.File(kProgram)), "MZ header");
  EXPECT_EQ(test_support::ReadFile(storage.File("qdb/packed.qdb")), "stored as it is");
  EXPECT_FALSE(fs::exists(storage.File(kPacked)));
}

TEST(PackedFilesTest, NothingPackedIsNothingToDo) {
  test_support::TempDir storage;
  test_support::WriteFile(storage.File("qdb/main.qdb"), "stored");
  EXPECT_TRUE(Unpack(storage));
  EXPECT_EQ(test_support::ReadFile(storage.File("qdb/main.qdb")), "stored");
}

TEST(PackedFilesTest, RefusesDataThatIsNotWholeAndSound) {
  const std::string frame = Packed(SignatureText());
  std::string flipped = frame;
  flipped[flipped.size() / 2] ^= 0x40;
  std::string badChecksum = frame;
  badChecksum.back() ^= 0x01;
  struct Case {
    const char* what;
    std::string packed;
  } const cases[] = {
      {"a cut frame", frame.substr(0, frame.size() - 100)},
      {"a frame without its last byte", frame.substr(0, frame.size() - 1)},
      {"a changed byte", flipped},
      {"a wrong checksum", badChecksum},
      {"no zstd data", "plain text"},
      {"an empty file", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    test_support::TempDir storage;
    test_support::WriteFile(storage.File(kPacked + "/qdb/signatures.qdb"), c.packed);
    EXPECT_FALSE(Unpack(storage));
  }
}

TEST(PackedFilesTest, NeverWritesOverAFileThatIsThere) {
  test_support::TempDir storage;
  test_support::WriteFile(storage.File(kPacked + "/" + kProgram), Packed("packed program"));
  test_support::WriteFile(storage.File(kProgram), "stored program");
  EXPECT_FALSE(Unpack(storage));
  EXPECT_EQ(test_support::ReadFile(storage.File(kProgram)), "stored program");
}

}  // namespace
}  // namespace qdbupd
