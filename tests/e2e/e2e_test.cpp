// Runs the built qdbupd as a user runs it, against installations written to
// the registry, with the reference setup library (or the scriptable fake)
// in the setup folder, and checks the exit code of every outcome a run can
// reach and, natively, the exact title and text it shows, in English and in
// Czech.  Under wine the message box would wait for a user, so there every
// run is silent and the exit code is checked.

#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "folder_lock.h"
#include "package_writer.h"
#include "support/reg_writer.h"
#include "support/signed_files.h"
#include "support/test_files.h"
#include "support/test_services.h"

namespace qdbupd {
namespace {

using test_support::RegWriter;

const std::string kKey = test_support::ProductKey();
const std::string kOemKey = test_support::ProductKey("xyz");

// The texts as the user sees them, English and Czech.
struct Shown {
  const char* title;  // null: nothing is shown
  const char* text;
};
constexpr Shown kNothing = {nullptr, ""};
constexpr Shown kUpdated = {"Message", "Database updated from 12AB35-01 to 12AB36-01.\n"};
constexpr Shown kUpdatedCzech = {
    "Zpráva", "Databáze QDB byla aktualizována z verze 12AB35-01 na verzi 12AB36-01.\n"};
constexpr Shown kCurrent = {"Message", "QDB database is already up to date."};
constexpr Shown kCurrentCzech = {"Zpráva", "Databáze QDB je již aktuální."};
constexpr Shown kBroken = {"Error",
                           "Extracting from the file archive failed. It's probably broken, "
                           "download again, please."};
constexpr Shown kBrokenCzech = {
    "Chyba", "Souborový archív je pravděpodobně poškozen. Stáhněte jej znovu, prosím."};
constexpr Shown kNotInstalled = {
    "Error",
    "Pelnor 4 is probably not yet installed or the installation is broken.\n"
    "Download full install package and reinstall, please."};
constexpr Shown kNotInstalledCzech = {
    "Chyba",
    "Pelnor 4 pravděpodobně není nainstalován, nebo je instalace poškozena.\n"
    "Stáhněte, prosím, plný instalační soubor a přeinstalujte."};
constexpr Shown kNoLibrary = {"Error",
                              "Can't install QDB update. Please, report following errorcodes:\n"
                              "Ver:4.8.1110\nSI: 0x00000002\nST: 0xFFFFFFFF\nLE: 0x00000000."};
constexpr Shown kNoLibraryCzech = {
    "Chyba",
    "Nelze nainstalovat novou verzi.\nProsím, dejte nám na vědomí tyto chybové "
    "hodnoty:\nVer:4.8.1110\nSI: 0x00000002\nST: 0xFFFFFFFF\nLE: 0x00000000."};
// The look-up of instcoreUpdatePackages failed (127): nothing was called.
constexpr Shown kNoFirstEntry = {"Error",
                                 "Can't install QDB update. Please, report following errorcodes:\n"
                                 "Ver:4.8.1110\nSI: 0x00000002\nST: 0xFFFFFFFF\nLE: 0x0000007F."};
constexpr Shown kNoFirstEntryCzech = {
    "Chyba",
    "Nelze nainstalovat novou verzi.\nProsím, dejte nám na vědomí tyto chybové "
    "hodnoty:\nVer:4.8.1110\nSI: 0x00000002\nST: 0xFFFFFFFF\nLE: 0x0000007F."};
constexpr Shown kDatabaseRefused = {
    "Error",
    "Can't install QDB update. Please, report following errorcodes:\n"
    "Ver:4.8.1110\nSI: 0x00000001\nST: 0x2000000B\nLE: 0x00000000."};
constexpr Shown kDatabaseRefusedCzech = {
    "Chyba",
    "Nelze nainstalovat novou verzi.\nProsím, dejte nám na vědomí tyto chybové "
    "hodnoty:\nVer:4.8.1110\nSI: 0x00000001\nST: 0x2000000B\nLE: 0x00000000."};
constexpr Shown kSecondCallFailed = {
    "Error",
    "Can't install QDB update. Please, report following errorcodes:\n"
    "Ver:4.8.1110\nSI: 0x00000005\nST: 0x2000000A\nLE: 0x00000000."};
constexpr Shown kSecondCallFailedCzech = {
    "Chyba",
    "Nelze nainstalovat novou verzi.\nProsím, dejte nám na vědomí tyto chybové "
    "hodnoty:\nVer:4.8.1110\nSI: 0x00000005\nST: 0x2000000A\nLE: 0x00000000."};
constexpr Shown kBusy = {
    "Error",
    "Pelnor Updater is already running, that could mean internet connection problem.\n"
    "If your computer is connected to internet and you are using third-party firewall "
    "(not Windows Firewall), check if process pelnor.setup has allowed access to "
    "internet.\nIf you don't have internet connection, set pelnor updates to manual. "
    "Then try to end process 'pelnor.setup' using Task Manager and run this program "
    "again."};
constexpr Shown kBusyCzech = {
    "Chyba",
    "Instalační program je právě využíván jinou částí pelnoru. Zkuste to za chvíli "
    "znovu, prosím."};
constexpr Shown kTooNew = {
    "Error",
    "This program updates QDB database only for program version 4.8.1100 or less.\n"
    "Installed program version is 4.8.1110.\nPlease download the latest qdbupdate again."};
constexpr Shown kTooNewCzech = {
    "Chyba",
    "Tento program slouží k aktualizaci databáze pouze do verze programu 4.8.1100.\n"
    "Nainstalována je verze 4.8.1110.\nStáhněte si znovu poslední verzi."};
constexpr Shown kNeedsLatest = {
    "Error",
    "This QDB database requires latest program version.\n"
    "Please download and update program using full setup, then run qdb update again."};
constexpr Shown kNeedsLatestCzech = {
    "Chyba",
    "Tato verze databáze vyžaduje novou verzi programu.\nStáhněte plnou instalaci a "
    "zaktualizujte program, poté znovu spusťte aktualizaci databáze"};
constexpr Shown kOlder = {
    "Error", "This QDB database is older then currently installed. You don't need to update QDB."};
constexpr Shown kOlderCzech = {
    "Chyba",
    "Tato verze databáze je starší než aktuálně nainstalovaná. Aktualizace není "
    "potřeba."};
constexpr Shown kNotInstalledAscii = {
    "Chyba",
    "Pelnor 4 pravd?podobn? nen? nainstalov?n, nebo je instalace po?kozena.\n"
    "St?hn?te, pros?m, pln? instala?n? soubor a p?einstalujte."};

std::string ProgramPath() { return test_support::BuildMachinePath(QDBUPD_PROGRAM_PATH); }

// What lies in the installation's setup folder as instcore.dll.
// kReferenceWithCrashPoints is the tests' build of the reference library,
// which QDBUPD_INSTCORE_CRASH_AT kills at a point of its work (native only).
enum class Library { kNone, kReference, kReferenceWithCrashPoints, kFake, kWithoutFirstEntry };

using Keys = std::function<void(RegWriter&, const std::string& folder)>;
using PackageFile = std::function<std::string()>;
using Check = std::function<void(const test_support::TempDir&)>;

// One row of the outcome table, named field by field: what a row does not
// say keeps its default.
struct Row {
  explicit Row(const char* rowName) : name(rowName) {}
  Row& Registry(Keys keys) {
    registry = std::move(keys);
    return *this;
  }
  // The storage folder holds this as "prod-ed_alpha.qdu" (nothing when not
  // given) besides a database file qdb/main.qdb.
  Row& Offers(PackageFile file) {
    package = std::move(file);
    return *this;
  }
  Row& NoLibrary() {
    library = Library::kNone;
    return *this;
  }
  // The fake without instcoreUpdatePackages.
  Row& LibraryWithoutFirstEntry() {
    library = Library::kWithoutFirstEntry;
    return *this;
  }
  Row& FakeLibrary(const char* script) {
    library = Library::kFake;
    fakeScript = script;
    return *this;
  }
  Row& LockHeld() {
    lockHeld = true;
    return *this;
  }
  // The update's database file with one byte changed after it was signed.
  Row& DamagedDatabase() {
    damagedDatabase = true;
    return *this;
  }
  // STORAGE stands for the storage folder.
  Row& Arguments(const char* text) {
    arguments = text;
    return *this;
  }
  Row& Ends(int code, Shown inEnglish, Shown inCzech) {
    exitCode = code;
    english = inEnglish;
    czech = inCzech;
    return *this;
  }
  Row& Afterwards(Check check) {
    afterwards = std::move(check);
    return *this;
  }

