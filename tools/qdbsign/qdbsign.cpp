// qdbsign: DSA keys, signature trailers, and verification, as the release
// engineer uses them and as qdbupd verifies itself.
//
//   qdbsign keygen -o KEY
//   qdbsign sign --binary|--text|--digest|--auto [--key KEY] [--replace]
//                FILE... [-o OUT]
//   qdbsign verify [--mode none|signed|binary|digest|any] [--whole-text]
//                  [--expect HEX] [--prefix TEXT] [--key KEY] [--format text|tsv]
//                  FILE...
//
// Exit codes: 0 verifies or done, 1 does not verify, 2 bad usage or an
// unreadable file or key.

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "signature/signature_format.h"
#include "signature/signature_trailer.h"
#include "signature/signature_verify.h"
#include "signing.h"
#include "tool_commands.h"
#include "tool_files.h"

namespace qdbupd::qdbsign {
namespace {

// A failure to read a file or key, or a sign refusal, also ends with kExitUsage. This is why
// Failure returns it.
constexpr int kExitFine = 0;
constexpr int kExitDoesNotVerify = 1;
constexpr int kExitUsage = 2;

// sign --auto: the kind that fits each file.
constexpr int kAutoKind = 100;

// What verify demands: one of the program's modes, and beyond them a
// binary-signed trailer only (a program's), or a text-signed file whose
// every byte its digest covers.
struct VerifyDemand {
  // "signed" and "binary" both map to RequireSigned, so binaryOnly is what narrows binary to
  // binary-signed trailers alone.
  uint32_t mode = AnyKind;
  // Used only to word a refusal, naming the --mode the user gave.
  std::string modeName = "any";
  bool binaryOnly = false;
  bool wholeText = false;
};

// How a file's trailer fared, for the words and the fields of verify.
struct Verdict {
  std::string kind;  // binary-signed, text-signed, digest-only, none,
                     // unchecked or unreadable
  bool hasLength = false;
  uint32_t signedLength = 0;
  // Zero means the file verifies, and the exit code is derived from this field.
  SetupStatus status = 0;
  std::string reason;         // why it does not verify; empty when it does
  bool reasonInText = false;  // the words for people say it too (new cases)
};

const char kUsage[] =
    "usage: qdbsign keygen -o KEY\n"
    "       qdbsign sign --binary|--text|--digest|--auto [--key KEY] [--replace]\n"
    "                    FILE... [-o OUT]\n"
    "       qdbsign verify [--mode none|signed|binary|digest|any] [--whole-text]\n"
    "                      [--expect HEX] [--prefix TEXT] [--key KEY]\n"
    "                      [--format text|tsv] FILE...\n"
    "       qdbsign COMMAND --help\n";

const char kKeygenHelp[] =
    "usage: qdbsign keygen -o KEY\n"
    "\n"
    "Writes a new DSA private key (1024-bit p, 160-bit q) in PKCS#8 PEM, readable\n"
    "only by its owner, as openssl reads it.  An existing file is not replaced.\n"
    "Exit codes: 0 written, 2 bad usage or the file cannot be written.\n";

const char kSignHelp[] =
    "usage: qdbsign sign --binary|--text|--digest|--auto [--key KEY] [--replace]\n"
    "                    FILE... [-o OUT]\n"
    "\n"
    "Appends a signature trailer to each FILE (or writes the signed copy of the\n"
    "one FILE to OUT); each output appears whole or not at all.\n"
    "  --binary   a DSA signature over the MD5 of the whole file, as bytes (for\n"
    "             executables and every file that is not text; qdbupd demands\n"
    "             it of itself)\n"
    "  --text     a DSA signature over the MD5 of the file's bytes 0x20 to 0x7F,\n"
    "             as hexadecimal text, then a line break.  Refused for a file\n"
    "             that holds other bytes than those, CR, LF and TAB: the\n"
    "             signature would not protect them\n"
    "  --digest   the MD5 of the file's bytes 0x20 to 0x7F as hexadecimal text,\n"
    "             then a line break (no key needed)\n"
    "  --auto     --text for a file of text (as --text takes it), else --binary\n"
    "  --key KEY  the DSA private key, PKCS#8 PEM or DER (default: the key this\n"
    "             build signs with)\n"
    "  --replace  sign a file that already ends in a trailer of that kind anew\n"
    "A PE file with an Authenticode signature cannot take a binary trailer: sign\n"
    "with qdbsign first, Authenticode after (and then the trailer no longer\n"
    "verifies, since Authenticode changes the header).\n"
    "Exit codes: 0 every file signed, 2 bad usage, an unreadable file or key, or a\n"
    "refusal (the other files are signed all the same).\n";

const char kVerifyHelp[] =
    "usage: qdbsign verify [--mode none|signed|binary|digest|any] [--whole-text]\n"
    "                      [--expect HEX] [--prefix TEXT] [--key KEY]\n"
    "                      [--format text|tsv] FILE...\n"
    "\n"
    "Prints for each FILE its trailer kind, its signed length and whether it\n"
    "verifies, as qdbupd verifies its own executable (--mode signed); each file is\n"
    "read in pieces, so its size costs no memory (but for --prefix).\n"
    "  --mode     which trailers count: none (nothing is checked), signed (binary or\n"
    "             text), binary (binary only, as a program must be signed),\n"
    "             digest, any (default)\n"
    "  --whole-text  a text-signed file must hold no byte that its digest leaves\n"
    "             out (outside 0x20 to 0x7F; CR, LF and TAB aside): such a byte\n"
    "             could change and the file would still verify\n"
    "  --expect   the stored value demanded: 80 hex digits (a signature), or 32\n"
    "             with --mode digest\n"
    "  --prefix   lines that begin with TEXT are left out of a digest-only file's\n"
    "             digest\n"
    "  --key KEY  the DSA key, private or public (openssl pkey -pubout), PEM or DER\n"
    "             (default: the public key built into qdbupd)\n"
    "  --format   text for people (the default), or tsv for scripts: one line for\n"
    "             each FILE, of five fields separated by tabs,\n"
    "                 FILE  KIND  SIGNED_LENGTH  STATUS  REASON\n"
    "             KIND binary-signed, text-signed, digest-only, none (no\n"
    "             trailer), too-large (2 GiB or more, which qdbupd does not\n"
    "             read), unchecked (--mode none) or unreadable; SIGNED_LENGTH\n"
    "             empty without a trailer; STATUS 0x00000000 when it verifies,\n"
    "             else the status that qdbupd would meet (0x2000000B: signature\n"
    "             or trailer invalid) or the file's error; REASON why it does not\n"
    "             verify, in words, empty when it does.  A tab or line break in a\n"
    "             field becomes a space.\n"
    "Exit codes: 0 every file verifies, 1 one does not, 2 bad usage or an\n"
    "unreadable file or key.\n";

int UsageError(const std::string& message) {
  std::fprintf(stderr, "qdbsign: %s\n%s", message.c_str(), kUsage);
  return kExitUsage;
}

// Unlike UsageError, this prints no usage text, since the command line itself was well-formed.
int Failure(const std::string& message) {
  std::fprintf(stderr, "qdbsign: %s\n", message.c_str());
  return kExitUsage;
}

// Help anywhere among the arguments wins over every other argument. For example, "sign --binary x
// --help" only prints the help.
bool IsHelp(const std::vector<std::string>& args) {
  for (const std::string& arg : args) {
    if (arg == "--help" || arg == "-h") return true;
  }
  return false;
}

bool LoadKey(const std::string& path, DsaKey* key, std::string* error) {
  std::string bytes;
  if (!tools::ReadInputFile(path, &bytes, error)) return false;
  // The parse error is prefixed with the key's path, so a message about a bad key names the file.
  if (!ReadKey(bytes, key, error)) {
    *error = path + ": " + *error;
    return false;
  }
  return true;
}

int Keygen(const std::vector<std::string>& args) {
  if (IsHelp(args)) {
    std::fputs(kKeygenHelp, stdout);
    return kExitFine;
  }
  // Exactly "-o KEY" is accepted, with no other arguments or order.
  if (args.size() != 2 || args[0] != "-o" || args[1].empty()) {
    return UsageError("keygen wants -o KEY");
  }
  std::string pem;
  std::string error;
  if (!GenerateKey(&pem, &error)) return Failure(error);
  // Mode 0600 keeps the private key readable by its owner only. The final argument together with
  // the message's wording marks an existing file as not to be replaced.
  if (!tools::WriteOutputFile(args[1], pem, &error, 0600, false)) {
    return Failure(error + " (a key is never replaced)");
  }
  return kExitFine;
}

// qdbupd reads files below 2 GiB: its offsets and lengths are signed
// 32-bit numbers.
constexpr uint64_t kLargestFile = 0x7FFFFFFFu;
constexpr char kTooLarge[] = "the file is 2 GiB or larger; qdbupd reads files below 2 GiB only";

// True when the file at path is larger than qdbupd reads; a file whose size
// cannot be told is left to the reading to refuse.
bool TooLarge(const std::string& path) {
  std::error_code error;
  // On failure file_size sets error, and the function then answers false so the reading can report
  // the file itself.
  const uintmax_t size = std::filesystem::file_size(path, error);
  // Greater than 0x7FFFFFFF means 2 GiB or more. A file of 2147483647 bytes passes and one of
  // 2147483648 bytes is refused.
  return !error && size > kLargestFile;
}

// The kind --auto chooses for bytes: text when a text signature protects
// every byte, else binary.
SignatureKind FittingKind(const std::string& bytes) {
  UncoveredBytes uncovered;
  // The whole file is scanned from offset 0, and a single uncovered byte is enough to fall back to
  // binary.
  uncovered.Add(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), 0);
  return uncovered.count() == 0 ? TextSigned : BinarySigned;
}

// Signs one file (into output); false when it cannot be signed, said on
// standard error.
bool SignFile(const std::string& file, const std::string& output, int kind, bool replace,
              const DsaKey& key) {
  std::string error;
  std::string bytes;
  // Checked before reading, so an oversized file is never loaded whole into memory.
  if (TooLarge(file)) {
    std::fprintf(stderr, "qdbsign: %s: %s\n", file.c_str(), kTooLarge);
    return false;
  }
  if (!tools::ReadInputFile(file, &bytes, &error)) {
    std::fprintf(stderr, "qdbsign: %s\n", error.c_str());
    return false;
  }
  // kAutoKind is not a SignatureKind, so it is resolved here per file before the cast. With
  // --auto, one run can give different files different kinds.
  const SignatureKind chosen =
      kind == kAutoKind ? FittingKind(bytes) : static_cast<SignatureKind>(kind);
  std::string signedFile;
  if (!SignBytes(bytes, chosen, key, replace, &signedFile, &error)) {
    std::fprintf(stderr, "qdbsign: %s: %s\n", file.c_str(), error.c_str());
    return false;
  }
  // A signed copy keeps the mode of its original (a program stays runnable).
  std::error_code ignored;
  // Only the permission bits are kept, with file-type bits masked off. The mode is read from the
  // input file even when the output goes elsewhere with -o.
  const unsigned mode =
      static_cast<unsigned>(std::filesystem::status(file, ignored).permissions()) & 07777;
  if (!tools::WriteOutputFile(output, signedFile, &error, mode)) {
    std::fprintf(stderr, "qdbsign: %s\n", error.c_str());
    return false;
  }
  return true;
}

int Sign(const std::vector<std::string>& args) {
  if (IsHelp(args)) {
    std::fputs(kSignHelp, stdout);
    return kExitFine;
  }
  // -1 means no kind was given yet. Repeating the same kind is allowed, but a second, different
  // one is refused.
  int kind = -1;
  bool replace = false;
  // The build-time default applies unless --key is given. It is ignored for --digest, which needs
  // no key.
  std::string keyPath = QDBUPD_DEFAULT_SIGNING_KEY;
  std::vector<std::string> files;
  std::string output;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (arg == "--binary" || arg == "--text" || arg == "--digest" || arg == "--auto") {
      const int chosen = arg == "--binary" ? static_cast<int>(BinarySigned)
                         : arg == "--text" ? static_cast<int>(TextSigned)
                         : arg == "--auto" ? kAutoKind
                                           : static_cast<int>(DigestOnly);
      if (kind != -1 && kind != chosen) return UsageError("sign: choose one trailer kind");
      kind = chosen;
    } else if (arg == "--replace") {
      replace = true;
    } else if (arg == "--key" || arg == "-o") {
      if (i + 1 >= args.size() || args[i + 1].empty()) {
        return UsageError("sign: " + arg + " wants a file");
      }
      (arg == "--key" ? keyPath : output) = args[++i];
    } else if (!arg.empty() && arg[0] == '-') {
      return UsageError("sign: unknown option '" + arg + "'");
    } else {
      files.push_back(arg);
    }
  }
  if (kind == -1) return UsageError("sign: --binary, --text, --digest or --auto is missing");
  if (files.empty()) return UsageError("sign: FILE is missing");
  if (!output.empty() && files.size() > 1) return UsageError("sign: -o goes with one FILE only");

