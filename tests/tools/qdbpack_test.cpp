// qdbpack as a release engineer runs it: packages it builds read back in
// the program's reader, show explains damage, bad usage changes no file.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "package/product_package.h"
#include "package_writer.h"
#include "support/test_files.h"
#include "support/test_services.h"

namespace qdbupd {
namespace {

class QdbpackTest : public ::testing::Test {
 protected:
  // Runs qdbpack with arguments; returns the exit code, with what it wrote
  // in out_ and err_.
  int Run(const std::string& arguments) {
    const std::string outFile = dir_.File("out.txt");
    const std::string errFile = dir_.File("err.txt");
    const int code =
        test_services::RunProcess(std::string(QDBPACK_PATH) + " " + arguments, outFile, errFile);
    out_ = test_support::ReadFile(outFile);
    err_ = test_support::ReadFile(errFile);
    return code;
  }
  int Files() const {
    int count = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir_.path())) {
      if (entry.path().filename() != "out.txt" && entry.path().filename() != "err.txt") {
        ++count;
      }
    }
    return count;
  }
  test_support::TempDir dir_;
  std::string out_;
  std::string err_;
};

TEST_F(QdbpackTest, BuiltPackageReadsBackInTheProgramsReader) {
  const std::string file = dir_.File("prod-ed_alpha.qdu");
  ASSERT_EQ(Run("build -o " + file +
                " --part qdb:qdb:12AB35-01 --part SETUP:setup:0x456 --part news:n:7"
                " --refuse 1100 --refuse 0x44d"),
            0)
      << err_;
  PartTable parts;
  parts.installedSetupVersion = 1101;
  bool refused = false;
  ASSERT_EQ(ReadProductPackage(file, &parts, &refused), 0u);
  EXPECT_EQ(parts.qdb.offeredVersion, 0x12AB3501);
  EXPECT_EQ(parts.qdb.offeredName, "qdb");
  EXPECT_EQ(parts.setup.offeredVersion, 1110);
  EXPECT_TRUE(refused);

  EXPECT_EQ(Run("show " + file), 0) << err_;
  for (const char* line :
       {"U 145 (unpacked size)", "  0          FORB 8\n", "    24         TYPE 3\n",
        "qdb: name \"qdb\", version 12AB35-01", "SETUP: name \"setup\", version 1110",
        "news: name \"n\", version 0x00000007 (not updated: ignored)",
        "refused setup builds: 1100, 1101\n", "qdbupd reads this package whole\n"}) {
    EXPECT_NE(out_.find(line), std::string::npos) << line << "\n" << out_;
  }

  // The same package in fields for scripts: every record, nothing else.
  EXPECT_EQ(Run("show --format tsv " + file), 0) << err_;
  EXPECT_EQ(out_.find(file), std::string::npos) << out_;
  for (const char* record :
       {"header\t", "chunk\t0\t0\tFORB\t8\n", "chunk\t1\t24\tTYPE\t3\n",
        "part\tqdb\tqdb\t12AB35-01\toffered\n", "part\tSETUP\tsetup\t1110\toffered\n",
        "part\tnews\tn\t0x00000007\tignored\n", "refused\t1100\nrefused\t1101\n",
        "verdict\tread\t\n"}) {
    EXPECT_NE(out_.find(record), std::string::npos) << record << "\n" << out_;
  }
  EXPECT_EQ(out_.substr(out_.rfind('\n', out_.size() - 2) + 1), "verdict\tread\t\n") << out_;
}

TEST_F(QdbpackTest, ShowInFieldsGivesTheRefusalLast) {
  const std::string file = dir_.File("short.qdu");
  test_support::WriteFile(file, "KZV");
  EXPECT_EQ(Run("show --format tsv " + file), 1);
  EXPECT_EQ(out_, "verdict\trefused\tthe file is shorter than its 24-byte header\n");
  EXPECT_EQ(Run("show --format tsv " + dir_.File("missing.qdu")), 1);
  EXPECT_EQ(out_, "verdict\trefused\tthe file cannot be opened (error 2)\n");
}