  const char* name;
  Keys registry;  // null: no installation in the registry
  PackageFile package;
  Library library = Library::kReference;
  const char* fakeScript = "";  // the fake library's answers
  bool lockHeld = false;        // another updater holds the setup folder's lock
  bool damagedDatabase = false;
  const char* arguments = "";
  const char* locale = "C";  // LC_ALL of the run
  int exitCode = 0;
  Shown english = kNothing;
  Shown czech = kNothing;  // shown with "/lang cze" in a UTF-8 locale
  Check afterwards;        // what the installation must look like; null: unchanged
};

void Installed(RegWriter& r, const std::string& folder) {
  r.Key(kKey).String("Pelnor4ProgramFolder", folder).Dword("SetupVersion", 1110);
}

// The installation's setup.ini has QDB 12AB35-01 and its database file is
// "old"; the packages below offer other versions.
const char kSetupIni[] =
    "[Parts]\r\npart.program=program-456\r\npart.qdb=qdb-12AB3501\r\n"
    "part.setup=setup-456\r\n";

std::string Package(int32_t qdb, int32_t setup, std::vector<uint32_t> refused = {},
                    const std::string& more = "") {
  std::string file;
  EXPECT_TRUE(qdbpack::PackPackage(
      qdbpack::PackageChunks({{"qdb", "qdb", qdb}, {"setup", "setup", setup}}, refused) + more,
      &file));
  return file;
}
std::string Newer() { return Package(0x12AB3601, 1110); }

// A database file of the update: text, signed as a release signs it.
std::string Database(const std::string& text) { return test_support::Signed(text, TextSigned); }

void ExpectUpdated(const test_support::TempDir& dir) {
  EXPECT_EQ(test_support::ReadFile(dir.File("Prog/setup/setup.ini")),
            "[Parts]\r\npart.program=program-456\r\npart.qdb=qdb-12AB3601\r\n"
            "part.setup=setup-456\r\n");
  EXPECT_EQ(test_support::ReadFile(dir.File("Prog/qdb/main.qdb")), Database("new"));
}

const char kStorage[] = "/sfxstorage STORAGE";

const Row kRows[] = {
    Row("updated")
        .Registry(Installed)
        .Offers(Newer)
        .Arguments(kStorage)
        .Ends(0, kUpdated, kUpdatedCzech)
        .Afterwards(ExpectUpdated),
    Row("updated, silent")
        .Registry(Installed)
        .Offers(Newer)
        .Arguments("/silent /sfxstorage STORAGE")
        .Ends(0, kNothing, kNothing)
        .Afterwards(ExpectUpdated),
    Row("library had nothing to do")
        .Registry(Installed)
        .Offers(Newer)
        .FakeLibrary("instcoreUpdatePackages 0 0x20000001")
        .Arguments(kStorage)
        .Ends(0, kCurrent, kCurrentCzech),
    Row("already current")
        .Registry(Installed)
        .Offers([] { return Package(0x12AB3501, 1110); })
        .Arguments(kStorage)
        .Ends(1, kCurrent, kCurrentCzech),
    Row("package older")
        .Registry(Installed)
        .Offers([] { return Package(0x12AB3400, 1110); })
        .Arguments(kStorage)
        .Ends(10, kOlder, kOlderCzech),
    Row("program too new")
        .Registry(Installed)
        .Offers([] { return Package(0x12AB3601, 1100); })
        .Arguments(kStorage)
        .Ends(8, kTooNew, kTooNewCzech),
    Row("needs latest program")
        .Registry(Installed)
        .Offers([] {
          return Package(0x12AB3601, 1120, {1100, 1110});
        })
        .Arguments(kStorage)
        .Ends(9, kNeedsLatest, kNeedsLatestCzech),
    Row("needs latest program, a later part broken")
        .Registry(Installed)
        .Offers([] {
          return Package(0x12AB3601, 1120, {1110},
                         qdbpack::Chunk("PART", qdbpack::Chunk("TYPE", "qdb")));
        })
        .Arguments(kStorage)
        .Ends(9, kNeedsLatest, kNeedsLatestCzech),
    Row("broken package")
        .Registry(Installed)
        .Offers([] {
          std::string file = Newer();
          file[file.size() - 1] ^= 1;  // the Adler-32 no longer matches
          return file;
        })
        .Arguments(kStorage)
        .Ends(2, kBroken, kBrokenCzech),
    Row("package of ten bytes")
        .Registry(Installed)
        .Offers([] { return Newer().substr(0, 10); })
        .Arguments(kStorage)
        .Ends(2, kBroken, kBrokenCzech),
    Row("package with a VERS of two bytes")
        .Registry(Installed)
        .Offers([] {
          std::string file;
          EXPECT_TRUE(qdbpack::PackPackage(
              qdbpack::Chunk("PART", qdbpack::Chunk("TYPE", "qdb") + qdbpack::Chunk("NAME", "qdb") +
                                         qdbpack::Chunk("VERS", "12")),
              &file));
          return file;
        })
        .Arguments(kStorage)
        .Ends(2, kBroken, kBrokenCzech),
    Row("installed, no package")
        .Registry(Installed)
        .Arguments(kStorage)
        .Ends(2, kBroken, kBrokenCzech),
    Row("installed, no package, silent")
        .Registry(Installed)
        .Arguments("/silent")
        .Ends(2, kNothing, kNothing),
    Row("unknown edition")
        .Registry([](RegWriter& r, const std::string& folder) {
          Installed(r, folder);
          r.String("Product", "ED_ALPHA");
        })
        .Offers(Newer)
        .Arguments(kStorage)
        .Ends(2, kBroken, kBrokenCzech),
    Row("no setup library")
        .Registry(Installed)
        .Offers(Newer)
        .NoLibrary()
        .Arguments(kStorage)
        .Ends(6, kNoLibrary, kNoLibraryCzech),
    Row("setup library without its first entry point")
        .Registry(Installed)
        .Offers(Newer)
        .LibraryWithoutFirstEntry()
        .Arguments(kStorage)
        .Ends(6, kNoFirstEntry, kNoFirstEntryCzech),
    Row("second call busy is a failure")
        .Registry(Installed)
        .Offers(Newer)
        .FakeLibrary("instcoreUpdateFilesEx 5 0x2000000A")
        .Arguments(kStorage)
        .Ends(6, kSecondCallFailed, kSecondCallFailedCzech),
    // The reference library verifies every database file before it
    // replaces anything: one changed after signing changes nothing.
    Row("a database file changed after signing")
        .Registry(Installed)
        .Offers(Newer)
        .DamagedDatabase()
        .Arguments(kStorage)
        .Ends(6, kDatabaseRefused, kDatabaseRefusedCzech),
    Row("another updater holds the installation")
        .Registry(Installed)
        .Offers(Newer)
        .LockHeld()
        .Arguments(kStorage)
        .Ends(7, kBusy, kBusyCzech),
    Row("without installation")
        .Offers(Newer)
        .NoLibrary()
        .Ends(4, kNotInstalled, kNotInstalledCzech),
    Row("silent without installation").NoLibrary().Arguments("/silent").Ends(4, kNothing, kNothing),
    Row("czech in the C locale")
        .NoLibrary()
        .Arguments("/lang cze")
        .Ends(4, kNotInstalledAscii, kNotInstalledCzech),
    Row("setup version stored as text")
        .Registry([](RegWriter& r, const std::string& folder) {
          r.Key(kKey).String("Pelnor4ProgramFolder", folder).String("SetupVersion", "1110");
        })
        .Offers(Newer)
        .Arguments(kStorage)
        .Ends(4, kNotInstalled, kNotInstalledCzech),
    Row("oem installation")
        .Registry([](RegWriter& r, const std::string& folder) {
          r.Key(kOemKey).String("Pelnor4ProgramFolder", folder).Dword("SetupVersion", 1110);
        })
        .Arguments("/oem xyz /silent")
        .Ends(2, kNothing, kNothing),
    Row("oem name without its key")
        .Registry(Installed)
        .Offers(Newer)
        .Arguments("/oem xyz /sfxstorage STORAGE")
        .Ends(4, kNotInstalled, kNotInstalledCzech),
};

// Writes the installation below dir (registry, program and setup folders,
// setup.ini, database file, setup library) and the storage folder "update"
// with its database file and, when package is given, its package.
void PrepareInstallation(const test_support::TempDir& dir,
                         const std::function<void(RegWriter&, const std::string&)>& keys,
                         const std::function<std::string()>& package, Library library,
                         const char* fakeScript, bool damagedDatabase = false) {
  std::string registry;
  if (keys) {
    RegWriter writer;
    keys(writer, dir.File("Prog"));
    registry = dir.File("registry.reg");
    writer.Save(registry);
  }
  ASSERT_TRUE(test_services::UseRegistryForChildren(registry));
  test_support::WriteFile(dir.File("Prog/setup/setup.ini"), kSetupIni);
  test_support::WriteFile(dir.File("Prog/qdb/main.qdb"), "old");
  if (library == Library::kReference) {
    test_support::CopyTestFile(test_support::BuildMachinePath(QDBUPD_REFERENCE_INSTCORE),
                               dir.File("Prog/setup/instcore.dll"));
#if !defined(_WIN32)
  } else if (library == Library::kReferenceWithCrashPoints) {
    test_support::CopyTestFile(QDBUPD_CRASHING_INSTCORE, dir.File("Prog/setup/instcore.dll"));
#endif
  } else if (library == Library::kWithoutFirstEntry) {
    test_support::CopyTestFile(test_support::BuildMachinePath(QDBUPD_FAKE_INSTCORE_NO_FIRST),
                               dir.File("Prog/setup/instcore.dll"));
  } else if (library == Library::kFake) {
    test_support::CopyTestFile(test_support::BuildMachinePath(QDBUPD_FAKE_INSTCORE),
                               dir.File("Prog/setup/instcore.dll"));
    test_support::WriteFile(dir.File("script.txt"), fakeScript);
    test_services::SetEnvironment("QDBUPD_FAKE_INSTCORE", dir.File("script.txt").c_str());
  }
  std::string database = Database("new");
  if (damagedDatabase) database[1] ^= 0x01;  // a letter, which the text signature covers
  test_support::WriteFile(dir.File("update/qdb/main.qdb"), database);
  if (package) test_support::WriteFile(dir.File("update/prod-ed_alpha.qdu"), package());
}

std::string Quoted(const std::string& text) { return "\"" + text + "\""; }

class EndToEndTest : public ::testing::TestWithParam<Row> {
 protected:
  void TearDown() override {
    (void)test_services::UseRegistryForChildren("");
    test_services::SetEnvironment("LC_ALL", nullptr);
    test_services::SetEnvironment("QDBUPD_FAKE_INSTCORE", nullptr);
  }