  std::string error;
  DsaKey key;
  // --auto is not DigestOnly, so it always loads a key, even though some files could end up
  // text-signed.
  if (kind != DigestOnly && !LoadKey(keyPath, &key, &error)) return Failure(error);
  bool signedAll = true;
  for (const std::string& file : files) {
    // SignFile comes first in the && so that every file is attempted even after one has failed.
    signedAll = SignFile(file, output.empty() ? file : output, kind, replace, key) && signedAll;
  }
  return signedAll ? kExitFine : kExitUsage;
}

bool ParseHex(const std::string& text, std::vector<unsigned char>* bytes) {
  // Each byte needs two digits, so an odd count is refused before decoding.
  if (text.size() % 2 != 0) return false;
  for (char c : text) {
    // The cast to unsigned char keeps isxdigit defined for bytes above 0x7F.
    if (!std::isxdigit(static_cast<unsigned char>(c))) return false;
  }
  bytes->resize(text.size() / 2);
  DecodeHex(bytes->data(), static_cast<uint32_t>(bytes->size()), text.c_str());
  return true;
}

const char* KindName(SignatureKind kind) {
  switch (kind) {
    case BinarySigned:
      return "binary-signed";
    case TextSigned:
      return "text-signed";
    case DigestOnly:
      return "digest-only";
  }
  // Reached only for a value outside the three kinds.
  return "unknown";
}

