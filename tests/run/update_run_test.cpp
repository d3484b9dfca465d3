#include "run/update_run.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "package_writer.h"
#include "run/command_line.h"
#include "support/reg_writer.h"
#include "support/signed_files.h"
#include "support/test_files.h"
#include "support/test_services.h"

namespace qdbupd {
namespace {

using test_support::RegWriter;

TEST(DecideVersionsTest, SignedComparisonsInOrder) {
  constexpr bool kGoOn = true;
  const struct {
    int32_t installedQdb, offeredQdb, offeredSetup, installedSetup;
    bool wanted;
    OutcomeCode outcome;
  } kCases[] = {
      {5, 5, 1110, 1110, false, AlreadyCurrent},
      {5, 4, 1110, 1110, false, PackageOlder},
      {-1, -1, 1110, 1110, false, AlreadyCurrent},
      {5, -1, 1110, 1110, false, PackageOlder},
      {-1, 5, 1110, 1110, kGoOn, Updated},
      {5, 6, 1110, 1110, kGoOn, Updated},  // equal setup builds pass
      {5, 6, 1109, 1110, false, ProgramTooNew},
      {5, 6, -1, 1110, false, ProgramTooNew},  // no setup part offered
      {5, 6, 1111, 1110, kGoOn, Updated},
      // A version with the top bit set is less than every positive one.
      {5, INT32_MIN, 1110, 1110, false, PackageOlder},
      {INT32_MIN, 5, 1110, 1110, kGoOn, Updated},
      {5, 6, INT32_MIN, 1, false, ProgramTooNew},
  };
  for (const auto& c : kCases) {
    PartTable parts;
    parts.qdb.installedVersion = c.installedQdb;
    parts.qdb.offeredVersion = c.offeredQdb;
    parts.setup.offeredVersion = c.offeredSetup;
    parts.setup.installedVersion = 99999;  // setup.ini's build does not count
    parts.installedSetupVersion = c.installedSetup;
    OutcomeCode outcome = Updated;
    EXPECT_EQ(DecideVersions(parts, &outcome), c.wanted)
        << c.installedQdb << " " << c.offeredQdb << " " << c.offeredSetup;
    EXPECT_EQ(outcome, c.outcome) << c.installedQdb << " " << c.offeredQdb << " " << c.offeredSetup;
  }
}

const std::string kKey = test_support::ProductKey();

class RunStagesTest : public ::testing::Test {
 protected:
  void UseText(const std::string& bytes) {
    const std::string file = dir_.File("registry.reg");
    test_support::WriteFile(file, bytes);
    ASSERT_TRUE(test_services::UseRegistryFixture(file));
  }
  void Use(const RegWriter& writer) {
    const std::string file = dir_.File("registry.reg");
    writer.Save(file);
    ASSERT_TRUE(test_services::UseRegistryFixture(file));
  }
  void TearDown() override { (void)test_services::UseRegistryFixture(""); }

  // A context whose program verifies, as the built program does.
  RunContext Context() {
    if (program_.empty()) {
      program_ = dir_.File("qdbupd-signed.exe");
      test_support::WriteFile(program_, test_support::Signed("a program"));
    }
    RunContext context;
    context.programPath = program_;
    return context;
  }

