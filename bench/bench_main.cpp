// The program's work beside the tools a user would pick instead, on the
// same data, in one run: each pair's medians, their ratio and the target.
//
//   qdbupd_bench DATA_DIR [google benchmark options]
//
// DATA_DIR holds what scripts/bench makes: binary256.bin (256 MiB, binary-
// signed), the key it is signed with, and a sample installation for the
// whole run.

#include <benchmark/benchmark.h>
#include <openssl/evp.h>
#include <openssl/pem.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "signature/digests.h"
#include "signature/md5.h"
#include "signature/signature_format.h"
#include "signature/signature_trailer.h"
#include "signature/signature_verify.h"
#include "signing.h"
#include "spawn.h"
#include "streams/file_stream.h"
#include "tool_files.h"

namespace {

using namespace qdbupd;

std::string dataDir;

std::string Path(const char* name) { return dataDir + "/" + name; }

// The file's bytes; empty when it cannot be read (the measure then reports
// the failure it meets).
std::string ReadAll(const std::string& path) {
  std::string bytes;
  std::string error;
  (void)tools::ReadInputFile(path, &bytes, &error);
  return bytes;
}

const std::string& Block64() {
  static const std::string data = [] {
    std::string bytes(64u << 20, '\0');
    uint32_t x = 12345;
    for (char& c : bytes) {
      x = x * 1103515245u + 12345u;
      c = static_cast<char>(x >> 24);
    }
    return bytes;
  }();
  return data;
}

// The key the data is signed with, read once; null when it cannot be read.
const qdbsign::DsaKey* SigningKey() {
  static qdbsign::DsaKey key;
  static const bool loaded = [] {
    std::string error;
    return qdbsign::ReadKey(ReadAll(Path("key.pem")), &key, &error);
  }();
  return loaded ? &key : nullptr;
}

// What follows the signed part of the binary-signed file.
constexpr size_t kBinaryTrailer = signature_format::kBinaryTrailerSize;

int RunCommand(std::vector<std::string> argv) { return bench::Spawn(std::move(argv)); }

// --- MD5 of 64 MiB in memory -------------------------------------------

void BM_DigestBuffer(benchmark::State& state) {
  const std::string& data = Block64();
  unsigned char digest[16];
  for (auto _ : state) {
    DigestBuffer(digest, data.data(), data.size());
    benchmark::DoNotOptimize(digest);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                          static_cast<int64_t>(data.size()));
}

// The peer of the digests: OpenSSL's MD5 of data in memory.
void TimeOpensslMd5(benchmark::State& state, const std::string& data) {
  unsigned char digest[16];
  unsigned int length = 0;
  for (auto _ : state) {
    EVP_Digest(data.data(), data.size(), digest, &length, EVP_md5(), nullptr);
    benchmark::DoNotOptimize(digest);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                          static_cast<int64_t>(data.size()));
}

void BM_OpensslMd5(benchmark::State& state) { TimeOpensslMd5(state, Block64()); }

// --- the printable filter of the text forms, on 1 MiB of text ---------------

// 1 MiB of text as a text-signed file holds it: lines of 76 base64
// characters, each ended with CR LF.
const std::string& Text1() {
  static const std::string data = [] {
    const char* const kBase64 = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string text;
    uint32_t x = 20261212;
    while (text.size() < (1u << 20)) {
      for (int i = 0; i < 76; ++i) {
        x = x * 1103515245u + 12345u;
        text += kBase64[(x >> 24) & 63];
      }
      text += "\r\n";
    }
    text.resize(1u << 20);
    return text;
  }();
  return data;
}

void BM_DigestPrintable(benchmark::State& state) {
  const std::string& text = Text1();
  unsigned char digest[16];
  for (auto _ : state) {
    if (DigestPrintable(digest, reinterpret_cast<const unsigned char*>(text.data()),
                        static_cast<uint32_t>(text.size())) != 0) {
      state.SkipWithError("no memory");
    }
    benchmark::DoNotOptimize(digest);
  }
}

void BM_OpensslMd5OfText(benchmark::State& state) { TimeOpensslMd5(state, Text1()); }

// --- a binary-signed 256 MiB file ----------------------------------------

void BM_VerifyFileSignature(benchmark::State& state) {
  const std::string path = Path("binary256.bin");
  const qdbsign::DsaKey* key = SigningKey();
  if (key == nullptr) return state.SkipWithError("no key");
  const SignatureKey view = key->View();
  for (auto _ : state) {
    if (VerifySignature(path, nullptr, RequireSigned, nullptr, &view) != 0) {
      state.SkipWithError("does not verify");
    }
  }
}

void BM_Md5sumProcess(benchmark::State& state) {
  const std::string path = Path("binary256.bin");
  for (auto _ : state) {
    if (RunCommand({"md5sum", path}) != 0) state.SkipWithError("md5sum failed");
  }
}

// The split of the verification: its digest alone (in memory) and its
// reads alone (2048 bytes at a time through the file stream).
void BM_SplitDigest(benchmark::State& state) {
  static const std::string data = ReadAll(Path("binary256.bin"));
  unsigned char digest[16];
  for (auto _ : state) {
    DigestBuffer(digest, data.data(), data.size() - kBinaryTrailer);
    benchmark::DoNotOptimize(digest);
  }
}

void BM_SplitReads(benchmark::State& state) {
  const std::string path = Path("binary256.bin");
  unsigned char buffer[2048];
  for (auto _ : state) {
    FileStream stream;
    if (!stream.Open(path)) state.SkipWithError("cannot open");
    const uint32_t size = stream.Size();
    for (uint32_t at = 0; at < size; at += sizeof buffer) {
      uint32_t got = 0;
      (void)stream.Read(buffer, std::min<uint32_t>(sizeof buffer, size - at), &got);
    }
    benchmark::DoNotOptimize(buffer);
  }
}

// --- the DSA check ---------------------------------------------------------

struct DsaFixture {
  unsigned char digest[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
  unsigned char signature[40];
  std::string der;  // the same signature as OpenSSL keeps it
  EVP_PKEY* pkey = nullptr;
  DsaFixture() {
    std::string error;
    const std::string pem = ReadAll(Path("key.pem"));
    if (SigningKey() == nullptr || !qdbsign::SignDigest(*SigningKey(), digest, signature, &error)) {
      return;
    }
    BIO* bio = BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size()));
    pkey = PEM_read_bio_PrivateKey(bio, nullptr, nullptr, nullptr);
    BIO_free(bio);
    const auto integer = [](const unsigned char* bytes) {
      std::string value(reinterpret_cast<const char*>(bytes), 20);
      while (value.size() > 1 && value[0] == '\0') value.erase(0, 1);
      if (static_cast<unsigned char>(value[0]) & 0x80) value.insert(0, 1, '\0');
      return std::string("\x02", 1) + static_cast<char>(value.size()) + value;
    };
    const std::string body = integer(signature) + integer(signature + 20);
    der = std::string("\x30", 1) + static_cast<char>(body.size()) + body;
  }
};

