// The byte streams: MemoryStream over a buffer, FileStream over the C
// runtime's descriptors (the real CRT under wine) and the integer helpers.

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>

#include "streams/file_stream.h"
#include "streams/memory_stream.h"
#include "support/test_files.h"

namespace qdbupd {
namespace {

TEST(MemoryStreamTest, ReadsAreCutAtTheEndAndFailPastIt) {
  unsigned char data[10] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
  MemoryStream stream;
  ASSERT_TRUE(stream.Open(data, sizeof data));
  EXPECT_EQ(stream.Seek(8, kSeekFromStart), 8u);
  unsigned char out[4] = {};
  uint32_t transferred = 99;
  EXPECT_TRUE(stream.Read(out, 4, &transferred));
  EXPECT_EQ(transferred, 2u);
  EXPECT_EQ(out[0], 8);
  EXPECT_EQ(out[1], 9);
  EXPECT_EQ(stream.position, 10u);
  transferred = 99;
  EXPECT_FALSE(stream.Read(out, 1, &transferred));
  EXPECT_EQ(transferred, 99u);  // not written on failure
  EXPECT_FALSE(stream.Read(out, 0, nullptr));

  // A read of 0 bytes before the end succeeds.
  stream.Seek(3, kSeekFromStart);
  EXPECT_TRUE(stream.Read(out, 0, &transferred));
  EXPECT_EQ(transferred, 0u);
}

TEST(MemoryStreamTest, BlocksAreViewsAndNeverPassTheEnd) {
  unsigned char data[10] = {};
  MemoryStream stream;
  ASSERT_TRUE(stream.Open(data, sizeof data));
  stream.Seek(8, kSeekFromStart);
  EXPECT_EQ(stream.ReadBlock(3), nullptr);
  EXPECT_EQ(stream.position, 8u);
  EXPECT_EQ(stream.ReadBlock(2), data + 8);
  EXPECT_EQ(stream.position, 10u);
  // A count that would wrap the position around is refused too.
  stream.Seek(4, kSeekFromStart);
  EXPECT_EQ(stream.ReadBlock(0xFFFFFFFFu), nullptr);
  EXPECT_EQ(stream.position, 4u);
  stream.Seek(11, kSeekFromStart);
  EXPECT_EQ(stream.ReadBlock(0), nullptr);
}

TEST(MemoryStreamTest, WritesStayInsideTheBuffer) {
  unsigned char data[4] = {};
  MemoryStream stream;
  ASSERT_TRUE(stream.Open(data, sizeof data));
  stream.Seek(2, kSeekFromStart);
  uint32_t transferred = 0;
  EXPECT_TRUE(stream.Write("abc", 3, &transferred));
  EXPECT_EQ(transferred, 2u);
  EXPECT_EQ(std::memcmp(data, "\0\0ab", 4), 0);
  EXPECT_FALSE(stream.Write("x", 1, nullptr));
}

TEST(MemoryStreamTest, OpenAndCloseRules) {
  unsigned char data[6] = {};
  MemoryStream stream;
  EXPECT_FALSE(stream.Open(nullptr, 6));
  ASSERT_TRUE(stream.Open(data, sizeof data));
  EXPECT_FALSE(stream.Open(data, sizeof data));
  stream.Seek(2, kSeekFromStart);
  stream.Close();
  EXPECT_EQ(stream.Size(), 6u);
  EXPECT_EQ(stream.position, 2u);
  unsigned char out[1];
  EXPECT_FALSE(stream.Read(out, 1, nullptr));
  EXPECT_EQ(stream.ReadBlock(1), nullptr);
  ASSERT_TRUE(stream.Open(data, 3));  // may be opened again
  EXPECT_EQ(stream.position, 0u);
  EXPECT_EQ(stream.Size(), 3u);
}

TEST(MemoryStreamTest, SeekOrigins) {
  unsigned char data[10] = {};
  MemoryStream stream;
  ASSERT_TRUE(stream.Open(data, sizeof data));
  EXPECT_EQ(stream.Seek(4, kSeekFromStart), 4u);
  EXPECT_EQ(stream.Seek(-1, kSeekFromCurrent), 3u);
  EXPECT_EQ(stream.Seek(-2, kSeekFromEnd), 8u);
  EXPECT_EQ(stream.Seek(5, 3), 8u);                 // an unknown origin changes nothing
  EXPECT_EQ(stream.Seek(20, kSeekFromStart), 20u);  // no clamping
}

TEST(ByteStreamTest, IntegersAreLittleEndianAndMissingBytesReadAsZero) {
  unsigned char data[] = {0x34, 0x12, 0x01, 0x02, 0x03, 0x04, 0xFF,
                          0xFF, 0xFF, 0x7F, 0xFF, 0xFF, 0xAB};
  MemoryStream stream;
  ASSERT_TRUE(stream.Open(data, sizeof data));
  EXPECT_EQ(stream.ReadU16(), 0x1234u);
  EXPECT_EQ(stream.ReadU32(), 0x04030201u);
  EXPECT_EQ(stream.ReadU32(), 0x7FFFFFFFu);
  EXPECT_EQ(stream.ReadU16(), 0xFFFFu);  // no sign extension
  EXPECT_EQ(stream.ReadU32(), 0xABu);    // one byte left
  EXPECT_EQ(stream.ReadU8(), 0u);
}

class FileStreamTest : public ::testing::Test {
 protected:
  // A file of 100 bytes 0, 1, ..., 99.
  std::string HundredBytes() {
    std::string bytes;
    for (int i = 0; i < 100; ++i) bytes += static_cast<char>(i);
    const std::string path = dir_.File("data.bin");
    test_support::WriteFile(path, bytes);
    return path;
  }
  test_support::TempDir dir_;
};

TEST_F(FileStreamTest, OpenSetsSizeAndRefusesMissingFilesAndSecondOpens) {
  FileStream stream;
  EXPECT_FALSE(stream.Open(dir_.File("missing.qdu")));
  EXPECT_EQ(stream.lastError, 2u);
  EXPECT_FALSE(stream.isOpen);
  ASSERT_TRUE(stream.Open(HundredBytes()));
  EXPECT_EQ(stream.Size(), 100u);
  EXPECT_EQ(stream.position, 0u);
  EXPECT_FALSE(stream.Open(HundredBytes()));
  EXPECT_EQ(stream.lastError, 6u);
  EXPECT_TRUE(stream.isOpen);
}

TEST_F(FileStreamTest, ShortReadFailsAndKeepsThePosition) {
  FileStream stream;
  ASSERT_TRUE(stream.Open(HundredBytes()));
  EXPECT_EQ(stream.Seek(60, kSeekFromStart), 60u);
  unsigned char out[100] = {};
  uint32_t transferred = 0;
  EXPECT_FALSE(stream.Read(out, 100, &transferred));
  EXPECT_EQ(transferred, 40u);
  EXPECT_EQ(out[0], 60);
  EXPECT_EQ(out[39], 99);
  EXPECT_EQ(stream.position, 60u);

  stream.Seek(10, kSeekFromStart);
  EXPECT_TRUE(stream.Read(out, 5, &transferred));
  EXPECT_EQ(transferred, 5u);
  EXPECT_EQ(stream.position, 15u);
  EXPECT_EQ(stream.ReadU32(), 0x1211100Fu);
}

// One Read larger than the 4 MiB pieces that go to the descriptor.
TEST_F(FileStreamTest, ReadAcrossThePieceSize) {
  const uint32_t kSize = 4u * 1024 * 1024 + 10;
  std::string bytes(kSize, '\0');
  for (uint32_t i = 0; i < kSize; ++i) bytes[i] = static_cast<char>(i % 251);
  const std::string path = dir_.File("big.bin");
  test_support::WriteFile(path, bytes);
  FileStream stream;
  ASSERT_TRUE(stream.Open(path));
  std::unique_ptr<unsigned char[]> out(new unsigned char[kSize + 1]);
  uint32_t transferred = 0;
  ASSERT_TRUE(stream.Read(out.get(), kSize, &transferred));
  EXPECT_EQ(transferred, kSize);
  EXPECT_EQ(stream.position, kSize);
  EXPECT_EQ(std::memcmp(out.get(), bytes.data(), kSize), 0);
  stream.Seek(0, kSeekFromStart);
  EXPECT_FALSE(stream.Read(out.get(), kSize + 1, &transferred));
  EXPECT_EQ(transferred, kSize);
}

TEST_F(FileStreamTest, BlockPastTheEndIsZeroFilled) {
  FileStream stream;
  ASSERT_TRUE(stream.Open(HundredBytes()));
  stream.Seek(60, kSeekFromStart);
  const unsigned char* block = stream.ReadBlock(100);
  ASSERT_NE(block, nullptr);
  EXPECT_EQ(block[0], 60);
  EXPECT_EQ(block[39], 99);
  for (int i = 40; i < 100; ++i) EXPECT_EQ(block[i], 0) << i;
  stream.ReleaseBlock(block);
}

TEST_F(FileStreamTest, WriteFailsOnTheReadOnlyFile) {
  FileStream stream;
  ASSERT_TRUE(stream.Open(HundredBytes()));
  uint32_t transferred = 99;
  EXPECT_FALSE(stream.Write("x", 1, &transferred));
  EXPECT_EQ(transferred, 0u);
  EXPECT_EQ(stream.lastError, 6u);
  EXPECT_EQ(test_support::ReadFile(dir_.File("data.bin")).size(), 100u);
}

TEST_F(FileStreamTest, ClosedStreamsRefuseWorkAndCanOpenAgain) {
  FileStream never;
  never.Close();  // no descriptor call
  EXPECT_FALSE(never.isOpen);
  EXPECT_EQ(never.descriptor, -1);
  unsigned char out[1];
  EXPECT_FALSE(never.Read(out, 1, nullptr));
  EXPECT_EQ(never.lastError, 6u);

  FileStream stream;
  ASSERT_TRUE(stream.Open(HundredBytes()));
  stream.Seek(7, kSeekFromStart);
  stream.Close();
  EXPECT_EQ(stream.descriptor, -1);
  EXPECT_EQ(stream.position, 7u);
  EXPECT_EQ(stream.Size(), 100u);
  EXPECT_FALSE(stream.Read(out, 1, nullptr));
  ASSERT_TRUE(stream.Open(HundredBytes()));
  EXPECT_EQ(stream.position, 0u);
}

TEST_F(FileStreamTest, DeleteOnCloseRemovesTheNamedFile) {
  const std::string victim = dir_.File("victim.tmp");
  test_support::WriteFile(victim, "x");
  FileStream stream;
  ASSERT_TRUE(stream.Open(HundredBytes()));
  stream.deleteOnClose = true;
  stream.deletePath.reset(new char[victim.size() + 1]);
  std::memcpy(stream.deletePath.get(), victim.c_str(), victim.size() + 1);
  stream.Close();
  EXPECT_FALSE(std::filesystem::exists(victim));
  EXPECT_EQ(stream.deletePath, nullptr);
  EXPECT_TRUE(stream.deleteOnClose);
}

}  // namespace
}  // namespace qdbupd