  test_support::TempDir dir_;
  std::string program_;
};

// The program's own signature comes first: a program that does not verify
// ends the run before its command line is read, so /silent and /lang have
// no effect.
TEST_F(RunStagesTest, ProgramThatDoesNotVerifyEndsPackageBrokenFirst) {
  std::string tampered = test_support::Signed("a program");
  tampered[3] ^= 1;
  test_support::WriteFile(dir_.File("tampered.exe"), tampered);
  const char* const kPrograms[] = {"tampered.exe", "missing.exe", ""};
  for (const char* program : kPrograms) {
    RunContext context;
    context.programPath = *program ? dir_.File(program) : "";
    RunStages("/silent /lang cze /sfxstorage x", &context);
    EXPECT_EQ(context.state.outcome, PackageBroken) << program;
    EXPECT_FALSE(context.options.silent) << program;
    EXPECT_EQ(context.options.storageFolder, "") << program;
    EXPECT_EQ(context.options.messageLanguage, DefaultMessageLanguage()) << program;
    EXPECT_EQ(context.parts.installedSetupVersion, kNoVersion) << program;
  }
}

TEST_F(RunStagesTest, NoInstallationEndsNotInstalled) {
  ASSERT_TRUE(test_services::UseRegistryFixture(""));
  RunContext context = Context();
  RunStages("/silent", &context);
  EXPECT_EQ(context.state.outcome, NotInstalled);
  EXPECT_TRUE(context.options.silent);
  EXPECT_EQ(context.parts.installedSetupVersion, kNoVersion);
}

TEST_F(RunStagesTest, DamagedRegistryFilesEndNotInstalled) {
  const std::string values =
      "\"Pelnor4ProgramFolder\"=\"C:\\\\Prog\"\r\n\"SetupVersion\"=dword:00000456\r\n";
  const std::string header = "Windows Registry Editor Version 5.00\r\n\r\n[" + kKey + "]\r\n";
  const std::string kFiles[] = {
      "REGEDIT9\r\n\r\n[" + kKey + "]\r\n" + values,
      header + "\"Pelnor4ProgramFolder\"=\"C:\\\\Prog\r\n\"SetupVersion\"=dword:00000456\r\n",
      header + "\"Pelnor4ProgramFolder\"=\"C:\\\\Prog\"\r\n\"SetupVersion\"=dword:45x\r\n",
      "Windows Registry Editor Version 5.00\r\n\r\n[" + kKey + "\r\n" + values,
      "",
      "\xFF\xFE",
  };
  for (const std::string& file : kFiles) {
    UseText(file);
    RunContext context = Context();
    RunStages("", &context);
    EXPECT_EQ(context.state.outcome, NotInstalled) << file;
  }
}

TEST_F(RunStagesTest, InstallationFoundButNoPackageEndsPackageBroken) {
  const char* const kProducts[] = {"ed_alpha", "ED_ALPHA", "unknown"};
  for (const char* product : kProducts) {
    RegWriter writer;
    writer.Key(kKey)
        .String("Pelnor4ProgramFolder", dir_.path())
        .String("Product", product)
        .Dword("SetupVersion", 1110);
    Use(writer);
    RunContext context = Context();
    RunStages("/sfxstorage " + dir_.path(), &context);
    EXPECT_EQ(context.state.outcome, PackageBroken) << product;
    EXPECT_EQ(context.parts.installedSetupVersion, 1110);
    EXPECT_EQ(context.parts.qdb.installedVersion, kNoVersion);
  }
}

TEST_F(RunStagesTest, PackagePathJoinsStorageFolderAndEditionFile) {
  RegWriter writer;
  writer.Key(kKey)
      .String("Pelnor4ProgramFolder", "C:\\Prog")
      .String("Product", "ed_beta")
      .Dword("SetupVersion", 1110);
  Use(writer);
  RunContext context = Context();
  RunStages("/sfxstorage \"C:\\My Update\\\"", &context);
  EXPECT_EQ(context.packagePath, "C:\\My Update\\prod-ed_beta.qdu");
  RunContext bare = Context();
  RunStages("", &bare);
  EXPECT_EQ(bare.packagePath, "prod-ed_beta.qdu");
}

// The package, setup.ini and version stages on a real installation folder
// and storage folder.
TEST_F(RunStagesTest, PackageAndVersionsDecideTheOutcome) {
  const auto package = [](int32_t qdb, int32_t setup, std::vector<uint32_t> refused,
                          const std::string& more) {
    std::string file;
    EXPECT_TRUE(qdbpack::PackPackage(
        qdbpack::PackageChunks({{"qdb", "qdb", qdb}, {"setup", "setup", setup}}, refused) + more,
        &file));
    return file;
  };
  const std::string brokenPart = qdbpack::Chunk("PART", qdbpack::Chunk("TYPE", "setup"));
  const struct {
    const char* name;
    std::string package;  // empty: no package file
    const char* setupIni;
    OutcomeCode outcome;
    int32_t installedQdb;  // as the run leaves it
  } kCases[] = {
      {"equal", package(0x12AB3501, 1110, {}, ""), "part.qdb=qdb-12AB3501", AlreadyCurrent,
       0x12AB3501},
      {"older", package(0x12AB3500, 1110, {}, ""), "part.qdb=qdb-12AB3501", PackageOlder,
       0x12AB3501},
      {"setup build below the installed", package(0x12AB3502, 1109, {}, ""),
       "part.qdb=qdb-12AB3501", ProgramTooNew, 0x12AB3501},
      {"wanted", package(0x12AB3502, 1110, {}, ""), "part.qdb=qdb-12AB3501", InstallFailed,
       0x12AB3501},
      {"nothing installed yet", package(0, 1110, {}, ""), "", InstallFailed, kNoVersion},
      {"refused", package(0x12AB3502, 1110, {1110}, ""), "part.qdb=qdb-1", NeedsLatestProgram,
       kNoVersion},
      {"refused before a broken part", package(0x12AB3502, 1110, {1110}, brokenPart),
       "part.qdb=qdb-1", NeedsLatestProgram, kNoVersion},
      {"broken part", package(0x12AB3502, 1110, {1}, brokenPart), "part.qdb=qdb-1", PackageBroken,
       kNoVersion},
      {"no package file", "", "part.qdb=qdb-1", PackageBroken, kNoVersion},
  };
  RegWriter writer;
  writer.Key(kKey).String("Pelnor4ProgramFolder", dir_.File("Prog")).Dword("SetupVersion", 1110);
  Use(writer);
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    test_support::WriteFile(dir_.File("Prog/setup/setup.ini"),
                            std::string("[Parts]\r\n") + c.setupIni + "\r\n");
    const std::string packageFile = dir_.File("update/prod-ed_alpha.qdu");
    test_support::WriteFile(packageFile, c.package);
    if (c.package.empty()) std::remove(packageFile.c_str());
    RunContext context = Context();
    RunStages("/sfxstorage \"" + dir_.File("update") + "\"", &context);
    EXPECT_EQ(context.state.outcome, c.outcome);
    EXPECT_EQ(context.parts.qdb.installedVersion, c.installedQdb);
    // No setup library was called: the report shows the initial values.
    EXPECT_EQ(context.state.callReturn, 2);
    EXPECT_EQ(context.state.callStatus, 0xFFFFFFFFu);
    EXPECT_EQ(context.state.lookupError, 0u);
    EXPECT_FALSE(context.state.packagesUpdated);
  }
}

TEST_F(RunStagesTest, OemEditionReadsItsOwnPackage) {
  RegWriter writer;
  writer.Key(test_support::ProductKey("acme"))
      .String("Pelnor4ProgramFolder", dir_.File("Prog"))
      .Dword("SetupVersion", 1110);
  Use(writer);
  std::string file;
  ASSERT_TRUE(qdbpack::PackPackage(
      qdbpack::PackageChunks({{"qdb", "qdb", 7}, {"setup", "setup", 1110}}, {}), &file));
  test_support::WriteFile(dir_.File("update/prod-ed_oem.qdu"), file);
  RunContext context = Context();
  RunStages("/oem acme /sfxstorage " + dir_.File("update"), &context);
  EXPECT_EQ(context.state.outcome, InstallFailed);
  EXPECT_EQ(context.parts.qdb.offeredVersion, 7);
  EXPECT_EQ(context.parts.setup.offeredVersion, 1110);
}

}  // namespace
}  // namespace qdbupd
