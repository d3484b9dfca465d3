// Runs the built qdbupd against installations written to the registry and
// checks the exit code of every outcome a run can reach, and natively the
// exact title and text it shows.  Under wine the message box would wait for
// a user, so there every run is silent and the exit code is checked.

#include <gtest/gtest.h>

#include <cctype>
#include <functional>
#include <string>
#include <vector>

#include "package_writer.h"
#include "platform/testing.h"
#include "support/reg_writer.h"
#include "support/test_files.h"

namespace qdbupd {
namespace {

using testing::RegWriter;

const char kKey[] = "HKEY_LOCAL_MACHINE\\Software\\Brantel Software\\Pelnor\\4.0";
const char kOemKey[] =
    "HKEY_LOCAL_MACHINE\\Software\\Brantel Software\\Pelnor\\xyz\\4.0";

const char kText258[] =
    "Extracting from the file archive failed. It's probably broken, download "
    "again, please.";
const char kText260[] =
    "Pelnor 4 is probably not yet installed or the installation is broken.\n"
    "Download full install package and reinstall, please.";
const char kCzech260[] =
    "Pelnor 4 pravděpodobně není nainstalován, nebo je instalace poškozena.\n"
    "Stáhněte, prosím, plný instalační soubor a přeinstalujte.";
const char kCzech260Ascii[] =
    "Pelnor 4 pravd?podobn? nen? nainstalov?n, nebo je instalace po?kozena.\n"
    "St?hn?te, pros?m, pln? instala?n? soubor a p?einstalujte.";

std::string ProgramPath() { return testing::BuildMachinePath(QDBUPD_PROGRAM_PATH); }

struct Row {
  const char* name;
  std::function<void(RegWriter&, const std::string& folder)> registry;  // null: none
  // The run's storage folder holds this as "prod-ed_alpha.qdu" (nothing when
  // null) and is named where the arguments say STORAGE.
  std::function<std::string()> package;
  const char* arguments;
  const char* locale;  // LC_ALL of the run
  int exitCode;
  // What the native run shows: the stream, title and text; a null title
  // means nothing is shown.
  bool onStandardError;
  const char* title;
  const char* text;
};

void Installed(RegWriter& r, const std::string& folder) {
  r.Key(kKey).String("Pelnor4ProgramFolder", folder).Dword("SetupVersion", 1110);
}

// The installation's setup.ini has QDB 12AB35-01; the packages below offer
// other versions.
const char kSetupIni[] =
    "[Parts]\r\npart.program=program-456\r\npart.qdb=qdb-12AB3501\r\n"
    "part.setup=setup-456\r\n";

std::string Package(int32_t qdb, int32_t setup, std::vector<uint32_t> refused = {},
                    const std::string& more = "") {
  std::string file;
  EXPECT_TRUE(qdbpack::PackPackage(
      qdbpack::PackageChunks({{"qdb", "qdb", qdb}, {"setup", "setup", setup}}, refused) +
          more,
      &file));
  return file;
}

const char kText257[] = "QDB database is already up to date.";
const char kText262[] =
    "Can't install QDB update. Please, report following errorcodes:\n"
    "Ver:4.8.1110\nSI: 0x00000002\nST: 0xFFFFFFFF\nLE: 0x00000000.";
const char kText264[] =
    "This program updates QDB database only for program version 4.8.1100 or less.\n"
    "Installed program version is 4.8.1110.\n"
    "Please download the latest qdbupdate again.";
const char kText265[] =
    "This QDB database requires latest program version.\n"
    "Please download and update program using full setup, then run qdb update again.";
const char kText266[] =
    "This QDB database is older then currently installed. You don't need to update QDB.";

const Row kRows[] = {
    {"silent without installation", nullptr, nullptr, "/silent", "C", 4, true, nullptr, ""},
    {"without installation", nullptr, nullptr, "", "C", 4, true, "Error", kText260},
    {"czech in a UTF-8 locale", nullptr, nullptr, "/lang cze", "C.UTF-8", 4, true, "Chyba",
     kCzech260},
    {"czech in the C locale", nullptr, nullptr, "/lang cze", "C", 4, true, "Chyba",
     kCzech260Ascii},
    {"installed, no package", Installed, nullptr, "/sfxstorage STORAGE", "C", 2, true, "Error",
     kText258},
    {"installed, no package, silent", Installed, nullptr, "/silent", "C", 2, true, nullptr, ""},
    {"unknown edition",
     [](RegWriter& r, const std::string& folder) {
       Installed(r, folder);
       r.String("Product", "ED_ALPHA");
     },
     nullptr, "", "C", 2, true, "Error", kText258},
    {"setup version stored as text",
     [](RegWriter& r, const std::string& folder) {
       r.Key(kKey).String("Pelnor4ProgramFolder", folder).String("SetupVersion", "1110");
     },
     nullptr, "", "C", 4, true, "Error", kText260},
    {"oem installation",
     [](RegWriter& r, const std::string& folder) {
       r.Key(kOemKey).String("Pelnor4ProgramFolder", folder).Dword("SetupVersion", 1110);
     },
     nullptr, "/oem xyz /silent", "C", 2, true, nullptr, ""},
    {"oem name without its key", Installed, nullptr, "/oem xyz", "C", 4, true, "Error", kText260},
    {"already current", Installed, [] { return Package(0x12AB3501, 1110); },
     "/sfxstorage STORAGE", "C", 1, false, "Message", kText257},
    {"package older", Installed, [] { return Package(0x12AB3400, 1110); },
     "/sfxstorage STORAGE", "C", 10, true, "Error", kText266},
    {"program too new", Installed, [] { return Package(0x12AB3601, 1100); },
     "/sfxstorage STORAGE", "C", 8, true, "Error", kText264},
    {"needs latest program", Installed,
     [] { return Package(0x12AB3601, 1120, {1100, 1110}); }, "/sfxstorage STORAGE", "C",
     9, true, "Error", kText265},
    {"needs latest program, a later part broken", Installed,
     [] {
       return Package(0x12AB3601, 1120, {1110},
                      qdbpack::Chunk("PART", qdbpack::Chunk("TYPE", "qdb")));
     },
     "/sfxstorage STORAGE", "C", 9, true, "Error", kText265},
    {"broken package", Installed,
     [] {
       std::string file = Package(0x12AB3601, 1120);
       file[file.size() - 1] ^= 1;  // the Adler-32 no longer matches
       return file;
     },
     "/sfxstorage STORAGE", "C", 2, true, "Error", kText258},
    {"package of ten bytes", Installed, [] { return Package(0x12AB3601, 1120).substr(0, 10); },
     "/sfxstorage STORAGE", "C", 2, true, "Error", kText258},
    {"package with a VERS of two bytes", Installed,
     [] {
       std::string file;
       EXPECT_TRUE(qdbpack::PackPackage(
           qdbpack::Chunk("PART", qdbpack::Chunk("TYPE", "qdb") +
                                      qdbpack::Chunk("NAME", "qdb") +
                                      qdbpack::Chunk("VERS", "12")),
           &file));
       return file;
     },
     "/sfxstorage STORAGE /lang eng", "C", 2, true, "Error", kText258},
    {"update wanted, no setup library yet", Installed,
     [] { return Package(0x12AB3601, 1110); }, "/sfxstorage STORAGE", "C", 6, true,
     "Error", kText262},
    {"update wanted, silent", Installed, [] { return Package(0x12AB3601, 1110); },
     "/silent /sfxstorage STORAGE", "C", 6, true, nullptr, ""},
};

class EndToEndTest : public ::testing::TestWithParam<Row> {
 protected:
  void TearDown() override {
    (void)platform::testing::UseRegistryForChildren("");
    platform::testing::SetEnvironment("LC_ALL", nullptr);
  }
  testing::TempDir dir_;
};

TEST_P(EndToEndTest, ExitCodeAndMessage) {
  const Row& row = GetParam();
  std::string registry;
  if (row.registry) {
    RegWriter writer;
    row.registry(writer, dir_.File("Prog"));
    registry = dir_.File("registry.reg");
    writer.Save(registry);
  }
  ASSERT_TRUE(platform::testing::UseRegistryForChildren(registry));
  platform::testing::SetEnvironment("LC_ALL", row.locale);
  testing::WriteFile(dir_.File("Prog/setup/setup.ini"), kSetupIni);
  const std::string storage = dir_.File("update");
  testing::WriteFile(dir_.File("update/readme.txt"), "");
  if (row.package) testing::WriteFile(dir_.File("update/prod-ed_alpha.qdu"), row.package());

  std::string arguments = row.arguments;
  const size_t at = arguments.find("STORAGE");
  if (at != std::string::npos) arguments.replace(at, 7, "\"" + storage + "\"");
#if defined(_WIN32)
  const bool checkMessage = false;
  if (arguments.find("/silent") == std::string::npos) arguments += " /silent";
#else
  const bool checkMessage = true;
#endif
  const std::string out = dir_.File("out.txt");
  const std::string err = dir_.File("err.txt");
  const int exitCode = platform::testing::RunProcess(
      "\"" + ProgramPath() + "\" " + arguments, out, err);
  EXPECT_EQ(exitCode, row.exitCode);
  if (!checkMessage) return;

  std::string shown;
  if (row.title) {
    shown = std::string(row.title) + "\n" + row.text;
    if (shown.back() != '\n') shown += '\n';
  }
  EXPECT_EQ(testing::ReadFile(err), row.onStandardError ? shown : "");
  EXPECT_EQ(testing::ReadFile(out), row.onStandardError ? "" : shown);
}

INSTANTIATE_TEST_SUITE_P(Outcomes, EndToEndTest, ::testing::ValuesIn(kRows),
                         [](const ::testing::TestParamInfo<Row>& param) {
                           std::string name;
                           for (const char* p = param.param.name; *p; ++p) {
                             name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
                           }
                           return name;
                         });

}  // namespace
}  // namespace qdbupd