  // One run in a fresh installation; checks what it shows and leaves.
  void RunIn(const Row& row, const std::string& extraArguments, const char* locale,
             const Shown& expected) {
    test_support::TempDir dir;
    PrepareInstallation(dir, row.registry, row.package, row.library, row.fakeScript,
                        row.damagedDatabase);
    test_services::SetEnvironment("LC_ALL", locale);

    std::string arguments = std::string(row.arguments) + extraArguments;
    const size_t at = arguments.find("STORAGE");
    if (at != std::string::npos) arguments.replace(at, 7, Quoted(dir.File("update")));
#if defined(_WIN32)
    const bool checkMessage = false;
    if (arguments.find("/silent") == std::string::npos) arguments += " /silent";
#else
    const bool checkMessage = true;
#endif
    const std::string out = dir.File("out.txt");
    const std::string err = dir.File("err.txt");
    int exitCode;
    {
      instcore::FolderLock lock;  // another updater's
      if (row.lockHeld) {
        ASSERT_EQ(lock.TryLock(dir.File("Prog/setup/instcore.lock")),
                  instcore::FolderLock::Result::kLocked);
      }
      exitCode = test_services::RunProcess(Quoted(ProgramPath()) + " " + arguments, out, err);
    }
    EXPECT_EQ(exitCode, row.exitCode);
    if (row.afterwards) {
      row.afterwards(dir);
    } else {
      EXPECT_EQ(test_support::ReadFile(dir.File("Prog/setup/setup.ini")), kSetupIni);
      EXPECT_EQ(test_support::ReadFile(dir.File("Prog/qdb/main.qdb")), "old");
    }
    if (!checkMessage) return;

    std::string shown;
    if (expected.title) {
      shown = std::string(expected.title) + "\n" + expected.text;
      if (shown.back() != '\n') shown += '\n';
    }
    const bool error = row.exitCode >= 2;
    EXPECT_EQ(test_support::ReadFile(err), error ? shown : "");
    EXPECT_EQ(test_support::ReadFile(out), error ? "" : shown);
  }
};

TEST_P(EndToEndTest, EnglishExitCodeAndMessage) {
  const Row& row = GetParam();
  RunIn(row, "", row.locale, row.english);
}

TEST_P(EndToEndTest, CzechExitCodeAndMessage) {
  const Row& row = GetParam();
  RunIn(row, " /lang cze", "C.UTF-8", row.czech);
}

#if !defined(_WIN32)
// An update killed (SIGKILL) at every point of the reference library's
// work, one run per point: setup.ini and each database file are wholly old
// or wholly new afterwards, and the next run completes the update.
TEST(KilledUpdateTest, EveryFileWhollyOldOrNewAndTheNextRunCompletes) {
  const std::string newIni =
      "[Parts]\r\npart.program=program-456\r\npart.qdb=qdb-12AB3601\r\npart.setup=setup-456\r\n";
  int killed = 0;
  int torn = 0;
  bool ranThrough = false;
  for (int point = 1; point < 100 && !ranThrough; ++point) {
    test_support::TempDir dir;
    PrepareInstallation(dir, Installed, Newer, Library::kReferenceWithCrashPoints, "");
    test_support::WriteFile(dir.File("Prog/qdb/extra.qdb"), "old extra");
    test_support::WriteFile(dir.File("update/qdb/extra.qdb"), Database("new extra"));
    test_support::WriteFile(dir.File("update/qdb/added.qdb"), Database("new added"));
    const std::string command =
        Quoted(ProgramPath()) + " /silent /sfxstorage " + Quoted(dir.File("update"));
    const std::string out = dir.File("out.txt");
    test_services::SetEnvironment("QDBUPD_INSTCORE_CRASH_AT", std::to_string(point).c_str());
    const int code = test_services::RunProcess(command, out, out + ".err");
    test_services::SetEnvironment("QDBUPD_INSTCORE_CRASH_AT", nullptr);
    if (code == 0) {  // past the last point: the update ran through
      ExpectUpdated(dir);
      ranThrough = true;
      continue;
    }
    EXPECT_EQ(code, 128 + 9) << point;
    ++killed;
    const std::string ini = test_support::ReadFile(dir.File("Prog/setup/setup.ini"));
    const std::string main = test_support::ReadFile(dir.File("Prog/qdb/main.qdb"));
    const std::string extra = test_support::ReadFile(dir.File("Prog/qdb/extra.qdb"));
    const std::string added = test_support::ReadFile(dir.File("Prog/qdb/added.qdb"));
    const bool whole = (ini == kSetupIni || ini == newIni) &&
                       (main == "old" || main == Database("new")) &&
                       (extra == "old extra" || extra == Database("new extra")) &&
                       (added.empty() || added == Database("new added"));
    torn += !whole;
    EXPECT_TRUE(whole) << point << ": " << ini << " / " << main << " / " << extra;
    // setup.ini names the new version only when every file is new.
    if (ini == newIni) {
      EXPECT_EQ(main + extra + added,
                Database("new") + Database("new extra") + Database("new added"))
          << point;
    }
    const int next = test_services::RunProcess(command, out, out + ".err");
    EXPECT_TRUE(next == 0 || next == 1) << point << ": " << next;
    ExpectUpdated(dir);
    EXPECT_EQ(test_support::ReadFile(dir.File("Prog/qdb/extra.qdb")), Database("new extra"))
        << point;
    EXPECT_EQ(test_support::ReadFile(dir.File("Prog/qdb/added.qdb")), Database("new added"))
        << point;
  }
  (void)test_services::UseRegistryForChildren("");
  std::printf("runs killed: %d, runs torn: %d\n", killed, torn);
  EXPECT_TRUE(ranThrough) << "more points than the test tries";
  EXPECT_GE(killed, 10);
  EXPECT_EQ(torn, 0);
}

// A copy of the program with one byte changed does not verify itself: it
// ends with PackageBroken before it reads its command line, so its message
// shows despite /silent, in the user's language despite /lang.  (Under wine
// the box would wait for a user: messagebox_ok_test.sh presses OK on it.)
TEST(TamperedProgramTest, EndsPackageBrokenWhateverTheCommandLineSays) {
  test_support::TempDir dir;
  PrepareInstallation(dir, Installed, Newer, Library::kReference, "");
  std::string program = test_support::ReadFile(ProgramPath());
  // One letter of a text that the program reads only after it verified
  // itself, so that the copy still starts (a sanitizer build checks its
  // own data at start-up).
  const size_t at = program.find("Pelnor4ProgramFolder");
  ASSERT_NE(at, std::string::npos);
  program[at] ^= 0x01;
  const std::string copy = dir.File("qdbupd");
  test_support::WriteFile(copy, program);
  std::filesystem::permissions(copy, std::filesystem::perms::owner_all);
  const struct {
    const char* locale;
    const Shown& shown;
  } kLanguages[] = {{"C", kBroken}, {"cs_CZ.UTF-8", kBrokenCzech}};
  for (const auto& language : kLanguages) {
    test_services::SetEnvironment("LC_ALL", language.locale);
    const std::string out = dir.File("out.txt");
    EXPECT_EQ(test_services::RunProcess(
                  Quoted(copy) + " /silent /lang eng /sfxstorage " + Quoted(dir.File("update")),
                  out, out + ".err"),
              2);
    const std::string shown = test_support::ReadFile(out + ".err");
    // The Czech text needs the Czech locale on this machine; without it
    // the letters that ASCII lacks show as '?'.
    EXPECT_EQ(shown.substr(0, shown.find('\n')), language.shown.title) << language.locale;
    if (std::string(language.locale) == "C") {
      EXPECT_EQ(shown, std::string(kBroken.title) + "\n" + kBroken.text + "\n");
    }
    EXPECT_EQ(test_support::ReadFile(out), "");
  }
  EXPECT_EQ(test_support::ReadFile(dir.File("Prog/setup/setup.ini")), kSetupIni);
  test_services::SetEnvironment("LC_ALL", nullptr);
  (void)test_services::UseRegistryForChildren("");
}
#endif

// The setup folder's lock as another updater holds it: the run is told
// busy and changes nothing; once the lock is free, the same run updates.
TEST(LockedInstallationTest, BusyWhileLockedThenUpdated) {
  test_support::TempDir dir;
  PrepareInstallation(dir, Installed, Newer, Library::kReference, "");
  const std::string command =
      Quoted(ProgramPath()) + " /silent /sfxstorage " + Quoted(dir.File("update"));
  const std::string out = dir.File("out.txt");
  {
    instcore::FolderLock lock;
    ASSERT_EQ(lock.TryLock(dir.File("Prog/setup/instcore.lock")),
              instcore::FolderLock::Result::kLocked);
    EXPECT_EQ(test_services::RunProcess(command, out, out + ".err"), 7);
    EXPECT_EQ(test_support::ReadFile(dir.File("Prog/setup/setup.ini")), kSetupIni);
    EXPECT_EQ(test_support::ReadFile(dir.File("Prog/qdb/main.qdb")), "old");
  }
  EXPECT_EQ(test_services::RunProcess(command, out, out + ".err"), 0);
  ExpectUpdated(dir);
  (void)test_services::UseRegistryForChildren("");
}

// However the installation's setup.ini is written, an update lands where
// the program reads it: the first run updates (0), the second finds the
// database current (1), and the file differs only in the new value (or by
// the lines added where it had none).
TEST(SetupIniShapesTest, UpdatedThenCurrent) {
  const struct {
    const char* before;
    const char* after;
  } kShapes[] = {
      {"[Parts]\r\npart.qdb=qdb-12ab3501\r\n", "[Parts]\r\npart.qdb=qdb-12AB3601\r\n"},
      {"[Parts]\rpart.qdb=qdb-12ab3501\r", "[Parts]\rpart.qdb=qdb-12AB3601\r"},
      {"[Parts]]\r\npart.qdb=qdb-12ab3501\r\n",
       "[Parts]]\r\npart.qdb=qdb-12ab3501\r\n[Parts]\r\npart.qdb=qdb-12AB3601\r\n"},
      {"  [ parts ]  \r\n   Part.QDB   =   qdb-12ab3501   \r\n",
       "  [ parts ]  \r\n   Part.QDB   =   qdb-12AB3601   \r\n"},
      {"[Parts]\npart.qdb=\"qdb-12AB3501\"\nx=1", "[Parts]\npart.qdb=qdb-12AB3601\nx=1"},
      {"", "[Parts]\r\npart.qdb=qdb-12AB3601\r\n"},
  };
  for (const auto& shape : kShapes) {
    SCOPED_TRACE(shape.before);
    test_support::TempDir dir;
    PrepareInstallation(dir, Installed, Newer, Library::kReference, "");
    test_support::WriteFile(dir.File("Prog/setup/setup.ini"), shape.before);
    const std::string command =
        Quoted(ProgramPath()) + " /silent /sfxstorage " + Quoted(dir.File("update"));
    const std::string out = dir.File("out.txt");
    EXPECT_EQ(test_services::RunProcess(command, out, out + ".err"), 0);
    EXPECT_EQ(test_support::ReadFile(dir.File("Prog/setup/setup.ini")), shape.after);
    EXPECT_EQ(test_services::RunProcess(command, out, out + ".err"), 1);
  }
  (void)test_services::UseRegistryForChildren("");
}

// Several updaters started at once on one installation: the lock lets one
// of them update; the others find it busy, or find the update done (before
// their version check: "already current", exit 1; after it, when the
// library has nothing left to do: exit 0 with the same text).  No file is
// ever torn, and a later run finds the database current.
TEST(ConcurrentRunsTest, OneUpdatesTheOthersFindItBusyOrDone) {
  test_support::TempDir dir;
  PrepareInstallation(dir, Installed, Newer, Library::kReference, "");
  constexpr int kRuns = 6;
  int exitCodes[kRuns];
  std::string shown[kRuns];
  std::vector<std::thread> runs;
  for (int i = 0; i < kRuns; ++i) {
    runs.emplace_back([&, i] {
      const std::string out = dir.File("out" + std::to_string(i) + ".txt");
      const std::string err = dir.File("err" + std::to_string(i) + ".txt");
      std::string arguments = " /sfxstorage " + Quoted(dir.File("update"));
#if defined(_WIN32)
      arguments += " /silent";
#endif
      exitCodes[i] = test_services::RunProcess(Quoted(ProgramPath()) + arguments, out, err);
      shown[i] = test_support::ReadFile(out) + test_support::ReadFile(err);
    });
  }
  for (std::thread& run : runs) run.join();

  int updated = 0;
  for (int i = 0; i < kRuns; ++i) {
    SCOPED_TRACE(i);
    EXPECT_TRUE(exitCodes[i] == 0 || exitCodes[i] == 1 || exitCodes[i] == 7) << exitCodes[i];
#if defined(_WIN32)
    updated += exitCodes[i] == 0;
#else
    const bool reportsUpdate = shown[i] == std::string(kUpdated.title) + "\n" + kUpdated.text;
    updated += reportsUpdate;
    if (exitCodes[i] == 0 && !reportsUpdate) {
      EXPECT_EQ(shown[i], std::string(kCurrent.title) + "\n" + kCurrent.text + "\n");
    }
#endif
  }
#if defined(_WIN32)
  // Silent runs show no text to tell an update from "nothing left to do".
  EXPECT_GE(updated, 1);
#else
  EXPECT_EQ(updated, 1);
#endif
  ExpectUpdated(dir);

  const std::string out = dir.File("out.txt");
  EXPECT_EQ(test_services::RunProcess(
                Quoted(ProgramPath()) + " /silent /sfxstorage " + Quoted(dir.File("update")), out,
                out + ".err"),
            1);
  (void)test_services::UseRegistryForChildren("");
}

INSTANTIATE_TEST_SUITE_P(Outcomes, EndToEndTest, ::testing::ValuesIn(kRows),
                         [](const ::testing::TestParamInfo<Row>& param) {
                           return test_support::TestNameOf(param.param.name);
                         });

}  // namespace
}  // namespace qdbupd