DsaFixture& Dsa() {
  static DsaFixture fixture;
  return fixture;
}

void BM_VerifyDsa(benchmark::State& state) {
  DsaFixture& f = Dsa();
  if (SigningKey() == nullptr) return state.SkipWithError("no key");
  const SignatureKey view = SigningKey()->View();
  for (auto _ : state) {
    if (VerifyDsa(f.digest, f.signature, 40, &view) != 0) state.SkipWithError("no");
  }
}

void BM_OpensslDsaVerify(benchmark::State& state) {
  DsaFixture& f = Dsa();
  if (f.pkey == nullptr) state.SkipWithError("no key");
  // The context is made once: the verification alone is timed.
  EVP_PKEY_CTX* context = EVP_PKEY_CTX_new(f.pkey, nullptr);
  EVP_PKEY_verify_init(context);
  for (auto _ : state) {
    const int ok = EVP_PKEY_verify(context, reinterpret_cast<const unsigned char*>(f.der.data()),
                                   f.der.size(), f.digest, sizeof f.digest);
    if (ok != 1) state.SkipWithError("openssl does not verify");
  }
  EVP_PKEY_CTX_free(context);
}

// --- the whole run ---------------------------------------------------------

void BM_QdbupdRun(benchmark::State& state) {
  for (auto _ : state) {
    if (RunCommand({"env", "QDBUPD_REGISTRY=" + Path("run/registry.reg"), Path("run/qdbupd"),
                    "/silent", "/sfxstorage", Path("run/update")}) != 0) {
      state.SkipWithError("the run did not update");
    }
  }
}

void BM_BinTrue(benchmark::State& state) {
  for (auto _ : state) RunCommand({"env", "/bin/true"});
}

