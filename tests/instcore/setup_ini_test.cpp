// The reference library's setup.ini rewrite, checked against the profile
// reader of the build: the POSIX layer's natively, the real
// GetPrivateProfileStringA under wine.  An update that the reader does not
// see is a lost write.

#include "setup_ini.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "platform/platform.h"
#include "support/test_files.h"

namespace qdbupd::instcore {
namespace {

constexpr char kNew[] = "qdb-2";

struct Shape {
  const char* name;
  const char* before;
  const char* after;  // the file after part.qdb is set to kNew
};

const Shape kShapes[] = {
    {"rewritten in place",
     "[Parts]\r\npart.program=program-456\r\npart.qdb=qdb-1\r\npart.setup=s-1\r\n",
     "[Parts]\r\npart.program=program-456\r\npart.qdb=qdb-2\r\npart.setup=s-1\r\n"},
    {"LF alone", "[Parts]\npart.qdb=qdb-1\nx=1\n", "[Parts]\npart.qdb=qdb-2\nx=1\n"},
    {"CR alone", "[Parts]\rpart.qdb=qdb-1\rx=1\r", "[Parts]\rpart.qdb=qdb-2\rx=1\r"},
    {"mixed line ends", "[Other]\r\nx=1\n[Parts]\rpart.qdb=qdb-1\r\ny=2",
     "[Other]\r\nx=1\n[Parts]\rpart.qdb=qdb-2\r\ny=2"},
    {"no final line end", "[Parts]\r\npart.qdb=qdb-1", "[Parts]\r\npart.qdb=qdb-2"},
    {"names in other case and blanks kept", "  [ parts ]  \r\n   Part.QDB   =   qdb-1   \r\n",
     "  [ parts ]  \r\n   Part.QDB   =   qdb-2   \r\n"},
    {"a comment and another section", "; comment\n[ parts ]\n  PART.QDB = qdb-1\n[Other]\nx=1\n",
     "; comment\n[ parts ]\n  PART.QDB = qdb-2\n[Other]\nx=1\n"},
    {"quoted value", "[Parts]\npart.qdb=\"qdb-1\"\nx=1\n", "[Parts]\npart.qdb=qdb-2\nx=1\n"},
    {"empty value", "[Parts]\npart.qdb=\nx=1\n", "[Parts]\npart.qdb=qdb-2\nx=1\n"},
    {"key without a value", "[Parts]\npart.qdb\nx=1\n", "[Parts]\npart.qdb=qdb-2\nx=1\n"},
    {"only the first of duplicate keys", "[Parts]\npart.qdb=a-1\npart.qdb=b-1\n",
     "[Parts]\npart.qdb=qdb-2\npart.qdb=b-1\n"},
    {"only the first of duplicate sections", "[Parts]\nx=1\n[Parts]\npart.qdb=a-1\n",
     "[Parts]\npart.qdb=qdb-2\nx=1\n[Parts]\npart.qdb=a-1\n"},
    {"text after the header's bracket", "[Parts] ; the parts\r\npart.qdb=qdb-1\r\n",
     "[Parts] ; the parts\r\npart.qdb=qdb-2\r\n"},
    {"a header with a bracket too many is another section", "[Parts]]\r\npart.qdb=qdb-1\r\n",
     "[Parts]]\r\npart.qdb=qdb-1\r\n[Parts]\r\npart.qdb=qdb-2\r\n"},
    {"the key of another section is not touched", "[Other]\r\npart.qdb=a-1\r\n[Parts]\r\n",
     "[Other]\r\npart.qdb=a-1\r\n[Parts]\r\npart.qdb=qdb-2\r\n"},
    {"key added after the header", "[Parts]\rpart.setup=s-1\r",
     "[Parts]\rpart.qdb=qdb-2\rpart.setup=s-1\r"},
    {"a header without a line end", "x=1\n[Parts]", "x=1\n[Parts]\npart.qdb=qdb-2\n"},
    {"no Parts section", "[Other]\nx=1", "[Other]\nx=1\n[Parts]\npart.qdb=qdb-2\n"},
    {"empty file", "", "[Parts]\r\npart.qdb=qdb-2\r\n"},
};

void PrintTo(const Shape& shape, std::ostream* out) { *out << shape.name; }

class SetupIniTest : public ::testing::TestWithParam<Shape> {
 protected:
  // What the build's profile reader reads for key of section; "-" when it
  // finds nothing.
  std::string Read(const char* section, const char* key) {
    char buffer[64];
    platform::ReadProfileString(section, key, "-", buffer, sizeof buffer, path_.c_str());
    return buffer;
  }

  test_support::TempDir dir_;
  const std::string path_ = dir_.File("setup.ini");
};

TEST_P(SetupIniTest, TheReaderReadsTheNewValueAndNothingElseChanges) {
  const Shape& shape = GetParam();
  test_support::WriteFile(path_, shape.before);
  const std::string others[][2] = {{"Parts", "x"},
                                   {"Parts", "part.setup"},
                                   {"Parts", "part.program"},
                                   {"Other", "x"},
                                   {"Other", "part.qdb"}};
  std::string before[5];
  for (int i = 0; i < 5; ++i) before[i] = Read(others[i][0].c_str(), others[i][1].c_str());

  const std::string after = WithPartsValue(shape.before, "part.qdb", kNew);
  EXPECT_EQ(after, shape.after);
  test_support::WriteFile(path_, after);
  EXPECT_EQ(Read("Parts", "part.qdb"), kNew);
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(Read(others[i][0].c_str(), others[i][1].c_str()), before[i])
        << others[i][0] << "/" << others[i][1];
  }
  // Written again with the same value, nothing moves.
  EXPECT_EQ(WithPartsValue(after, "part.qdb", kNew), after);
}

INSTANTIATE_TEST_SUITE_P(Shapes, SetupIniTest, ::testing::ValuesIn(kShapes),
                         [](const ::testing::TestParamInfo<Shape>& param) {
                           return test_support::TestNameOf(param.param.name);
                         });

}  // namespace
}  // namespace qdbupd::instcore
