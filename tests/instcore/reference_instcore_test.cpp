// The reference setup library as the bridge uses it: copied into a test
// installation's setup folder, loaded, and its two entry points called.

#include <gtest/gtest.h>
#if defined(_WIN32)
#include <windows.h>
#endif

#include <chrono>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>

#include "base/setup_status.h"
#include "folder_lock.h"
#include "package_writer.h"
#include "platform/platform.h"
#include "setup/setup_entry_points.h"
#include "support/reg_writer.h"
#include "support/signed_files.h"
#include "support/test_files.h"
#include "support/test_services.h"

namespace qdbupd {
namespace {

namespace fs = std::filesystem;

constexpr auto kLocked = instcore::FolderLock::Result::kLocked;

// A database file of the update: text, signed as a release signs it.
std::string Database(const std::string& text) { return test_support::Signed(text, TextSigned); }

constexpr char kIni[] =
    "[Parts]\r\npart.program=program-456\r\npart.qdb=qdb-12AB3501\r\n"
    "part.setup=setup-456\r\n";

class ReferenceInstcoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    test_support::RegWriter writer;
    writer.Key(test_support::ProductKey())
        .String("Pelnor4ProgramFolder", dir_.File("Prog"))
        .Dword("SetupVersion", 1110);
    writer.Save(dir_.File("registry.reg"));
    ASSERT_TRUE(test_services::UseRegistryFixture(dir_.File("registry.reg")));
    test_support::WriteFile(dir_.File("Prog/setup/setup.ini"), kIni);
    test_support::WriteFile(dir_.File("Prog/qdb/main.qdb"), "old main");
    test_support::CopyTestFile(test_support::BuildMachinePath(QDBUPD_REFERENCE_INSTCORE),
                               dir_.File("Prog/setup/instcore.dll"));
    Offer(0x12AB3601);
    test_support::WriteFile(dir_.File("update/qdb/main.qdb"), Database("new main"));
    test_support::WriteFile(dir_.File("update/qdb/extra.qdb"), Database("new extra"));

    library_ = platform::OpenLibrary(dir_.File("Prog/setup/instcore.dll").c_str());
    ASSERT_NE(library_, nullptr);
    packages_ = Find(kUpdatePackagesEntry);
    files_ = Find(kUpdateFilesEntry);
  }
  void TearDown() override {
    platform::CloseLibrary(library_);
    (void)test_services::UseRegistryFixture("");
  }

  void Offer(int32_t qdb) {
    std::string file;
    ASSERT_TRUE(qdbpack::PackPackage(
        qdbpack::PackageChunks({{"qdb", "qdb", qdb}, {"setup", "setup", 1110}}, {}), &file));
    test_support::WriteFile(dir_.File("update/prod-ed_alpha.qdu"), file);
  }
  SetupEntryPoint Find(const char* name) {
    void* address = platform::FindEntryPoint(library_, name);
    SetupEntryPoint entry = nullptr;
    std::memcpy(&entry, &address, sizeof entry);
    return entry;
  }
  int32_t UpdatePackages(const std::string& storage) {
    const std::string command = kStorageCommandPrefix + storage;
    return packages_(nullptr, command.c_str(), 1, 2, &status_);
  }
  int32_t UpdateFiles() { return files_(nullptr, kFilesCommand, 1, 2, &status_); }

  // The installation is as it was, no staged file is left, and the lock is
  // free again.
  void ExpectUntouched() {
    EXPECT_EQ(test_support::ReadFile(dir_.File("Prog/setup/setup.ini")), kIni);
    EXPECT_EQ(test_support::ReadFile(dir_.File("Prog/qdb/main.qdb")), "old main");
    EXPECT_FALSE(fs::exists(dir_.File("Prog/qdb/extra.qdb")));
    ExpectNoStagedFiles();
    instcore::FolderLock lock;
    EXPECT_EQ(lock.TryLock(dir_.File("Prog/setup/instcore.lock")), kLocked);
  }
  void ExpectNoStagedFiles() {
    std::error_code error;
    for (const auto& entry : fs::recursive_directory_iterator(dir_.File("Prog"), error)) {
      // Neither staged copies (.instcore-new) nor backups (.instcore-old).
      EXPECT_EQ(entry.path().string().find(".instcore-"), std::string::npos)
          << entry.path().string();
    }
  }