// A field of verify's records: a tab or line break becomes a space.
std::string Field(std::string text) {
  for (char& c : text) {
    if (c == '\t' || c == '\n' || c == '\r') c = ' ';
  }
  return text;
}

// One file's verdict, in words for people or in fields for scripts.
void PrintVerdict(const std::string& file, bool fields, const Verdict& verdict) {
  if (fields) {
    // In tsv mode every verdict, including an unreadable file, goes to standard output as one line
    // with the fixed five fields.
    std::printf("%s\t%s\t%s\t0x%08X\t%s\n", Field(file).c_str(), verdict.kind.c_str(),
                verdict.hasLength ? std::to_string(verdict.signedLength).c_str() : "",
                verdict.status, Field(verdict.reason).c_str());
  } else if (verdict.kind == "unreadable") {
    // In text mode an unreadable file is reported on standard error instead.
    std::fprintf(stderr, "qdbsign: %s: %s\n", file.c_str(), verdict.reason.c_str());
  } else if (verdict.kind == "unchecked") {
    std::printf("%s: mode none, nothing checked: verifies\n", file.c_str());
  } else if (!verdict.hasLength && verdict.reasonInText) {
    std::printf("%s: does not verify (0x%08X): %s\n", file.c_str(), verdict.status,
                verdict.reason.c_str());
  } else if (!verdict.hasLength) {
    std::printf("%s: no signature trailer: does not verify (0x%08X)\n", file.c_str(),
                verdict.status);
  } else if (verdict.status == 0) {
    std::printf("%s: %s, signed length %u: verifies\n", file.c_str(), verdict.kind.c_str(),
                verdict.signedLength);
  } else {
    std::printf("%s: %s, signed length %u: does not verify (0x%08X)%s%s\n", file.c_str(),
                verdict.kind.c_str(), verdict.signedLength, verdict.status,
                verdict.reasonInText ? ": " : "",
                verdict.reasonInText ? verdict.reason.c_str() : "");
  }
}

