// The setup bridge against a real library: the scriptable fake, copied into
// a temporary setup folder as instcore.dll (or instcore.ovr).

#include "setup/setup_library_call.h"

#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <string>

#include "support/test_files.h"
#include "support/test_services.h"

namespace qdbupd {
namespace {

enum class Library { kNone, kFull, kPartial, kNoFirst, kNotALibrary };

// One call: what the setup folder holds and the library is told to
// answer, and what the bridge must make of it.  By default instcore.dll is
// the fake with both entry points, there is no instcore.ovr, the fake
// answers success to both calls, there is no OEM name and the storage
// folder is C:\u.
struct Case {
  explicit Case(const char* caseName) : name(caseName) {}
  Case& Dll(Library library) {
    dll = library;
    return *this;
  }
  Case& Spare(Library library) {
    spare = library;
    return *this;
  }
  Case& Script(const char* text) {
    script = text;
    return *this;
  }
  Case& Oem(const char* oem) {
    oemName = oem;
    return *this;
  }
  Case& Storage(const char* folder) {
    storage = folder;
    return *this;
  }
  Case& Ends(OutcomeCode code, int32_t returned, uint32_t status) {
    outcome = code;
    callReturn = returned;
    callStatus = status;
    return *this;
  }
  Case& LookupError(uint32_t error) {
    lookupError = error;
    return *this;
  }
  Case& PackagesUpdated() {
    packagesUpdated = true;
    return *this;
  }
  // What the library received, in order.
  Case& Log(const char* text) {
    log = text;
    return *this;
  }

