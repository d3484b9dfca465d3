/*
 * Tests how the installation is found in the registry. Each case writes a .reg fixture with
 * RegWriter, loads it through UseRegistryFixture, then checks what DiscoverInstallation puts into
 * InstallInfo and PartTable. The other tests cover where the OEM name goes in the registry key,
 * the registry readers' status codes and untouched outputs, and the edition-to-package-name
 * mapping.
 */
#include "install/installation.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "support/reg_writer.h"
#include "support/test_files.h"
#include "support/test_services.h"

namespace qdbupd {
namespace {

using test_support::RegWriter;

const std::string kKey = test_support::ProductKey();
const std::string kSubKey = test_support::ProductSubKey();

class InstallationTest : public ::testing::Test {
 protected:
  // Saves the fixture in the temp folder and loads it; ASSERT_TRUE inside a void helper only
  // returns from Use, so a failed load does not stop the calling test.
  void Use(const RegWriter& writer, RegWriter::Encoding encoding = RegWriter::Encoding::kUtf16) {
    const std::string file = dir_.File("registry.reg");
    writer.Save(file, encoding);
    ASSERT_TRUE(test_services::UseRegistryFixture(file));
  }
  void TearDown() override { (void)test_services::UseRegistryFixture(""); }

  test_support::TempDir dir_;
};

// One registry layout with what discovery should give for it; setupVersion is checked against both
// info.setupVersion and table.installedSetupVersion, with -1 where no version is read.
struct DiscoveryCase {
  const char* name;
  const char* oemName;
  std::function<void(RegWriter&)> registry;
  bool installed;
  const char* setupFolder;
  const char* product;
  int32_t setupVersion;
  const char* packageFileName;
};

TEST_F(InstallationTest, Discovery) {
  const DiscoveryCase kCases[] = {
      {"no key", "", [](RegWriter& r) { r.Key("HKEY_LOCAL_MACHINE\\Software\\Other"); }, false, "",
       "", -1, ""},
      {"folder without setup version", "",
       [](RegWriter& r) { r.Key(kKey).String("Pelnor4ProgramFolder", "C:\\Prog"); }, false,
       "C:\\Prog\\setup\\", "ed_alpha", -1, ""},
      {"empty folder", "",
       [](RegWriter& r) {
         // An empty folder counts as no installation, and unlike the case without a setup version,
         // folder and product stay empty.
         r.Key(kKey).String("Pelnor4ProgramFolder", "").Dword("SetupVersion", 1110);
       },
       false, "", "", -1, ""},
      {"complete", "",
       [](RegWriter& r) {
         r.Key(kKey)
             .String("Pelnor4ProgramFolder", "C:\\Prog")
             .String("Product", "ed_gamma")
             .Dword("SetupVersion", 1110);
       },
       true, "C:\\Prog\\setup\\", "ed_gamma", 1110, "prod-ed_gamma.qdu"},
      {"names without regard to case", "",
       [](RegWriter& r) {
         // Key path and value names differ from kKey only in case and must still be found.
         r.Key("HKEY_LOCAL_MACHINE\\SOFTWARE\\brantel software\\PELNOR\\4.0")
             .String("pelnor4programfolder", "C:\\Prog")
             .Dword("SETUPVERSION", 1110);
       },
       true, "C:\\Prog\\setup\\", "ed_alpha", 1110, "prod-ed_alpha.qdu"},
      {"folder ending in a backslash", "",
       [](RegWriter& r) {
         r.Key(kKey).String("Pelnor4ProgramFolder", "C:\\Prog\\").Dword("SetupVersion", 900);
       },
       true, "C:\\Prog\\\\setup\\", "ed_alpha", 900, "prod-ed_alpha.qdu"},
      {"product in capitals", "",
       [](RegWriter& r) {
         // Discovery keeps the product as written and still succeeds, but PackageFileNameFor
         // matches exactly, so the package name is empty.
         r.Key(kKey)
             .String("Pelnor4ProgramFolder", "C:\\Prog")
             .String("Product", "ED_ALPHA")
             .Dword("SetupVersion", 1110);
       },
       true, "C:\\Prog\\setup\\", "ED_ALPHA", 1110, ""},
      {"oem without product", "xyz",
       [](RegWriter& r) {
         // With an OEM name only the OEM key is read; the plain key's C:\Wrong and version 1 must
         // not leak in, and with no Product value the product is "oem".
         r.Key(kKey).String("Pelnor4ProgramFolder", "C:\\Wrong").Dword("SetupVersion", 1);
         r.Key(test_support::ProductKey("xyz"))
             .String("Pelnor4ProgramFolder", "C:\\Oem")
             .Dword("SetupVersion", 1200);
       },
       true, "C:\\Oem\\setup\\", "oem", 1200, "prod-ed_oem.qdu"},
      {"oem with product", "xyz",
       [](RegWriter& r) {
         r.Key(test_support::ProductKey("xyz"))
             .String("Pelnor4ProgramFolder", "C:\\Oem")
             .String("Product", "ed_beta")
             .Dword("SetupVersion", 1200);
       },
       true, "C:\\Oem\\setup\\", "ed_beta", 1200, "prod-ed_beta.qdu"},
      {"oem key missing", "xyz",
       [](RegWriter& r) {
         // A complete plain key does not help when the OEM key is missing.
         r.Key(kKey).String("Pelnor4ProgramFolder", "C:\\Prog").Dword("SetupVersion", 1);
       },
       false, "", "", -1, ""},
      {"setup version as text", "",
       [](RegWriter& r) {
         // A SetupVersion stored as text is not read as a number: version stays -1 and nothing
         // counts as installed, though folder and product are filled.
         r.Key(kKey).String("Pelnor4ProgramFolder", "C:\\Prog").String("SetupVersion", "1110");
       },
       false, "C:\\Prog\\setup\\", "ed_alpha", -1, ""},
      {"setup version all ones", "",
       [](RegWriter& r) {
         // 0xFFFFFFFF read as int32_t is -1, the same as no version, so this is not installed.
         r.Key(kKey).String("Pelnor4ProgramFolder", "C:\\Prog").Dword("SetupVersion", 0xFFFFFFFFu);
       },
       false, "C:\\Prog\\setup\\", "ed_alpha", -1, ""},
      {"setup version of two bytes", "",
       [](RegWriter& r) {
         // The bytes 56 04 read little-endian give 0x456, which is 1110.
         r.Key(kKey)
             .String("Pelnor4ProgramFolder", "C:\\Prog")
             .Hex("SetupVersion", std::string("\x56\x04", 2));
       },
       true, "C:\\Prog\\setup\\", "ed_alpha", 0x456, "prod-ed_alpha.qdu"},
      {"setup version with the top bit", "",
       [](RegWriter& r) {
         // 0x80000000 read as int32_t is INT32_MIN; unlike -1, this negative version still counts
         // as installed.
         r.Key(kKey).String("Pelnor4ProgramFolder", "C:\\Prog").Dword("SetupVersion", 0x80000000u);
       },
       true, "C:\\Prog\\setup\\", "ed_alpha", INT32_MIN, "prod-ed_alpha.qdu"},
  };
  // Every case must give the same results whether the .reg file is UTF-16 or UTF-8.
  for (auto encoding : {RegWriter::Encoding::kUtf16, RegWriter::Encoding::kUtf8}) {
    for (const auto& c : kCases) {
      SCOPED_TRACE(c.name);
      RegWriter writer;
      c.registry(writer);
      Use(writer, encoding);
      RunOptions options;
      options.oemName = c.oemName;
      InstallInfo info;
      PartTable table;
      EXPECT_EQ(DiscoverInstallation(options, &info, &table), c.installed);
      EXPECT_EQ(info.setupFolder, c.setupFolder);
      EXPECT_EQ(info.product, c.product);
      EXPECT_EQ(info.setupVersion, c.setupVersion);
      EXPECT_EQ(table.installedSetupVersion, c.setupVersion);
      EXPECT_EQ(info.packageFileName, c.packageFileName);
    }
  }
}

// With no OEM name the key is the plain product subkey; an OEM name, space included, goes between
// Pelnor and 4.0 as written.
TEST_F(InstallationTest, OemNameGoesIntoTheKeyUnchanged) {
  RunOptions options;
  InstallInfo info;
  PartTable table;
  (void)DiscoverInstallation(options, &info, &table);
  EXPECT_EQ(info.registryKey, kSubKey);
  options.oemName = "My OEM";
  (void)DiscoverInstallation(options, &info, &table);
  EXPECT_EQ(info.registryKey, "Software\\Brantel Software\\Pelnor\\My OEM\\4.0");
}

TEST_F(InstallationTest, ReadersLeaveOutputsUntouchedOnFailure) {
  RegWriter writer;
  writer.Key(kKey)
      .String("Text", "hello")
      .String("Empty", "")
      .Dword("Number", 0x1234)
      .Hex("Long", std::string("\x01\x02\x03\x04\x05", 5));
  Use(writer);
  const auto root = platform::RegistryRoot::kLocalMachine;

  std::string text = "preset";
  // A missing key or a missing value both give 2.
  EXPECT_EQ(ReadRegistryString(root, "Software\\Missing", "Text", &text), 2u);
  EXPECT_EQ(ReadRegistryString(root, kSubKey, "Missing", &text), 2u);
  EXPECT_EQ(text, "preset");
  EXPECT_EQ(ReadRegistryString(root, kSubKey, "Text", &text), 0u);
  EXPECT_EQ(text, "hello");
  // An empty string is a successful read and overwrites the output.
  EXPECT_EQ(ReadRegistryString(root, kSubKey, "Empty", &text), 0u);
  EXPECT_EQ(text, "");

  int32_t number = 7;
  EXPECT_EQ(ReadRegistryDword(root, kSubKey, "Missing", &number), 2u);
  // A five-byte binary value and a string both give 234 from the DWORD reader, and number stays 7.
  EXPECT_EQ(ReadRegistryDword(root, kSubKey, "Long", &number), 234u);
  EXPECT_EQ(ReadRegistryDword(root, kSubKey, "Text", &number), 234u);
  EXPECT_EQ(number, 7);
  EXPECT_EQ(ReadRegistryDword(root, kSubKey, "Number", &number), 0u);
  EXPECT_EQ(number, 0x1234);
}

TEST(PackageFileNameTest, EditionsAreMatchedExactly) {
  EXPECT_EQ(PackageFileNameFor("ed_alpha"), "prod-ed_alpha.qdu");
  EXPECT_EQ(PackageFileNameFor("ed_beta"), "prod-ed_beta.qdu");
  // "oem" gains the ed_ prefix that the other editions already carry.
  EXPECT_EQ(PackageFileNameFor("oem"), "prod-ed_oem.qdu");
  EXPECT_EQ(PackageFileNameFor("ed_gamma"), "prod-ed_gamma.qdu");
  // Only the exact lowercase names map; capitals, a trailing space or an empty name give an empty
  // file name.
  EXPECT_EQ(PackageFileNameFor("ED_ALPHA"), "");
  EXPECT_EQ(PackageFileNameFor("ed_alpha "), "");
  EXPECT_EQ(PackageFileNameFor(""), "");
}

}  // namespace
}  // namespace qdbupd