  test_support::TempDir dir_;
  platform::LibraryHandle library_ = nullptr;
  SetupEntryPoint packages_ = nullptr;
  SetupEntryPoint files_ = nullptr;
  uint32_t status_ = 0xFFFFFFFFu;
};

TEST_F(ReferenceInstcoreTest, StagesThenCompletesTheUpdate) {
  ASSERT_NE(packages_, nullptr);
  ASSERT_NE(files_, nullptr);
  EXPECT_EQ(UpdatePackages(dir_.File("update")), 0);
  EXPECT_EQ(status_, kSetupSuccess);
  // Staged beside the targets, which are still the old ones.
  EXPECT_EQ(test_support::ReadFile(dir_.File("Prog/qdb/main.qdb")), "old main");
  EXPECT_EQ(test_support::ReadFile(dir_.File("Prog/qdb/main.qdb.instcore-new")),
            Database("new main"));
  EXPECT_EQ(test_support::ReadFile(dir_.File("Prog/setup/setup.ini")), kIni);
  {
    instcore::FolderLock lock;
    // held between the two calls
    EXPECT_NE(lock.TryLock(dir_.File("Prog/setup/instcore.lock")), kLocked);
  }

  EXPECT_EQ(UpdateFiles(), 0);
  EXPECT_EQ(status_, kSetupSuccess);
  EXPECT_EQ(test_support::ReadFile(dir_.File("Prog/qdb/main.qdb")), Database("new main"));
  EXPECT_EQ(test_support::ReadFile(dir_.File("Prog/qdb/extra.qdb")), Database("new extra"));
  EXPECT_EQ(test_support::ReadFile(dir_.File("Prog/setup/setup.ini")),
            "[Parts]\r\npart.program=program-456\r\npart.qdb=qdb-12AB3601\r\n"
            "part.setup=setup-456\r\n");
  ExpectNoStagedFiles();
  {
    instcore::FolderLock lock;
    // released
    EXPECT_EQ(lock.TryLock(dir_.File("Prog/setup/instcore.lock")), kLocked);
  }

  // The same update again has nothing to do.
  EXPECT_EQ(UpdatePackages(dir_.File("update")), 0);
  EXPECT_EQ(status_, kSetupNothingToDo);
}

// However setup.ini is written, the update lands where the program reads
// it: the same update again has nothing to do.
TEST_F(ReferenceInstcoreTest, EveryShapeOfSetupIniUpdatesOnceThenIsCurrent) {
  const char* const kShapes[] = {
      "[Parts]\r\npart.qdb=qdb-12ab3501\r\n",
      "[Parts]\rpart.qdb=qdb-12ab3501\r",
      "[Parts]\npart.qdb=qdb-12ab3501",
      "[Parts]]\r\npart.qdb=qdb-12ab3501\r\n",
      "  [ parts ]  \r\n   Part.QDB   =   qdb-12ab3501   \r\n",
      "[Other]\r\nx=1\r\n",
      "",
  };
  for (const char* shape : kShapes) {
    SCOPED_TRACE(shape);
    test_support::WriteFile(dir_.File("Prog/setup/setup.ini"), shape);
    EXPECT_EQ(UpdatePackages(dir_.File("update")), 0);
    EXPECT_EQ(status_, kSetupSuccess);
    EXPECT_EQ(UpdateFiles(), 0);
    EXPECT_EQ(status_, kSetupSuccess);
    EXPECT_EQ(UpdatePackages(dir_.File("update")), 0);
    EXPECT_EQ(status_, kSetupNothingToDo);
  }
}

