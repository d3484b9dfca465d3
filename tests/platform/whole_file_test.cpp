// Whole files behind the seam: a file read whole, and new files that are
// whole on the disk when committed, gone when not, and never written
// through a name that a file already had.

#include "platform/whole_file.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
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

}  // namespace
}  // namespace qdbupd
