// The reference library's new files: whole on the disk when committed, gone
// when not, and never written through a name that a file already had.

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>

#include "instcore_os.h"
#include "support/test_files.h"

namespace qdbupd {
namespace {

namespace fs = std::filesystem;

TEST(DurableFileTest, ACommittedFileStaysAndAnAbandonedOneGoes) {
  test_support::TempDir dir;
  uint32_t error = 0;
  {
    instcore::DurableFile file;
    ASSERT_TRUE(file.Create(dir.File("kept"), &error));
    ASSERT_TRUE(file.Append("new ", 4, &error));
    ASSERT_TRUE(file.Append("content", 7, &error));
    ASSERT_TRUE(file.Commit(&error));
  }
  EXPECT_EQ(test_support::ReadFile(dir.File("kept")), "new content");
  {
    instcore::DurableFile file;
    ASSERT_TRUE(file.Create(dir.File("abandoned"), &error));
    ASSERT_TRUE(file.Append("half", 4, &error));
  }
  EXPECT_FALSE(fs::exists(dir.File("abandoned")));
}

// A backup left by an update cut off is a second name (a hard link) of the
// live file: writing the new file there must not empty the live one.
TEST(DurableFileTest, ANameLeftOverIsReplacedNotWrittenThrough) {
  test_support::TempDir dir;
  test_support::WriteFile(dir.File("main.qdb"), "live database");
  fs::create_hard_link(dir.File("main.qdb"), dir.File("main.qdb.instcore-old"));
  uint32_t error = 0;
  instcore::DurableFile file;
  ASSERT_TRUE(file.Create(dir.File("main.qdb.instcore-old"), &error));
  ASSERT_TRUE(file.Append("copy", 4, &error));
  ASSERT_TRUE(file.Commit(&error));
  EXPECT_EQ(test_support::ReadFile(dir.File("main.qdb")), "live database");
  EXPECT_EQ(test_support::ReadFile(dir.File("main.qdb.instcore-old")), "copy");
}

}  // namespace
}  // namespace qdbupd