// The version format and the editions have their home in the program's
// code; scripts ask qdbpack.
TEST_F(QdbpackTest, VersionsAndEditionsForScripts) {
  for (const char* version : {"12AB35-01", "0x12AB3501", "313210113"}) {
    EXPECT_EQ(Run(std::string("version ") + version), 0) << err_;
    EXPECT_EQ(out_, "12AB35-01\t0x12AB3501\t18.171.53.1\n") << version;
  }
  EXPECT_EQ(Run("version 12AB35-1"), 2);
  EXPECT_EQ(Run("editions"), 0);
  EXPECT_EQ(out_,
            "ed_alpha\tprod-ed_alpha.qdu\ned_beta\tprod-ed_beta.qdu\noem\tprod-ed_oem.qdu\n"
            "ed_gamma\tprod-ed_gamma.qdu\n");
}

TEST_F(QdbpackTest, ShowSaysWhereAndWhyTheReaderRefuses) {
  std::string valid;
  ASSERT_TRUE(qdbpack::PackPackage(
      qdbpack::PackageChunks({{"qdb", "qdb", 5}, {"setup", "setup", 1110}}, {}), &valid));
  std::string badVers;
  ASSERT_TRUE(qdbpack::PackPackage(
      qdbpack::Chunk("PART", qdbpack::Chunk("TYPE", "qdb") + qdbpack::Chunk("NAME", "q") +
                                 qdbpack::Chunk("VERS", "12")),
      &badVers));
  std::string tail;
  ASSERT_TRUE(qdbpack::PackPackage(qdbpack::PartChunk({"qdb", "qdb", 5}) + "FOR", &tail));
  std::string adler = valid;
  adler.back() ^= 1;
  std::string smallU = valid;
  smallU.replace(16, 4, qdbpack::U32(10));
  // P shorter than the stream: zlib runs out of input before its end.
  std::string smallP = valid;
  smallP.replace(20, 4, qdbpack::U32(static_cast<uint32_t>(valid.size() - 24 - 10)));
  const struct {
    const char* name;
    std::string bytes;
    const char* why;
  } kCases[] = {
      {"magic", "x" + valid.substr(1), "offset 0: the magic is not \"KZVsetupFPkgFile\""},
      {"short", valid.substr(0, 20), "shorter than its 24-byte header"},
      {"adler", adler, "offset 24: the zlib stream does not unpack: incorrect data check"},
      {"cut", valid.substr(0, valid.size() - 4), "the file ends 4 bytes before the end of P"},
      {"u", smallU, "unpacks to more than U bytes"},
      {"p", smallP, "offset 24: the zlib stream does not unpack: the stream is cut short"},
      {"vers", badVers, "offset 28: VERS of 2 bytes, not 4"},
      {"tail", tail, "offset 42: 3 bytes at the end, too few for a chunk"},
  };
  for (const auto& c : kCases) {
    const std::string file = dir_.File(std::string(c.name) + ".qdu");
    test_support::WriteFile(file, c.bytes);
    EXPECT_EQ(Run("show " + file), 1) << c.name;
    EXPECT_NE(out_.find(c.why), std::string::npos) << c.name << "\n" << out_;
  }
  EXPECT_EQ(Run("show " + dir_.File("missing.qdu")), 1);
  EXPECT_NE(out_.find("cannot be opened (error 2)"), std::string::npos) << out_;
}

#if !defined(__SANITIZE_ADDRESS__)  // its shadow memory wants the address space
// A package that asks for more unpacked memory than there is: refused, and
// show says why, where and how much (the address space kept small, so that
// the allocation fails here as it does on a machine without the memory).
TEST_F(QdbpackTest, ShowSaysWhenTheUnpackedDataCannotHaveItsMemory) {
  std::string file;
  ASSERT_TRUE(qdbpack::PackPackage(
      qdbpack::PackageChunks({{"qdb", "qdb", 5}, {"setup", "setup", 1110}}, {}), &file));
  file.replace(16, 4, qdbpack::U32(0xFFFFFF00u));
  test_support::WriteFile(dir_.File("huge.qdu"), file);
  const int code = test_services::RunProcess(
      "ulimit -v 262144 && " + std::string(QDBPACK_PATH) + " show " + dir_.File("huge.qdu"),
      dir_.File("out.txt"), dir_.File("err.txt"));
  EXPECT_EQ(code, 1);
  EXPECT_NE(test_support::ReadFile(dir_.File("out.txt"))
                .find("offset 16: no memory for the 4294967040 bytes of U"),
            std::string::npos)
      << test_support::ReadFile(dir_.File("out.txt"));
}
#endif

