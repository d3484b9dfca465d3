// Whole files behind the seam: a file read whole, and new files that are
// whole on the disk when committed, gone when not, and never written
// through a name that a file already had.

#include "platform/whole_file.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <iterator>
#include <string>

#include "platform/platform.h"
#include "support/test_files.h"

namespace qdbupd {
namespace {

namespace fs = std::filesystem;

TEST(WholeFileTest, AFileIsReadWholeOrNotAtAll) {
  test_support::TempDir dir;
  const std::string content(100000, 'x');
  test_support::WriteFile(dir.File("file"), content);
  std::string bytes = "left";
  EXPECT_EQ(platform::ReadFileToString(dir.File("file"), &bytes), platform::kErrorSuccess);
  EXPECT_TRUE(bytes == content);
  EXPECT_EQ(platform::ReadFileToString(dir.File("missing"), &bytes), platform::kErrorFileNotFound);
  EXPECT_EQ(bytes, "");
  fs::create_directory(dir.File("folder"));
  EXPECT_NE(platform::ReadFileToString(dir.File("folder"), &bytes), platform::kErrorSuccess);
}

TEST(WholeFileTest, ACommittedFileStaysAndAnAbandonedOneGoes) {
  test_support::TempDir dir;
  uint32_t error = 0;
  {
    platform::DurableFile file;
    ASSERT_TRUE(file.Create(dir.File("kept"), &error));
    ASSERT_TRUE(file.Append("new ", 4, &error));
    ASSERT_TRUE(file.Append("content", 7, &error));
    ASSERT_TRUE(file.Commit(&error));
  }
  EXPECT_EQ(test_support::ReadFile(dir.File("kept")), "new content");
  {
    platform::DurableFile file;
    ASSERT_TRUE(file.Create(dir.File("abandoned"), &error));
    ASSERT_TRUE(file.Append("half", 4, &error));
  }
  EXPECT_FALSE(fs::exists(dir.File("abandoned")));
}

// A backup left by an update cut off is a second name (a hard link) of the
// live file: writing the new file there must not empty the live one.
TEST(WholeFileTest, ANameLeftOverIsReplacedNotWrittenThrough) {
  test_support::TempDir dir;
  test_support::WriteFile(dir.File("main.qdb"), "live database");
  fs::create_hard_link(dir.File("main.qdb"), dir.File("main.qdb.instcore-old"));
  EXPECT_EQ(platform::WriteStringToFileSync(dir.File("main.qdb.instcore-old"), "copy"),
            platform::kErrorSuccess);
  EXPECT_EQ(test_support::ReadFile(dir.File("main.qdb")), "live database");
  EXPECT_EQ(test_support::ReadFile(dir.File("main.qdb.instcore-old")), "copy");
}

TEST(WholeFileTest, AMoveReplacesOnlyWhenAsked) {
  test_support::TempDir dir;
  test_support::WriteFile(dir.File("new"), "new");
  test_support::WriteFile(dir.File("old"), "old");
  EXPECT_NE(platform::MoveFileDurably(dir.File("new"), dir.File("old"), false),
            platform::kErrorSuccess);
  EXPECT_EQ(test_support::ReadFile(dir.File("old")), "old");
  EXPECT_EQ(platform::MoveFileDurably(dir.File("new"), dir.File("old")), platform::kErrorSuccess);
  EXPECT_EQ(test_support::ReadFile(dir.File("old")), "new");
  EXPECT_FALSE(fs::exists(dir.File("new")));
}

// A copy is whole on the disk or not there; a replace leaves the old file
// or the whole new one, and nothing beside it either way.
TEST(WholeFileTest, CopiesAndReplacesAreWholeOrNothing) {
  test_support::TempDir dir;
  const std::string big(300000, 'b');
  test_support::WriteFile(dir.File("source"), big);
  bool fromFailed = true;
  EXPECT_EQ(platform::CopyFileDurably(dir.File("source"), dir.File("copy"), &fromFailed),
            platform::kErrorSuccess);
  EXPECT_FALSE(fromFailed);
  EXPECT_TRUE(test_support::ReadFile(dir.File("copy")) == big);
  EXPECT_EQ(platform::CopyFileDurably(dir.File("missing"), dir.File("none"), &fromFailed),
            platform::kErrorFileNotFound);
  EXPECT_TRUE(fromFailed);
  EXPECT_FALSE(fs::exists(dir.File("none")));

  const auto writeBytes = [](const std::string& bytes) {
    return [bytes](platform::DurableFile* file, uint32_t* error) {
      return file->Append(bytes.data(), bytes.size(), error);
    };
  };
  // Nothing but the source, the copy and the target, each time.
  const auto entries = [&] {
    return std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator());
  };
  test_support::WriteFile(dir.File("target"), "old");
  EXPECT_EQ(platform::ReplaceFileDurably(dir.File("target"), writeBytes("new")),
            platform::kErrorSuccess);
  EXPECT_EQ(test_support::ReadFile(dir.File("target")), "new");
  EXPECT_NE(platform::ReplaceFileDurably(dir.File("target"), writeBytes("other"), false),
            platform::kErrorSuccess);
  EXPECT_EQ(test_support::ReadFile(dir.File("target")), "new");
  EXPECT_EQ(entries(), 3);
  // A writer that fails half-way: its own error, the target as it was.
  EXPECT_EQ(platform::ReplaceFileDurably(dir.File("target"),
                                         [](platform::DurableFile* file, uint32_t* error) {
                                           return file->Append("half", 4, error) &&
                                                  file->AppendFile("no such file", error);
                                         }),
            platform::kErrorFileNotFound);
  EXPECT_EQ(test_support::ReadFile(dir.File("target")), "new");
  EXPECT_EQ(entries(), 3);
}

}  // namespace
}  // namespace qdbupd