#define QDBUPD_BENCH(name) \
  BENCHMARK(name)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(0.5)
QDBUPD_BENCH(BM_DigestBuffer);
QDBUPD_BENCH(BM_OpensslMd5);
QDBUPD_BENCH(BM_VerifyFileSignature);
QDBUPD_BENCH(BM_Md5sumProcess);
QDBUPD_BENCH(BM_SplitDigest);
QDBUPD_BENCH(BM_SplitReads);
BENCHMARK(BM_VerifyDsa)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_OpensslDsaVerify)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_DigestPrintable)->Unit(benchmark::kMicrosecond)->UseRealTime()->MinTime(0.5);
BENCHMARK(BM_OpensslMd5OfText)->Unit(benchmark::kMicrosecond)->UseRealTime()->MinTime(0.5);
QDBUPD_BENCH(BM_QdbupdRun);
QDBUPD_BENCH(BM_BinTrue);

// Keeps the median real time of every benchmark.
class MedianReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median") {
        medians[run.run_name.function_name] =
            run.GetAdjustedRealTime() * (run.time_unit == benchmark::kMicrosecond ? 1e-3 : 1.0);
      }
    }
  }
  std::map<std::string, double> medians;  // milliseconds
};

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: qdbupd_bench DATA_DIR [benchmark options]\n");
    return 2;
  }
  dataDir = argv[1];
  std::vector<char*> args = {argv[0]};
  bool repetitions = false;
  for (int i = 2; i < argc; ++i) {
    args.push_back(argv[i]);
    repetitions = repetitions || std::strncmp(argv[i], "--benchmark_repetitions", 23) == 0;
  }
  static char defaultRepetitions[] = "--benchmark_repetitions=9";
  if (!repetitions) args.push_back(defaultRepetitions);
  // Repetitions of all the measures in random order, so that a pair's two
  // medians come from the same stretch of time on a busy machine.
  static char interleaving[] = "--benchmark_enable_random_interleaving=true";
  args.insert(args.begin() + 1, interleaving);
  int count = static_cast<int>(args.size());
  benchmark::Initialize(&count, args.data());
  MedianReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);

  const struct {
    const char* ours;
    const char* peer;
    const char* what;
    double limit;  // ratio of times
  } kPairs[] = {
      {"BM_DigestBuffer", "BM_OpensslMd5", "MD5 of 64 MiB in memory vs OpenSSL (time)", 1 / 0.95},
      {"BM_VerifyFileSignature", "BM_Md5sumProcess", "binary-signed 256 MiB file vs md5sum", 1.25},
      {"BM_VerifyDsa", "BM_OpensslDsaVerify", "one DSA verification vs OpenSSL", 1.5},
      {"BM_DigestPrintable", "BM_OpensslMd5OfText",
       "printable filter and MD5 of 1 MiB of text vs its MD5", 0},
      {"BM_QdbupdRun", "BM_BinTrue", "qdbupd /silent whole run vs /bin/true", 0},
  };
  std::printf("\n%-52s %12s %12s %8s %8s\n", "measure", "ours (ms)", "peer (ms)", "ratio",
              "target");
  for (const auto& pair : kPairs) {
    const double ours = reporter.medians[pair.ours];
    const double peer = reporter.medians[pair.peer];
    if (ours == 0 || peer == 0) continue;
    const double ratio = ours / peer;
    char target[32] = "report";
    if (pair.limit > 0) {
      std::snprintf(target, sizeof target, "<= %.2f %s", pair.limit,
                    ratio <= pair.limit ? "holds" : "MISSED");
    }
    std::printf("%-52s %12.3f %12.3f %8.3f %s\n", pair.what, ours, peer, ratio, target);
  }
  const struct {
    const char* digest;
    const char* read;
    const char* what;
    const char* digestPart;
    const char* readPart;
  } kSplits[] = {
      {"BM_SplitDigest", "BM_SplitReads", "the 256 MiB verification", "digest", "2048-byte reads"},
  };
  for (const auto& split : kSplits) {
    const double digest = reporter.medians[split.digest];
    const double read = reporter.medians[split.read];
    if (digest == 0 || read == 0) continue;
    std::printf("split of %s: %s %.1f ms, %s %.1f ms\n", split.what, split.digestPart, digest,
                split.readPart, read);
  }
  return 0;
}