TEST_F(QdbpackTest, BadUsageExitsTwoAndChangesNoFile) {
  const std::string file = dir_.File("kept.qdu");
  test_support::WriteFile(file, "old");
  const char* const kArguments[] = {
      "",
      "frobnicate",
      "build",
      "build --part qdb:qdb:1",
      "build -o FILE --part qdb:qdb",
      "build -o FILE --part qdb:qdb:1",
      "build -o FILE --part setup:s:1",
      "build -o FILE --part qdb:qdb:1 --part setup:s:1 --part QDB:q:2",
      "build -o FILE --part qdb::1",
      "build -o FILE --part database:x:1",
      "build -o FILE --part qdb:qdb:12AB35-0G",
      "build -o FILE --part setup:s:12AB35-01",
      "build -o FILE --part qdb:qdb:4294967296",
      "build -o FILE --part qdb:qdb:0x123456789",
      "build -o FILE --part qdb:qdb:-1",
      "build -o FILE --refuse x",
      "build -o FILE --refuse",
      "build -o FILE --bogus",
      "show",
      "show FILE FILE",
      "show --bogus",
      "show --format xml FILE",
      "show --format",
      "version",
      "version 1 2",
      "editions x",
  };
  for (std::string arguments : kArguments) {
    for (size_t at; (at = arguments.find("FILE")) != std::string::npos;) {
      arguments.replace(at, 4, file);
    }
    EXPECT_EQ(Run(arguments), 2) << arguments;
    EXPECT_NE(err_.find("usage: qdbpack"), std::string::npos) << arguments;
    EXPECT_EQ(test_support::ReadFile(file), "old") << arguments;
    EXPECT_EQ(Files(), 1) << arguments;
  }
}

TEST_F(QdbpackTest, UnwritableOutputFailsAndLeavesNothing) {
  EXPECT_EQ(Run("build -o " + dir_.File("no/such/folder/p.qdu") +
                " --part qdb:qdb:1 --part setup:setup:1110"),
            1);
  EXPECT_NE(err_.find("cannot write"), std::string::npos) << err_;
  EXPECT_EQ(Files(), 0);
}

TEST_F(QdbpackTest, BuildReplacesAnExistingFileWhole) {
  const std::string file = dir_.File("p.qdu");
  test_support::WriteFile(file, "old content");
  ASSERT_EQ(Run("build -o " + file + " --part qdb:qdb:2 --part setup:setup:1110"), 0) << err_;
  PartTable parts;
  bool refused = false;
  EXPECT_EQ(ReadProductPackage(file, &parts, &refused), 0u);
  EXPECT_EQ(parts.qdb.offeredVersion, 2);
  EXPECT_EQ(Files(), 1);  // no temporary file left beside it
}

TEST_F(QdbpackTest, ShowNotesAPackageThatOffersNoVersions) {
  std::string file;
  ASSERT_TRUE(qdbpack::PackPackage(qdbpack::RefusedChunk({1000}), &file));
  test_support::WriteFile(dir_.File("empty.qdu"), file);
  EXPECT_EQ(Run("show " + dir_.File("empty.qdu")), 0);
  EXPECT_NE(out_.find("offers no qdb version"), std::string::npos) << out_;
  EXPECT_NE(out_.find("offers no setup build"), std::string::npos) << out_;
}

TEST_F(QdbpackTest, HelpForEachCommand) {
  EXPECT_EQ(Run("--help"), 0);
  EXPECT_NE(out_.find("usage: qdbpack build"), std::string::npos);
  EXPECT_EQ(Run("build --help"), 0);
  EXPECT_NE(out_.find("12AB35-01"), std::string::npos);
  EXPECT_EQ(Run("show --help"), 0);
  EXPECT_NE(out_.find("where and why"), std::string::npos);
  EXPECT_NE(out_.find("--format tsv"), std::string::npos);
  EXPECT_EQ(Run("version --help"), 0);
  EXPECT_NE(out_.find("Windows version"), std::string::npos);
  EXPECT_EQ(Run("editions --help"), 0);
  EXPECT_NE(out_.find("package file"), std::string::npos);
}

}  // namespace
}  // namespace qdbupd