TEST_F(ReferenceInstcoreTest, NothingToDoWhenSetupIniNamesTheOfferedVersion) {
  Offer(0x12AB3501);
  EXPECT_EQ(UpdatePackages(dir_.File("update")), 0);
  EXPECT_EQ(status_, kSetupNothingToDo);
  ExpectUntouched();
}

TEST_F(ReferenceInstcoreTest, AnotherHolderOfTheLockMeansBusy) {
  {
    instcore::FolderLock lock;
    ASSERT_EQ(lock.TryLock(dir_.File("Prog/setup/instcore.lock")), kLocked);
    EXPECT_EQ(UpdatePackages(dir_.File("update")), kReturnBusy);
    EXPECT_EQ(status_, kSetupBusy);
    EXPECT_EQ(test_support::ReadFile(dir_.File("Prog/qdb/main.qdb")), "old main");
    ExpectNoStagedFiles();
  }
  EXPECT_EQ(UpdatePackages(dir_.File("update")), 0);
  EXPECT_EQ(status_, kSetupSuccess);
}

TEST_F(ReferenceInstcoreTest, FailuresAreStatusesAndChangeNothing) {
  EXPECT_NE(UpdatePackages(dir_.File("missing")), 0);
  EXPECT_EQ(status_, 3u);
  ExpectUntouched();

  EXPECT_NE(packages_(nullptr, "/sfx", 1, 2, &status_), 0);
  EXPECT_EQ(status_, 87u);
  ExpectUntouched();

  EXPECT_NE(UpdateFiles(), 0);  // nothing was staged
  EXPECT_EQ(status_, kSetupDataInvalid);
  ExpectUntouched();

  EXPECT_NE(packages_(nullptr, "/sfx /sfxstorage x", 1, 2, nullptr), 0);

  test_support::WriteFile(dir_.File("update/prod-ed_alpha.qdu"), "KZVsetupFPkgFile broken");
  EXPECT_NE(UpdatePackages(dir_.File("update")), 0);
  EXPECT_EQ(status_, kSetupDataInvalid);
  ExpectUntouched();

  // The program's database folder cannot take the staged files.
  Offer(0x12AB3601);
  fs::remove_all(dir_.File("Prog/qdb"));
  test_support::WriteFile(dir_.File("Prog/qdb"), "a file where the folder was");
  EXPECT_NE(UpdatePackages(dir_.File("update")), 0);
  EXPECT_NE(status_, kSetupSuccess);
  EXPECT_EQ(test_support::ReadFile(dir_.File("Prog/qdb")), "a file where the folder was");
  EXPECT_EQ(test_support::ReadFile(dir_.File("Prog/setup/setup.ini")), kIni);
  ExpectNoStagedFiles();
}

// An update given up after its first call (the library released without
// the second) leaves nothing behind and frees the lock.
TEST_F(ReferenceInstcoreTest, AnUpdateGivenUpLeavesNothing) {
  EXPECT_EQ(UpdatePackages(dir_.File("update")), 0);
  EXPECT_EQ(status_, kSetupSuccess);
  platform::CloseLibrary(library_);
  library_ = nullptr;
  ExpectUntouched();
}

// A second call that fails half-way puts the files it replaced back.
TEST_F(ReferenceInstcoreTest, AFailedSecondCallPutsTheOldFilesBack) {
  test_support::WriteFile(dir_.File("update/qdb/zz.qdb"), Database("new zz"));
  EXPECT_EQ(UpdatePackages(dir_.File("update")), 0);
  // extra.qdb and main.qdb are replaced before zz.qdb, whose staged copy
  // is gone.
  fs::remove(dir_.File("Prog/qdb/zz.qdb.instcore-new"));
  EXPECT_NE(UpdateFiles(), 0);
  EXPECT_NE(status_, kSetupSuccess);
  EXPECT_FALSE(fs::exists(dir_.File("Prog/qdb/zz.qdb")));
  ExpectUntouched();
}

