// Every allocation of the readers, and of a whole run, made to fail in
// turn: each failure has its defined result, and nothing leaks (the
// sanitizer build checks that at exit).  operator new is part of the
// injection here (support/failing_new.cpp).

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "install/installation.h"
#include "install/part_records.h"
#include "package/package_format.h"
#include "package/product_package.h"
#include "package_writer.h"
#include "platform/little_endian.h"
#include "run/update_run.h"
#include "signature/digests.h"
#include "signature/signature_verify.h"
#include "support/failing_allocation.h"
#include "support/reg_writer.h"
#include "support/signed_files.h"
#include "support/test_files.h"
#include "support/test_services.h"

namespace qdbupd {
namespace {

const std::string kKey = test_support::ProductKey();

// Runs run() with its 1st, 2nd, ... allocation failing, after prepare()
// and followed by check() each time, until run() takes fewer allocations
// than n.  Returns how many allocations the whole of run() takes; its last
// run is the one without a failure.
template <typename Prepare, typename Run, typename Check>
uint64_t EachAllocationFails(Prepare prepare, Run run, Check check) {
  for (uint64_t n = 1;; ++n) {
    prepare();
    FailNthAllocation(n);
    run();
    const bool reached = AllocationsCounted() >= n;
    FailNthAllocation(0);
    if (!reached) return n - 1;
    check();
  }
}

class AllocationFailureTest : public ::testing::Test {
 protected:
  void TearDown() override {
    FailNthAllocation(0);
    (void)test_services::UseRegistryFixture("");
  }
  test_support::TempDir dir_;
};

TEST_F(AllocationFailureTest, PackageReaderAnswersBrokenPackage) {
  std::string file;
  ASSERT_TRUE(qdbpack::PackPackage(
      qdbpack::PackageChunks({{"qdb", "qdb", 7}, {"setup", "setup", 1110}}, {1000}), &file));
  const std::string path = dir_.File("prod-ed_alpha.qdu");
  test_support::WriteFile(path, file);
  SetupStatus status = 0;
  PartTable parts;
  bool refused = false;
  const uint64_t count = EachAllocationFails(
      [&] { parts = PartTable(); }, [&] { status = ReadProductPackage(path, &parts, &refused); },
      [&] { EXPECT_EQ(status, kSetupDataInvalid); });
  EXPECT_GE(count, 6u);  // U, P, and the name and type of two parts at least
  EXPECT_EQ(status, 0u);
  EXPECT_EQ(parts.qdb.offeredVersion, 7);
}

// Where the unpacked data's memory cannot be had, the reader tells its
// observer so, with the header field's offset and the size it asked for.
TEST_F(AllocationFailureTest, NoMemoryForTheUnpackedDataIsReported) {
  std::string file;
  ASSERT_TRUE(qdbpack::PackPackage(
      qdbpack::PackageChunks({{"qdb", "qdb", 7}, {"setup", "setup", 1110}}, {}), &file));
  const uint32_t unpackedSize = LoadLittleEndian32(
      reinterpret_cast<const unsigned char*>(file.data()) + package_format::kUnpackedSizeOffset);
  const std::string path = dir_.File("prod-ed_alpha.qdu");
  test_support::WriteFile(path, file);
  struct Recorder : PackageObserver {
    void OnRefusal(const PackageRefusal& refusal) override { refusals.push_back(refusal); }
    std::vector<PackageRefusal> refusals;
  } recorder;
  PartTable parts;
  bool refused = false;
  (void)EachAllocationFails([&] { parts = PartTable(); },
                            [&] { (void)ReadProductPackage(path, &parts, &refused, &recorder); },
                            [] {});
  bool reported = false;
  for (const PackageRefusal& refusal : recorder.refusals) {
    if (refusal.reason != RefusalReason::kNoMemoryForUnpacked) continue;
    reported = true;
    EXPECT_EQ(refusal.offset, package_format::kUnpackedSizeOffset);
    EXPECT_EQ(refusal.value, unpackedSize);
  }
  EXPECT_TRUE(reported);
}

TEST_F(AllocationFailureTest, VerificationAnswersNotEnoughMemory) {
  for (SignatureKind kind : {BinarySigned, TextSigned, DigestOnly}) {
    SCOPED_TRACE(kind);
    const std::string path = dir_.File("signed");
    const std::string body = "name=value\r\n# note\r\nother=1\r\n";
    const char* prefix = kind == DigestOnly ? " note" : nullptr;
    if (kind == DigestOnly) {
      // Digested line by line, the lines with the prefix left out.
      unsigned char digest[Md5::kDigestSize];
      ASSERT_EQ(DigestLines(digest, reinterpret_cast<const unsigned char*>(body.data()),
                            static_cast<uint32_t>(body.size()), prefix),
                0u);
      test_support::WriteFile(path, body + qdbsign::DigestTrailer(digest));
    } else {
      test_support::WriteFile(path, test_support::Signed(body, kind));
    }
    SetupStatus status = 0;
    const uint64_t count =
        EachAllocationFails([] {}, [&] { status = VerifySignature(path, nullptr, 1, prefix); },
                            [&] { EXPECT_EQ(status, 8u); });
    EXPECT_GE(count, kind == BinarySigned ? 1u : 2u);
    EXPECT_EQ(status, 0u);
  }
}

TEST_F(AllocationFailureTest, RegistryTextStaysUntouched) {
  test_support::RegWriter writer;
  writer.Key(kKey).String("Pelnor4ProgramFolder", "C:\\Prog");
  writer.Save(dir_.File("registry.reg"));
  ASSERT_TRUE(test_services::UseRegistryFixture(dir_.File("registry.reg")));
  const std::string subKey = test_support::ProductSubKey();
  std::string text;
  uint32_t status = 0;
  const uint64_t count =
      EachAllocationFails([&] { text = "before"; },
                          [&] {
                            status = ReadRegistryString(platform::RegistryRoot::kLocalMachine,
                                                        subKey, "Pelnor4ProgramFolder", &text);
                          },
                          [&] {
                            EXPECT_EQ(status, 8u);
                            EXPECT_EQ(text, "before");
                          });
  EXPECT_GE(count, 1u);
  EXPECT_EQ(status, 0u);
  EXPECT_EQ(text, "C:\\Prog");
}

// A whole run: every failure ends in an outcome, OutOfMemory where no
// reader answers for the memory.
TEST_F(AllocationFailureTest, WholeRunEndsInAnOutcome) {
  test_support::RegWriter writer;
  writer.Key(kKey).String("Pelnor4ProgramFolder", dir_.File("Prog")).Dword("SetupVersion", 1110);
  writer.Save(dir_.File("registry.reg"));
  ASSERT_TRUE(test_services::UseRegistryFixture(dir_.File("registry.reg")));
  test_support::WriteFile(dir_.File("Prog/setup/setup.ini"), "[Parts]\r\npart.qdb=qdb-5\r\n");
  std::string package;
  ASSERT_TRUE(qdbpack::PackPackage(
      qdbpack::PackageChunks({{"qdb", "qdb", 7}, {"setup", "setup", 1110}}, {}), &package));
  test_support::WriteFile(dir_.File("update/prod-ed_alpha.qdu"), package);
  test_support::WriteFile(dir_.File("qdbupd.exe"), test_support::Signed("a program"));
  const std::string tail = "/silent /sfxstorage " + dir_.File("update");

  std::vector<int> seen(11, 0);
  const std::string program = dir_.File("qdbupd.exe");
  // The run's first allocations are its own signature check's: a failure
  // among them is a program that does not verify, not memory running out.
  FailNthAllocation(0);
  ASSERT_EQ(VerifyFileSignature(program, RequireSigned, nullptr), 0u);
  const uint64_t verifyAllocations = AllocationsCounted();
  uint64_t n = 0;
  RunContext context;
  const uint64_t count = EachAllocationFails(
      [&] {
        context = RunContext();
        context.programPath = program;
      },
      [&] { RunStages(tail, &context); },
      [&] {
        const OutcomeCode outcome = context.state.outcome;
        if (++n <= verifyAllocations) {
          EXPECT_EQ(outcome, PackageBroken) << n;
        }
        ++seen[outcome];
        EXPECT_TRUE(outcome == OutOfMemory || outcome == PackageBroken || outcome == NotInstalled ||
                    outcome == InstallFailed)
            << outcome;
      });
  const OutcomeCode outcome = context.state.outcome;
  // Without a failure the update is wanted and no setup library is there.
  EXPECT_EQ(outcome, InstallFailed);
  EXPECT_GT(seen[OutOfMemory], 0) << count << " allocations";
  EXPECT_GT(seen[PackageBroken], 0) << count << " allocations";
}

}  // namespace
}  // namespace qdbupd
