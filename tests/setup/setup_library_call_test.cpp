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

struct Case {
  const char* name;
  Library dll;    // what instcore.dll is
  Library spare;  // what instcore.ovr is
  const char* script;
  const char* oemName;
  const char* storage;
  OutcomeCode outcome;
  int32_t callReturn;
  uint32_t callStatus;
  uint32_t lookupError;
  bool packagesUpdated;
  const char* log;  // what the library received, in order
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
    {"no library and no spare", Library::kNone, Library::kNone, "", nullptr, "C:\\u", InstallFailed,
     2, 0xFFFFFFFFu, 0, false, kNoCalls},
    {"a file that is no library", Library::kNotALibrary, Library::kNone, "", nullptr, "C:\\u",
     InstallFailed, 2, 0xFFFFFFFFu, 0, false, kNoCalls},
    {"the spare replaces a missing library", Library::kNone, Library::kFull, "", nullptr, "C:\\u",
     Updated, 0, 0x20000000u, 0, true, kBothCalls},
    {"the spare replaces a broken library", Library::kNotALibrary, Library::kFull, "", nullptr,
     "C:\\u", Updated, 0, 0x20000000u, 0, true, kBothCalls},
    {"no instcoreUpdateFilesEx: nothing is called", Library::kPartial, Library::kNone, "", nullptr,
     "C:\\u", InstallFailed, 2, 0xFFFFFFFFu, 127, false, "unloaded\n"},
    {"no instcoreUpdatePackages: nothing is called", Library::kNoFirst, Library::kNone, "", nullptr,
     "C:\\u", InstallFailed, 2, 0xFFFFFFFFu, 127, false, "unloaded\n"},
    {"both calls succeed", Library::kFull, Library::kNone, "", nullptr, "C:\\u", Updated, 0,
     0x20000000u, 0, true, kBothCalls},
    {"first call: nothing to do", Library::kFull, Library::kNone,
     "instcoreUpdatePackages 0 0x20000001", nullptr, "C:\\u", Updated, 0, 0x20000001u, 0, false,
     kFirstCall},
    {"first call: nothing to do, whatever it returns", Library::kFull, Library::kNone,
     "instcoreUpdatePackages 3 0x20000001", nullptr, "C:\\u", Updated, 3, 0x20000001u, 0, false,
     kFirstCall},
    {"first call busy", Library::kFull, Library::kNone, "instcoreUpdatePackages 5 0x2000000A",
     nullptr, "C:\\u", UpdaterBusy, 5, 0x2000000Au, 0, false, kFirstCall},
    {"first call: sharing violation", Library::kFull, Library::kNone, "instcoreUpdatePackages 5 32",
     nullptr, "C:\\u", UpdaterBusy, 5, 32, 0, false, kFirstCall},
    {"first call: 5 with a success status", Library::kFull, Library::kNone,
     "instcoreUpdatePackages 5 0x20000000", nullptr, "C:\\u", InstallFailed, 5, 0x20000000u, 0,
     false, kFirstCall},
    {"first call: 0 with a failure status", Library::kFull, Library::kNone,
     "instcoreUpdatePackages 0 0x20000011", nullptr, "C:\\u", InstallFailed, 0, 0x20000011u, 0,
     false, kFirstCall},
    {"first call fails", Library::kFull, Library::kNone, "instcoreUpdatePackages 1 0x20000011",
     nullptr, "C:\\u", InstallFailed, 1, 0x20000011u, 0, false, kFirstCall},
    {"second call: nothing left to do", Library::kFull, Library::kNone,
     "instcoreUpdateFilesEx 0 0x20000001", nullptr, "C:\\u", Updated, 0, 0x20000001u, 0, true,
     kBothCalls},
    {"second call busy is a failure", Library::kFull, Library::kNone,
     "instcoreUpdateFilesEx 5 0x2000000A", nullptr, "C:\\u", InstallFailed, 5, 0x2000000Au, 0, true,
     kBothCalls},
    {"second call fails", Library::kFull, Library::kNone, "instcoreUpdateFilesEx 0 0x20000011",
     nullptr, "C:\\u", InstallFailed, 0, 0x20000011u, 0, true, kBothCalls},
    // The status word is not reset: a second call that leaves it shows the
    // first call's success.
    {"second call leaves the status word", Library::kFull, Library::kNone,
     "instcoreUpdateFilesEx 0 keep", nullptr, "C:\\u", Updated, 0, 0x20000000u, 0, true,
     kBothCalls},
    {"OEM name to both calls", Library::kFull, Library::kNone, "", "acme", "C:\\u", Updated, 0,
     0x20000000u, 0, true,
     "instcoreUpdatePackages oem=[acme] command=[/sfx /sfxstorage C:\\u] 1 2 "
     "in=0xFFFFFFFF\n"
     "instcoreUpdateFilesEx oem=[acme] command=[/sfx] 1 2 in=0x20000000\nunloaded\n"},
    {"storage folder with spaces, unquoted", Library::kFull, Library::kNone,
     "instcoreUpdatePackages 0 0x20000001", nullptr, "C:\\My Update\\", Updated, 0, 0x20000001u, 0,
     false,
     "instcoreUpdatePackages oem=null command=[/sfx /sfxstorage C:\\My Update\\] 1 2 "
     "in=0xFFFFFFFF\nunloaded\n"},
    {"empty storage folder", Library::kFull, Library::kNone, "instcoreUpdatePackages 0 0x20000001",
     nullptr, "", Updated, 0, 0x20000001u, 0, false,
     "instcoreUpdatePackages oem=null command=[/sfx /sfxstorage ] 1 2 "
     "in=0xFFFFFFFF\nunloaded\n"},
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

INSTANTIATE_TEST_SUITE_P(Cases, SetupLibraryCallTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& param) {
                           return test_support::TestNameOf(param.param.name);
                         });

}  // namespace
}  // namespace qdbupd