// A file larger than the pieces it is copied in arrives byte for byte.
TEST_F(ReferenceInstcoreTest, AFileOfManyPiecesArrivesWhole) {
  std::string big((5u << 19) + 7, '\0');
  uint32_t x = 1;
  for (char& c : big) {
    x = x * 1103515245u + 12345u;
    c = static_cast<char>(x >> 24);
  }
  big = test_support::Signed(big, BinarySigned);
  test_support::WriteFile(dir_.File("update/qdb/big.qdb"), big);
  EXPECT_EQ(UpdatePackages(dir_.File("update")), 0);
  EXPECT_EQ(UpdateFiles(), 0);
  EXPECT_EQ(status_, kSetupSuccess);
  EXPECT_TRUE(test_support::ReadFile(dir_.File("Prog/qdb/big.qdb")) == big);
  EXPECT_EQ(test_support::ReadFile(dir_.File("Prog/qdb/main.qdb")), Database("new main"));
}

// Every database file is verified before anything is replaced: one that
// does not verify (no trailer, changed after signing, a signature not made
// with the program's key) fails the first call with 0x2000000B and changes
// nothing.
TEST_F(ReferenceInstcoreTest, ADatabaseFileThatDoesNotVerifyChangesNothing) {
  std::string changed = Database("new extra");
  changed[0] ^= 0x01;
  std::string wrongSignature = Database("new extra");
  const size_t lastHexDigit = wrongSignature.rfind(signature_format::kTextMarker) - 1;
  wrongSignature[lastHexDigit] = wrongSignature[lastHexDigit] == '0' ? '1' : '0';
  for (const std::string& extra : {std::string("new extra"), changed, wrongSignature}) {
    test_support::WriteFile(dir_.File("update/qdb/extra.qdb"), extra);
    EXPECT_NE(UpdatePackages(dir_.File("update")), 0);
    EXPECT_EQ(status_, kSetupSignatureInvalid);
    ExpectUntouched();
  }
  // Every kind is judged as the program judges it: a digest that matches
  // passes, one that does not fails.
  std::string wrongDigest = test_support::Signed("new extra", DigestOnly);
  wrongDigest[0] = 'N';
  test_support::WriteFile(dir_.File("update/qdb/extra.qdb"), wrongDigest);
  EXPECT_NE(UpdatePackages(dir_.File("update")), 0);
  EXPECT_EQ(status_, kSetupSignatureInvalid);
  ExpectUntouched();
  test_support::WriteFile(dir_.File("update/qdb/extra.qdb"),
                          test_support::Signed("new extra", DigestOnly));
  EXPECT_EQ(UpdatePackages(dir_.File("update")), 0);
  EXPECT_EQ(status_, kSetupSuccess);
}

// What an update cut off left beside the files (staged copies, backups,
// a new setup.ini) goes with the next update.
TEST_F(ReferenceInstcoreTest, LeftoversOfAnInterruptedUpdateGo) {
  for (const char* leftover : {"Prog/qdb/gone.qdb.instcore-new", "Prog/qdb/gone.qdb.instcore-old",
                               "Prog/setup/setup.ini.instcore-new"}) {
    test_support::WriteFile(dir_.File(leftover), "left by an update cut off");
  }
  EXPECT_EQ(UpdatePackages(dir_.File("update")), 0);
  EXPECT_FALSE(fs::exists(dir_.File("Prog/qdb/gone.qdb.instcore-new")));
  EXPECT_FALSE(fs::exists(dir_.File("Prog/qdb/gone.qdb.instcore-old")));
  EXPECT_FALSE(fs::exists(dir_.File("Prog/setup/setup.ini.instcore-new")));
  EXPECT_EQ(UpdateFiles(), 0);
  ExpectNoStagedFiles();
}

