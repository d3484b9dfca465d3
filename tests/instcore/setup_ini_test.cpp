#include "setup_ini.h"

#include <gtest/gtest.h>

namespace qdbupd::instcore {
namespace {

TEST(WithPartsValueTest, RewritesOrAddsTheKeyAndKeepsEverythingElse) {
  const struct {
    const char* name;
    const char* before;
    const char* after;
  } kCases[] = {
      {"rewritten in place",
       "[Parts]\r\npart.program=program-456\r\npart.qdb=qdb-1\r\npart.setup=s-1\r\n",
       "[Parts]\r\npart.program=program-456\r\npart.qdb=qdb-2\r\npart.setup=s-1\r\n"},
      {"names without regard to case, white space kept elsewhere",
       "; comment\n[ parts ]\n  PART.QDB = qdb-1\n[Other]\nx=1\n",
       "; comment\n[ parts ]\npart.qdb=qdb-2\n[Other]\nx=1\n"},
      {"only the first of duplicate keys", "[Parts]\npart.qdb=a-1\npart.qdb=b-1\n",
       "[Parts]\npart.qdb=qdb-2\npart.qdb=b-1\n"},
      {"only in the first Parts section", "[Parts]\nx=1\n[Parts]\npart.qdb=a-1\n",
       "[Parts]\npart.qdb=qdb-2\nx=1\n[Parts]\npart.qdb=a-1\n"},
      {"the key of another section is not touched", "[Other]\r\npart.qdb=a-1\r\n[Parts]\r\n",
       "[Other]\r\npart.qdb=a-1\r\n[Parts]\r\npart.qdb=qdb-2\r\n"},
      {"added after the header", "[Parts]\r\npart.setup=s-1\r\n",
       "[Parts]\r\npart.qdb=qdb-2\r\npart.setup=s-1\r\n"},
      {"a header without a line end", "x=1\n[Parts]", "x=1\n[Parts]\npart.qdb=qdb-2\n"},
      {"a last line without a line end", "[Parts]\r\npart.qdb=qdb-1", "[Parts]\r\npart.qdb=qdb-2"},
      {"no section", "[Other]\nx=1", "[Other]\nx=1\n[Parts]\npart.qdb=qdb-2\n"},
      {"empty file", "", "[Parts]\r\npart.qdb=qdb-2\r\n"},
  };
  for (const auto& c : kCases) {
    EXPECT_EQ(WithPartsValue(c.before, "part.qdb", "qdb-2"), c.after) << c.name;
  }
}

}  // namespace
}  // namespace qdbupd::instcore