// The bytes of a text-signed file's signed part that its digest leaves
// out, read in pieces; false when the file cannot be read.
bool FindUncoveredBytes(const std::string& file, uint32_t signedLength, UncoveredBytes* uncovered) {
  std::FILE* in = std::fopen(file.c_str(), "rb");
  if (in == nullptr) return false;
  std::vector<unsigned char> piece(1 << 16);
  uint64_t at = 0;
  // Reads in 64 KiB pieces up to the signed length only, passing each piece's file offset so that
  // uncovered bytes can be placed.
  while (at < signedLength) {
    const size_t want = static_cast<size_t>(std::min<uint64_t>(piece.size(), signedLength - at));
    const size_t got = std::fread(piece.data(), 1, want, in);
    // A file shorter than its signed length stops the loop early, and the final comparison then
    // reports failure.
    if (got == 0) break;
    uncovered->Add(piece.data(), got, at);
    at += got;
  }
  std::fclose(in);
  return at == signedLength;
}

// Verifies one file as demand asks.
Verdict VerifyFile(const std::string& file, const VerifyDemand& demand,
                   const unsigned char* expected, const char* prefix, const SignatureKey* key) {
  Verdict verdict;
  // Mode none returns before the file is even opened, so a missing file is still reported as
  // unchecked.
  if (demand.mode == NoCheck) {
    verdict.kind = "unchecked";
    return verdict;
  }
  if (TooLarge(file)) {
    verdict.kind = "too-large";
    verdict.status = kSetupSignatureInvalid;
    verdict.reason = kTooLarge;
    verdict.reasonInText = true;
    return verdict;
  }
  SignatureKind kind;
  const SetupStatus read = ReadSignatureTrailer(file, nullptr, &kind, &verdict.signedLength);
  // kSetupSignatureInvalid from the trailer read means no usable trailer was found. Any other
  // non-zero status is a read failure and makes the exit code 2.
  if (read != 0 && read != kSetupSignatureInvalid) {
    verdict.kind = "unreadable";
    verdict.status = read;
    verdict.reason = "cannot be read (error " + std::to_string(read) + ")";
    return verdict;
  }
  if (read != 0) {
    verdict.kind = "none";
    verdict.status = read;
    verdict.reason = "no signature trailer";
    return verdict;
  }
  verdict.kind = KindName(kind);
  verdict.hasLength = true;
  // The mode test runs before any signature check, so a wrong kind is refused without loading the
  // file's digest. For example, --mode binary on a text-signed file is refused through binaryOnly.
  if (!ModeTakesKind(demand.mode, kind) || (demand.binaryOnly && kind != BinarySigned)) {
    verdict.status = kSetupSignatureInvalid;
    verdict.reason =
        "a " + verdict.kind + " trailer, which --mode " + demand.modeName + " does not take";
    return verdict;
  }
  verdict.status = VerifySignature(file, expected, demand.mode, prefix, key);
  if (verdict.status == kSetupSignatureInvalid) {
    verdict.reason = kind == DigestOnly ? "the digest does not match the file"
                                        : "the signature does not verify with the key";
  } else if (verdict.status != 0) {
    char status[16];
    std::snprintf(status, sizeof status, "0x%08X", verdict.status);
    verdict.reason = std::string("cannot be checked (") + status + ")";
  } else if (demand.wholeText && kind == TextSigned) {
    UncoveredBytes uncovered;
    if (!FindUncoveredBytes(file, verdict.signedLength, &uncovered)) {
      verdict.status = kSetupSignatureInvalid;
      verdict.reason = "the signed part cannot be read";
    } else if (uncovered.count() != 0) {
      verdict.status = kSetupSignatureInvalid;
      verdict.reason = uncovered.Words();
    }
    // Set even when no uncovered byte was found, which leaves a passing verdict unchanged.
    verdict.reasonInText = true;
  }
  return verdict;
}