// Where a step cannot write (a folder in the way of the new setup.ini, of
// a backup, of the lock: this test runs as root, whom a read-only folder
// does not stop), the call fails and nothing changed; with the way clear
// the next update goes through.
TEST_F(ReferenceInstcoreTest, AStepThatCannotWriteChangesNothing) {
  const auto blocked = [&](const char* path) {
    fs::remove(dir_.File(path));
    test_support::WriteFile(dir_.File(std::string(path) + "/in the way"), "");
  };
  const auto unchanged = [&](const char* what) {
    SCOPED_TRACE(what);
    EXPECT_EQ(test_support::ReadFile(dir_.File("Prog/setup/setup.ini")), kIni);
    EXPECT_EQ(test_support::ReadFile(dir_.File("Prog/qdb/main.qdb")), "old main");
    EXPECT_FALSE(fs::exists(dir_.File("Prog/qdb/extra.qdb")));
    EXPECT_FALSE(fs::exists(dir_.File("Prog/qdb/main.qdb.instcore-new")));
  };
  // The new setup.ini: the second call fails with the write's own error.
  blocked("Prog/setup/setup.ini.instcore-new");
  ASSERT_EQ(UpdatePackages(dir_.File("update")), 0);
  EXPECT_NE(UpdateFiles(), 0);
  EXPECT_NE(status_, 0u);
  EXPECT_LT(status_, 0x20000000u);  // a Windows error code
  unchanged("setup.ini.instcore-new in the way");
  fs::remove_all(dir_.File("Prog/setup/setup.ini.instcore-new"));
  // A backup of main.qdb that can be neither linked nor copied.
  blocked("Prog/qdb/main.qdb.instcore-old");
  EXPECT_NE(UpdatePackages(dir_.File("update")), 0);
  EXPECT_NE(status_, kSetupSuccess);
  unchanged("main.qdb.instcore-old in the way");
  fs::remove_all(dir_.File("Prog/qdb/main.qdb.instcore-old"));
  // The lock file.
  blocked("Prog/setup/instcore.lock");
  EXPECT_NE(UpdatePackages(dir_.File("update")), 0);
  EXPECT_EQ(status_, kSetupDataInvalid);
  unchanged("instcore.lock in the way");
  fs::remove_all(dir_.File("Prog/setup/instcore.lock"));

  EXPECT_EQ(UpdatePackages(dir_.File("update")), 0);
  EXPECT_EQ(UpdateFiles(), 0);
  EXPECT_EQ(status_, kSetupSuccess);
  EXPECT_EQ(test_support::ReadFile(dir_.File("Prog/qdb/main.qdb")), Database("new main"));
}

#if defined(_WIN32)
// A reader that holds setup.ini open without sharing its deletion (a
// program reading its versions) only delays the replacement: the library
// tries again while it lets go.
TEST_F(ReferenceInstcoreTest, AReaderOfSetupIniOnlyDelaysTheUpdate) {
  ASSERT_EQ(UpdatePackages(dir_.File("update")), 0);
  HANDLE reader = CreateFileA(dir_.File("Prog/setup/setup.ini").c_str(), GENERIC_READ,
                              FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(reader, INVALID_HANDLE_VALUE);
  std::thread letGo([reader] {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    CloseHandle(reader);
  });
  EXPECT_EQ(UpdateFiles(), 0);
  letGo.join();
  EXPECT_EQ(status_, kSetupSuccess);
  EXPECT_NE(test_support::ReadFile(dir_.File("Prog/setup/setup.ini")).find("qdb-12AB3601"),
            std::string::npos);
}
#endif

TEST_F(ReferenceInstcoreTest, AnUpdateWithoutDatabaseFilesIsRefused) {
  fs::remove_all(dir_.File("update/qdb"));
  EXPECT_NE(UpdatePackages(dir_.File("update")), 0);
  EXPECT_EQ(status_, 3u);
  ExpectUntouched();
}

}  // namespace
}  // namespace qdbupd
