// The product package reader, on fixtures made by the project's own package
// writer: a valid package, then one mutation per way of breaking it.

#include "package/product_package.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "package/package_format.h"
#include "package_writer.h"
#include "streams/file_stream.h"
#include "streams/memory_stream.h"
#include "support/test_files.h"

// The peak memory of the process tells whether the reader touched the
// memory it claimed; AddressSanitizer's shadow of a 4 GiB block would
// blur that.
#if !defined(_WIN32) && !defined(__SANITIZE_ADDRESS__)
#define QDBUPD_MEASURE_PEAK_MEMORY 1
#include <sys/resource.h>
#endif

namespace qdbupd {
namespace {

using qdbpack::Chunk;
using qdbpack::PartChunk;
using qdbpack::PartSpec;
using qdbpack::U32;

constexpr int32_t kQdb = 0x12AB3501;
constexpr int32_t kSetup = 1110;
constexpr int32_t kInstalledSetup = 1100;

std::string Pack(const std::string& chunks) {
  std::string file;
  EXPECT_TRUE(qdbpack::PackPackage(chunks, &file));
  return file;
}

std::string Qdb(int32_t version = kQdb) { return PartChunk({"qdb", "qdb", version}); }
std::string SetupPart(int32_t version = kSetup) { return PartChunk({"setup", "setup", version}); }
std::string Part(const std::string& payload) { return Chunk("PART", payload); }
std::string Vers(int32_t version) { return Chunk("VERS", U32(static_cast<uint32_t>(version))); }

// The package file with its header's U replaced.
std::string WithU(std::string file, uint32_t unpackedSize) {
  return file.replace(package_format::kUnpackedSizeOffset, 4, U32(unpackedSize));
}
std::string WithP(std::string file, uint32_t packedSize) {
  return file.replace(package_format::kPackedSizeOffset, 4, U32(packedSize));
}
std::string Flipped(std::string file, size_t offsetFromEnd) {
  file[file.size() - offsetFromEnd] ^= 0x55;
  return file;
}

struct Expected {
  SetupStatus status;
  bool refused;
  int32_t qdbVersion;  // the qdb record's offeredVersion afterwards
  int32_t setupVersion;
  const char* qdbName;
};
constexpr Expected kWhole = {0, false, kQdb, kSetup, "qdb"};
constexpr Expected kNothing = {0, false, kNoVersion, kNoVersion, ""};
constexpr Expected kBroken = {kSetupDataInvalid, false, kNoVersion, kNoVersion, ""};

struct Case {
  const char* name;
  std::string file;
  Expected expected;
};

std::vector<Case> Cases() {
  const std::string valid = Pack(qdbpack::RefusedChunk({1000}) + Qdb() + SetupPart());
  const std::string refusing = Pack(qdbpack::RefusedChunk({1000, kInstalledSetup}) + Qdb());
  std::string garbageAfter = valid + "garbage after the stream";
  std::string noStream = Pack("");
  return {
      {"valid", valid, kWhole},
      {"bytes after the payload are never read", garbageAfter, kWhole},
      {"empty unpacked data", noStream, kNothing},
      {"refused setup build", refusing, {0, true, kQdb, kNoVersion, "qdb"}},
      {"refused, then a broken part",
       Pack(qdbpack::RefusedChunk({kInstalledSetup}) + Qdb() + Part(Chunk("TYPE", "setup"))),
       {kSetupDataInvalid, true, kQdb, kNoVersion, "qdb"}},
      {"an empty chunk ends the data exactly", Pack(Qdb() + SetupPart() + Chunk("NOTE", "")),
       kWhole},
      {"an empty chunk ends a PART exactly",
       Pack(Qdb() + Part(Chunk("TYPE", "setup") + Chunk("NAME", "setup") + Vers(kSetup) +
                         Chunk("NOTE", ""))),
       kWhole},
      {"unknown chunks are skipped",
       Pack(qdbpack::RefusedChunk({1}) + Chunk("XTRA", "12345") + Qdb() + Chunk("NOTE", "") +
            SetupPart()),
       kWhole},
      {"FORB of 6 bytes compares one entry",
       Pack(Chunk("FORB", U32(kInstalledSetup) + "zz") + Qdb() + SetupPart()),
       {0, true, kQdb, kSetup, "qdb"}},
      {"FORB of 6 bytes ignores its last 2",
       Pack(Chunk("FORB", U32(1) + U32(kInstalledSetup).substr(0, 2)) + Qdb() + SetupPart()),
       kWhole},
      {"the later of two parts wins", Pack(Qdb(5) + SetupPart() + PartChunk({"qdb", "qdb", kQdb})),
       kWhole},
      {"type without regard to case, up to a NUL",
       Pack(PartChunk({"QDB", "qdb", kQdb}) + PartChunk({"SETUP", "setup", kSetup})), kWhole},
      {"type ending in a NUL",
       Pack(PartChunk({std::string("qdb\0", 4), "qdb", kQdb}) + SetupPart()), kWhole},
      {"parts of kinds without a record are ignored",
       Pack(Part(Chunk("TYPE", "program") + Chunk("VERS", "12")) +
            Part(Chunk("TYPE", "news") + Vers(1)) + Qdb() + SetupPart()),
       kWhole},
      {"a part of an unknown type is ignored",
       Pack(Part(Chunk("TYPE", "database") + Chunk("VERS", "1")) + Qdb() + SetupPart()), kWhole},
      {"an empty part is ignored", Pack(Part("") + Qdb() + SetupPart()), kWhole},
      {"VERS of 2 bytes",
       Pack(Part(Chunk("TYPE", "qdb") + Chunk("NAME", "qdb") + Chunk("VERS", "12"))), kBroken},
      {"no NAME", Pack(Part(Chunk("TYPE", "qdb") + Vers(kQdb))), kBroken},
      {"empty NAME", Pack(Part(Chunk("TYPE", "qdb") + Chunk("NAME", "") + Vers(kQdb))), kBroken},
      {"the later of two NAMEs wins",
       Pack(Part(Chunk("TYPE", "qdb") + Chunk("NAME", "old") + Chunk("NAME", "qdb") + Vers(kQdb)) +
            SetupPart()),
       kWhole},
      {"a good VERS after one of 2 bytes does not mend the part",
       Pack(Part(Chunk("TYPE", "qdb") + Chunk("NAME", "qdb") + Chunk("VERS", "12") + Vers(kQdb))),
       kBroken},
      {"no VERS", Pack(Part(Chunk("TYPE", "qdb") + Chunk("NAME", "qdb"))), kBroken},
      {"NAME past the end of its PART",
       Pack(Part(Chunk("TYPE", "qdb") + Vers(kQdb) + "NAME" + U32(10) + "qdb")), kBroken},
      {"VERS past the end of its PART",
       Pack(Part(Chunk("TYPE", "qdb") + Chunk("NAME", "qdb") + "VERS" + U32(4) + "12")), kBroken},
      {"unknown chunk past the end of its PART ends it",
       Pack(Part(Chunk("TYPE", "qdb") + Chunk("NAME", "qdb") + Vers(kQdb) + "XTRA" + U32(99) +
                 "12") +
            SetupPart()),
       kWhole},
      {"chunk header cut short inside a PART",
       Pack(Part(Chunk("TYPE", "qdb") + Chunk("NAME", "qdb") + Vers(kQdb) + "NAM")), kBroken},
      {"FORB past the end",
       Pack(Qdb() + "FORB" + U32(8) + U32(kInstalledSetup)),
       {kSetupDataInvalid, false, kQdb, kNoVersion, "qdb"}},
      {"PART past the end",
       Pack(Qdb() + "PART" + U32(100) + Chunk("TYPE", "setup")),
       {kSetupDataInvalid, false, kQdb, kNoVersion, "qdb"}},
      {"length that would wrap the position",
       Pack(Qdb() + "PART" + U32(0xFFFFFFF8u) + Chunk("TYPE", "setup")),
       {kSetupDataInvalid, false, kQdb, kNoVersion, "qdb"}},
      {"unknown chunk past the end ends the walk",
       Pack(Qdb() + SetupPart() + "XTRA" + U32(0xFFFFFFFFu) + "x"), kWhole},
      {"1 byte after the last chunk",
       Pack(Qdb() + SetupPart() + "F"),
       {kSetupDataInvalid, false, kQdb, kSetup, "qdb"}},
      {"7 bytes after the last chunk",
       Pack(Qdb() + SetupPart() + "FORB" + "\1\0\0"),
       {kSetupDataInvalid, false, kQdb, kSetup, "qdb"}},
      {"wrong magic", "kZVsetupFPkgFile" + valid.substr(16), kBroken},
      {"10-byte file", valid.substr(0, 10), kBroken},
      {"header cut short", valid.substr(0, 22), kBroken},
      {"empty file", "", kBroken},
      {"U too small",
       WithU(valid, static_cast<uint32_t>(qdbpack::PackageChunks({}, {1000}).size())), kBroken},
      {"U = 0", WithU(valid, 0), kBroken},
      {"U larger than needed", WithU(valid, 1u << 20), kWhole},
      {"P past the end of the file", WithP(valid, 1u << 20), kWhole},
      {"P cuts the stream short", WithP(valid, static_cast<uint32_t>(valid.size() - 30)), kBroken},
      {"P = 0", WithP(valid, 0), kBroken},
      {"stream cut short", valid.substr(0, valid.size() - 10), kBroken},
      {"corrupt stream", Flipped(valid, 12), kBroken},
      {"Adler-32 mismatch", Flipped(valid, 1), kBroken},
  };
}

class ProductPackageTest : public ::testing::Test {
 protected:
  SetupStatus Read(const std::string& file) {
    const std::string path = dir_.File("prod-ed_alpha.qdu");
    test_support::WriteFile(path, file);
    parts_.installedSetupVersion = kInstalledSetup;
    return ReadProductPackage(path, &parts_, &refused_);
  }
  test_support::TempDir dir_;
  PartTable parts_;
  bool refused_ = false;
};

TEST_F(ProductPackageTest, OneMutationPerCase) {
  for (const Case& c : Cases()) {
    SCOPED_TRACE(c.name);
    parts_ = PartTable();
    refused_ = false;
    EXPECT_EQ(Read(c.file), c.expected.status);
    EXPECT_EQ(refused_, c.expected.refused);
    EXPECT_EQ(parts_.qdb.offeredVersion, c.expected.qdbVersion);
    EXPECT_EQ(parts_.qdb.offeredName, c.expected.qdbName);
    EXPECT_EQ(parts_.setup.offeredVersion, c.expected.setupVersion);
    // The installed side is not the reader's.
    EXPECT_EQ(parts_.qdb.installedVersion, kNoVersion);
    EXPECT_EQ(parts_.setup.installedVersion, kNoVersion);
  }
}

TEST_F(ProductPackageTest, FailedPartLeavesTheRecordAsItWas) {
  parts_.qdb.offeredName = "before";
  parts_.qdb.offeredVersion = 7;
  EXPECT_EQ(Read(Pack(Part(Chunk("TYPE", "qdb") + Chunk("NAME", "qdb") + Chunk("VERS", "12")))),
            kSetupDataInvalid);
  EXPECT_EQ(parts_.qdb.offeredName, "before");
  EXPECT_EQ(parts_.qdb.offeredVersion, 7);
}

TEST_F(ProductPackageTest, RefusalIsNeverCleared) {
  refused_ = true;
  EXPECT_EQ(Read(Pack(Qdb() + SetupPart())), 0u);
  EXPECT_TRUE(refused_);
}

// Keeps the last refusal the reader reports, and counts them.
struct Recorder : PackageObserver {
  void OnRefusal(const PackageRefusal& refusal) override {
    last = refusal;
    ++count;
  }
  PackageRefusal last;
  int count = 0;
};

TEST_F(ProductPackageTest, LoadReportsWhyTheFileCouldNotBeUnpacked) {
  Recorder recorder;
  EXPECT_EQ(ReadProductPackage(dir_.File("missing.qdu"), &parts_, &refused_, &recorder),
            kSetupDataInvalid);
  EXPECT_EQ(recorder.last.reason, RefusalReason::kCannotOpen);
  EXPECT_EQ(recorder.last.value, 2u);
  EXPECT_EQ(ReadProductPackage("", &parts_, &refused_), kSetupDataInvalid);

  PackageData data;
  uint32_t size = 77;
  const std::string chunks = Qdb() + SetupPart();
  test_support::WriteFile(dir_.File("p.qdu"), Pack(chunks));
  FileStream whole;
  ASSERT_TRUE(whole.Open(dir_.File("p.qdu")));
  ASSERT_EQ(UnpackPackage(&whole, &data, &size), 0u);
  ASSERT_EQ(size, chunks.size());
  EXPECT_EQ(std::memcmp(data.get(), chunks.data(), size), 0);

  test_support::WriteFile(dir_.File("bad.qdu"), "KZVsetupFPkgFile" + U32(10) + U32(3) + "abc");
  data.reset();
  size = 77;
  FileStream bad;
  ASSERT_TRUE(bad.Open(dir_.File("bad.qdu")));
  EXPECT_EQ(UnpackPackage(&bad, &data, &size), kSetupDataInvalid);
  EXPECT_EQ(data, nullptr);
  EXPECT_EQ(size, 77u);
}

// The reader reports a refusal as a reason and the numbers that place it,
// once, and nothing for a package it reads whole.
TEST_F(ProductPackageTest, RefusalNamesItsReasonAndPlace) {
  const std::string valid = Pack(Qdb() + SetupPart());
  const std::string whole = Qdb() + SetupPart();
  const std::string typeAndName = Chunk("TYPE", "qdb") + Chunk("NAME", "qdb");
  const uint32_t zlibDataError = static_cast<uint32_t>(Z_DATA_ERROR);
  const struct {
    const char* name;
    std::string file;
    RefusalReason reason;
    uint32_t offset;
    uint32_t value;
    uint32_t left;
    bool insidePart;
  } kCases[] = {
      {"wrong magic", "kZVsetupFPkgFile" + valid.substr(16), RefusalReason::kWrongMagic, 0, 0, 0,
       false},
      {"header cut short", valid.substr(0, 22), RefusalReason::kShorterThanHeader, 0, 24, 0, false},
      {"shorter than the magic", valid.substr(0, 3), RefusalReason::kShorterThanHeader, 0, 24, 0,
       false},
      // The header whole and nothing after it: the stream is the next check.
      {"the header alone", valid.substr(0, 24), RefusalReason::kStreamDoesNotUnpack, 24,
       zlibDataError, 0, false},
      {"Adler-32 mismatch", Flipped(valid, 1), RefusalReason::kStreamDoesNotUnpack, 24,
       zlibDataError, 0, false},
      {"VERS of 2 bytes", Pack(Part(typeAndName + Chunk("VERS", "12"))),
       RefusalReason::kVersionSizeWrong, 8 + static_cast<uint32_t>(typeAndName.size()), 2, 0,
       false},
      {"no NAME", Pack(Part(Chunk("TYPE", "qdb") + Vers(kQdb))), RefusalReason::kPartWithoutName, 8,
       0, 0, false},
      {"no VERS", Pack(Part(typeAndName)), RefusalReason::kPartWithoutVersion, 8, 0, 0, false},
      {"chunk header cut short inside a PART", Pack(Part(typeAndName + "NAM")),
       RefusalReason::kChunkHeaderCutShort, 8 + static_cast<uint32_t>(typeAndName.size()), 0, 3,
       true},
      {"PART past the end", Pack(whole + "PART" + U32(100) + "x"), RefusalReason::kChunkPastEnd,
       static_cast<uint32_t>(whole.size()), 100, 1, false},
      {"1 byte after the last chunk", Pack(whole + "F"), RefusalReason::kChunkHeaderCutShort,
       static_cast<uint32_t>(whole.size()), 0, 1, false},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    Recorder recorder;
    test_support::WriteFile(dir_.File("p.qdu"), c.file);
    EXPECT_EQ(ReadProductPackage(dir_.File("p.qdu"), &parts_, &refused_, &recorder),
              kSetupDataInvalid);
    EXPECT_EQ(recorder.count, 1);
    EXPECT_EQ(recorder.last.reason, c.reason);
    EXPECT_EQ(recorder.last.offset, c.offset);
    EXPECT_EQ(recorder.last.value, c.value);
    EXPECT_EQ(recorder.last.left, c.left);
    EXPECT_EQ(recorder.last.insidePart, c.insidePart);
  }
  {
    Recorder recorder;
    test_support::WriteFile(dir_.File("p.qdu"), valid);
    EXPECT_EQ(ReadProductPackage(dir_.File("p.qdu"), &parts_, &refused_, &recorder), 0u);
    EXPECT_EQ(recorder.count, 0);
    EXPECT_EQ(ReadProductPackage(dir_.File("missing.qdu"), &parts_, &refused_, &recorder),
              kSetupDataInvalid);
    EXPECT_EQ(recorder.last.reason, RefusalReason::kCannotOpen);
    EXPECT_EQ(recorder.last.value, 2u);
  }
}

// A header that claims 4 GiB: where the allocation fails the read fails;
// where it succeeds, the memory is not touched beyond what the file holds
// (zlib stops at the end of its stream).
TEST_F(ProductPackageTest, HugeDeclaredSizesCostOnlyTheRealContent) {
  const std::string valid = Pack(Qdb() + SetupPart());
  const struct {
    const char* name;
    std::string file;
  } kCases[] = {
      {"huge U", WithU(valid, 0xFFFFFFFFu)},
      {"huge P", WithP(valid, 0xFFFFFFFFu)},
      {"both", WithP(WithU(valid, 0xFFFFFFFFu), 0xFFFFFFFFu)},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    parts_ = PartTable();
#if defined(QDBUPD_MEASURE_PEAK_MEMORY)
    struct rusage before {};
    getrusage(RUSAGE_SELF, &before);
#endif
    const SetupStatus status = Read(c.file);
    if (sizeof(void*) == 4) {
      EXPECT_EQ(status, kSetupDataInvalid);  // 4 GiB cannot be had
    } else if (status == 0) {
      EXPECT_EQ(parts_.qdb.offeredVersion, kQdb);
    } else {
      EXPECT_EQ(status, kSetupDataInvalid);
    }
#if defined(QDBUPD_MEASURE_PEAK_MEMORY)
    EXPECT_EQ(status, 0u);
    struct rusage after {};
    getrusage(RUSAGE_SELF, &after);
    EXPECT_LT(after.ru_maxrss - before.ru_maxrss, 64 * 1024);  // KiB
#endif
  }
}

// Random damage to valid packages, seeded and bounded: the reader answers
// a defined status and never reads or writes outside its buffers (the
// sanitizer build checks that).  The damage goes both into the file and,
// repacked, into the chunks, so that the walk sees it past zlib's checksum.
TEST(ProductPackageMutationTest, RandomDamageNeverCrashes) {
  const std::string chunks = qdbpack::RefusedChunk({1000, 1001}) + Chunk("XTRA", "abc") + Qdb() +
                             SetupPart() +
                             Part(Chunk("TYPE", "news") + Chunk("NAME", "n") + Vers(3));
  std::string file;
  ASSERT_TRUE(qdbpack::PackPackage(chunks, &file));
  std::mt19937 random(20261212);
  for (int round = 0; round < 3000; ++round) {
    const bool inChunks = round % 2 == 1;
    std::string bytes = inChunks ? chunks : file;
    const int edits = 1 + static_cast<int>(random() % 4);
    for (int e = 0; e < edits; ++e) {
      const size_t at = random() % bytes.size();
      switch (random() % 4) {
        case 0:
          bytes[at] = static_cast<char>(random());
          break;
        case 1:
          bytes.erase(at, 1 + random() % 8);
          break;
        case 2:
          bytes.insert(at, 1 + random() % 8, static_cast<char>(random()));
          break;
        default:
          bytes.resize(at);
          break;
      }
      if (bytes.empty()) bytes = "x";
    }
    PartTable parts;
    parts.installedSetupVersion = 1001;
    bool refused = false;
    SetupStatus status;
    if (inChunks) {
      std::vector<unsigned char> data(bytes.begin(), bytes.end());
      status = WalkPackageChunks(data.data(), static_cast<uint32_t>(data.size()), &parts, &refused);
    } else {
      std::vector<unsigned char> data(bytes.begin(), bytes.end());
      MemoryStream stream;
      ASSERT_TRUE(stream.Open(data.data(), static_cast<uint32_t>(data.size())));
      PackageData unpacked;
      uint32_t size = 0;
      status = UnpackPackage(&stream, &unpacked, &size);
      if (status == 0) {
        status = WalkPackageChunks(unpacked.get(), size, &parts, &refused);
      }
      if (status == 0) {  // past zlib's checksum: the chunks are the packed ones
        EXPECT_EQ(parts.qdb.offeredVersion, kQdb) << round;
        EXPECT_EQ(parts.setup.offeredVersion, kSetup) << round;
        EXPECT_TRUE(refused) << round;
      }
    }
    // 8: a damaged header asked for more memory than there is.
    EXPECT_TRUE(status == 0 || status == kSetupDataInvalid || status == 8)
        << round << " " << status;
  }
}

}  // namespace
}  // namespace qdbupd