  const char* name;
  Library dll = Library::kFull;    // what instcore.dll is
  Library spare = Library::kNone;  // what instcore.ovr is
  const char* script = "";
  const char* oemName = nullptr;
  const char* storage = "C:\\u";
  OutcomeCode outcome = Updated;
  int32_t callReturn = 2;
  uint32_t callStatus = 0xFFFFFFFFu;
  uint32_t lookupError = 0;
  bool packagesUpdated = false;
  const char* log = "";
};

constexpr char kNoCalls[] = "";
constexpr char kBothCalls[] =
    "instcoreUpdatePackages oem=null command=[/sfx /sfxstorage C:\\u] 1 2 in=0xFFFFFFFF\n"
    "instcoreUpdateFilesEx oem=null command=[/sfx] 1 2 in=0x20000000\n"
    "unloaded\n";
constexpr char kFirstCall[] =
    "instcoreUpdatePackages oem=null command=[/sfx /sfxstorage C:\\u] 1 2 in=0xFFFFFFFF\n"
    "unloaded\n";

const Case kCases[] = {
    Case("no library and no spare")
        .Dll(Library::kNone)
        .Ends(InstallFailed, 2, 0xFFFFFFFFu)
        .Log(kNoCalls),
    Case("a file that is no library")
        .Dll(Library::kNotALibrary)
        .Ends(InstallFailed, 2, 0xFFFFFFFFu)
        .Log(kNoCalls),
    Case("the spare replaces a missing library")
        .Dll(Library::kNone)
        .Spare(Library::kFull)
        .Ends(Updated, 0, 0x20000000u)
        .PackagesUpdated()
        .Log(kBothCalls),
    Case("the spare replaces a broken library")
        .Dll(Library::kNotALibrary)
        .Spare(Library::kFull)
        .Ends(Updated, 0, 0x20000000u)
        .PackagesUpdated()
        .Log(kBothCalls),
    Case("no instcoreUpdateFilesEx: nothing is called")
        .Dll(Library::kPartial)
        .Ends(InstallFailed, 2, 0xFFFFFFFFu)
        .LookupError(127)
        .Log("unloaded\n"),
    Case("no instcoreUpdatePackages: nothing is called")
        .Dll(Library::kNoFirst)
        .Ends(InstallFailed, 2, 0xFFFFFFFFu)
        .LookupError(127)
        .Log("unloaded\n"),
    Case("both calls succeed").Ends(Updated, 0, 0x20000000u).PackagesUpdated().Log(kBothCalls),
    Case("first call: nothing to do")
        .Script("instcoreUpdatePackages 0 0x20000001")
        .Ends(Updated, 0, 0x20000001u)
        .Log(kFirstCall),
    Case("first call: nothing to do, whatever it returns")
        .Script("instcoreUpdatePackages 3 0x20000001")
        .Ends(Updated, 3, 0x20000001u)
        .Log(kFirstCall),
    Case("first call busy")
        .Script("instcoreUpdatePackages 5 0x2000000A")
        .Ends(UpdaterBusy, 5, 0x2000000Au)
        .Log(kFirstCall),
    Case("first call: sharing violation")
        .Script("instcoreUpdatePackages 5 32")
        .Ends(UpdaterBusy, 5, 32)
        .Log(kFirstCall),
    Case("first call: 5 with a success status")
        .Script("instcoreUpdatePackages 5 0x20000000")
        .Ends(InstallFailed, 5, 0x20000000u)
        .Log(kFirstCall),
    Case("first call: 0 with a failure status")
        .Script("instcoreUpdatePackages 0 0x20000011")
        .Ends(InstallFailed, 0, 0x20000011u)
        .Log(kFirstCall),
    Case("first call fails")
        .Script("instcoreUpdatePackages 1 0x20000011")
        .Ends(InstallFailed, 1, 0x20000011u)
        .Log(kFirstCall),
    Case("second call: nothing left to do")
        .Script("instcoreUpdateFilesEx 0 0x20000001")
        .Ends(Updated, 0, 0x20000001u)
        .PackagesUpdated()
        .Log(kBothCalls),
    Case("second call busy is a failure")
        .Script("instcoreUpdateFilesEx 5 0x2000000A")
        .Ends(InstallFailed, 5, 0x2000000Au)
        .PackagesUpdated()
        .Log(kBothCalls),
    Case("second call fails")
        .Script("instcoreUpdateFilesEx 0 0x20000011")
        .Ends(InstallFailed, 0, 0x20000011u)
        .PackagesUpdated()
        .Log(kBothCalls),
    // The status word is not reset: a second call that leaves it shows the
    // first call's success.
    Case("second call leaves the status word")
        .Script("instcoreUpdateFilesEx 0 keep")
        .Ends(Updated, 0, 0x20000000u)
        .PackagesUpdated()
        .Log(kBothCalls),
    Case("OEM name to both calls")
        .Oem("acme")
        .Ends(Updated, 0, 0x20000000u)
        .PackagesUpdated()
        .Log("instcoreUpdatePackages oem=[acme] command=[/sfx /sfxstorage C:\\u] 1 2 "
             "in=0xFFFFFFFF\n"
             "instcoreUpdateFilesEx oem=[acme] command=[/sfx] 1 2 in=0x20000000\nunloaded\n"),
    Case("storage folder with spaces, unquoted")
        .Script("instcoreUpdatePackages 0 0x20000001")
        .Storage("C:\\My Update\\")
        .Ends(Updated, 0, 0x20000001u)
        .Log("instcoreUpdatePackages oem=null command=[/sfx /sfxstorage C:\\My Update\\] 1 2 "
             "in=0xFFFFFFFF\nunloaded\n"),
    Case("empty storage folder")
        .Script("instcoreUpdatePackages 0 0x20000001")
        .Storage("")
        .Ends(Updated, 0, 0x20000001u)
        .Log("instcoreUpdatePackages oem=null command=[/sfx /sfxstorage ] 1 2 "
             "in=0xFFFFFFFF\nunloaded\n"),
};

class SetupLibraryCallTest : public ::testing::TestWithParam<Case> {
 protected:
  void Place(Library library, const std::string& path) {
    switch (library) {
      case Library::kNone:
        break;
      case Library::kFull:
        test_support::CopyTestFile(test_support::BuildMachinePath(QDBUPD_FAKE_INSTCORE), path);
        break;
      case Library::kPartial:
        test_support::CopyTestFile(test_support::BuildMachinePath(QDBUPD_FAKE_INSTCORE_PARTIAL),
                                   path);
        break;
      case Library::kNoFirst:
        test_support::CopyTestFile(test_support::BuildMachinePath(QDBUPD_FAKE_INSTCORE_NO_FIRST),
                                   path);
        break;
      case Library::kNotALibrary:
        test_support::WriteFile(path, "MZ but not really");
        break;
    }
  }
  void TearDown() override { test_services::SetEnvironment("QDBUPD_FAKE_INSTCORE", nullptr); }
  test_support::TempDir dir_;
};

TEST_P(SetupLibraryCallTest, OutcomeAndWhatTheLibraryReceived) {
  const Case& c = GetParam();
  const std::string setupFolder = dir_.File("setup") + "\\";
  std::filesystem::create_directories(dir_.File("setup"));
  Place(c.dll, dir_.File("setup/instcore.dll"));
  Place(c.spare, dir_.File("setup/instcore.ovr"));
  const std::string script = dir_.File("script.txt");
  test_support::WriteFile(script, c.script);
  test_services::SetEnvironment("QDBUPD_FAKE_INSTCORE", script.c_str());

  RunState state;
  EXPECT_EQ(CallSetupLibrary(setupFolder, c.storage, c.oemName ? c.oemName : "", &state),
            c.outcome);
  EXPECT_EQ(state.callReturn, c.callReturn);
  EXPECT_EQ(state.callStatus, c.callStatus);
  EXPECT_EQ(state.lookupError, c.lookupError);
  EXPECT_EQ(state.packagesUpdated, c.packagesUpdated);
  EXPECT_EQ(state.outcome, Updated);  // the run's to set, not the bridge's
  // Every call, in order, and the library released once.
  EXPECT_EQ(test_support::ReadFile(script + ".log"), c.log);
  if (c.spare == Library::kFull) {
    EXPECT_EQ(test_support::ReadFile(dir_.File("setup/instcore.dll")),
              test_support::ReadFile(dir_.File("setup/instcore.ovr")));
  }
}

#if defined(_WIN32)
// The product's setup library loads DLLs of its own from the setup folder:
// the bridge lets Windows search the library's folder for them.
TEST(SetupLibraryDependencyTest, ADllBesideTheLibraryIsFound) {
  test_support::TempDir dir;
  std::filesystem::create_directories(dir.File("setup"));
  test_support::CopyTestFile(test_support::BuildMachinePath(QDBUPD_FAKE_INSTCORE_DEPENDENT),
                             dir.File("setup/instcore.dll"));
  test_support::CopyTestFile(test_support::BuildMachinePath(QDBUPD_INSTCORE_HELPER),
                             dir.File("setup/instcore_helper.dll"));
  RunState state;
  EXPECT_EQ(CallSetupLibrary(dir.File("setup") + "\\", "C:\\u", "", &state), Updated);
  EXPECT_EQ(state.lookupError, 0u);
  EXPECT_TRUE(state.packagesUpdated);
}
#endif

INSTANTIATE_TEST_SUITE_P(Cases, SetupLibraryCallTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& param) {
                           return test_support::TestNameOf(param.param.name);
                         });

}  // namespace
}  // namespace qdbupd