int Verify(const std::vector<std::string>& args) {
  if (IsHelp(args)) {
    std::fputs(kVerifyHelp, stdout);
    return kExitFine;
  }
  VerifyDemand demand;
  bool fields = false;
  std::string expectText;
  bool hasPrefix = false;
  std::string prefix;
  std::string keyPath;
  std::vector<std::string> files;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (arg == "--whole-text") {
      demand.wholeText = true;
    } else if (arg == "--mode" || arg == "--expect" || arg == "--prefix" || arg == "--key" ||
               arg == "--format") {
      // Every valued option takes the next argument as is, even if it starts with '-'.
      if (i + 1 >= args.size()) return UsageError("verify: " + arg + " wants a value");
      const std::string& value = args[++i];
      if (arg == "--mode") {
        // modeName and binaryOnly are set before the value is validated, but an invalid value
        // returns a usage error anyway.
        demand.modeName = value;
        demand.binaryOnly = value == "binary";
        if (value == "none")
          demand.mode = NoCheck;
        else if (value == "signed" || value == "binary")
          demand.mode = RequireSigned;
        else if (value == "digest")
          demand.mode = RequireDigest;
        else if (value == "any")
          demand.mode = AnyKind;
        else
          return UsageError("verify: --mode is none, signed, binary, digest or any");
      } else if (arg == "--format") {
        if (value != "text" && value != "tsv") return UsageError("verify: --format is text or tsv");
        fields = value == "tsv";
      } else if (arg == "--expect") {
        expectText = value;
      } else if (arg == "--prefix") {
        hasPrefix = true;
        prefix = value;
      } else {
        if (value.empty()) return UsageError("verify: --key wants a file");
        keyPath = value;
      }
    } else if (!arg.empty() && arg[0] == '-') {
      return UsageError("verify: unknown option '" + arg + "'");
    } else {
      files.push_back(arg);
    }
  }
  if (files.empty()) return UsageError("verify: FILE is missing");
  std::vector<unsigned char> expected;
  if (!expectText.empty()) {
    // The digit count follows the final mode, so --expect may come before or after --mode on the
    // command line.
    const size_t digits = 2 * ExpectedValueSize(demand.mode);
    if (expectText.size() != digits || !ParseHex(expectText, &expected)) {
      return UsageError("verify: --expect wants " + std::to_string(digits) + " hex digits");
    }
  }
  std::string error;
  DsaKey key;
  // The view is taken from key, which lives until the end of this function, so it stays usable for
  // every file.
  SignatureKey view{};
  if (!keyPath.empty()) {
    if (!LoadKey(keyPath, &key, &error)) return Failure(error);
    view = key.View();
  }

  int exitCode = kExitFine;
  for (const std::string& file : files) {
    const Verdict verdict =
        VerifyFile(file, demand, expected.empty() ? nullptr : expected.data(),
                   hasPrefix ? prefix.c_str() : nullptr, keyPath.empty() ? nullptr : &view);
    PrintVerdict(file, fields, verdict);
    const int code = verdict.kind == "unreadable" ? kExitUsage
                     : verdict.status == 0        ? kExitFine
                                                  : kExitDoesNotVerify;
    // The worst code wins: an unreadable file (2) outranks a file that does not verify (1), which
    // outranks a pass (0). Every file is still checked and printed.
    exitCode = std::max(exitCode, code);
  }
  return exitCode;
}

}  // namespace
}  // namespace qdbupd::qdbsign

int main(int argc, char** argv) {
  using namespace qdbupd::qdbsign;
  // Dispatches to the subcommand named first on the command line, passing it the remaining
  // arguments.
  return qdbupd::tools::RunToolCommand(argc, argv, "qdbsign", kUsage,
                                       {{"keygen", Keygen}, {"sign", Sign}, {"verify", Verify}});
}
