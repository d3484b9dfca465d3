// qdbsign: DSA keys, signature trailers, and verification, as the release
// engineer uses them and as qdbupd verifies itself.
//
//   qdbsign keygen -o KEY
//   qdbsign sign --binary|--text|--digest [--key KEY] [--replace] FILE [-o OUT]
//   qdbsign verify [--mode none|signed|binary|digest|any] [--expect HEX]
//                  [--prefix TEXT] [--key KEY] [--format text|tsv] FILE
//
// Exit codes: 0 verifies or done, 1 does not verify, 2 bad usage or an
// unreadable file or key.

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

constexpr int kExitFine = 0;
constexpr int kExitDoesNotVerify = 1;
constexpr int kExitUsage = 2;

// A verify mode that names no kind accepts every kind.
constexpr uint32_t kAnyKind = 1;
// What verify demands beyond the program's own modes: a binary-signed
// trailer (RequireSigned, and the kind binary).
struct VerifyDemand {
  uint32_t mode = kAnyKind;
  bool binaryOnly = false;
};

const char kUsage[] =
    "usage: qdbsign keygen -o KEY\n"
    "       qdbsign sign --binary|--text|--digest [--key KEY] [--replace] FILE [-o OUT]\n"
    "       qdbsign verify [--mode none|signed|binary|digest|any] [--expect HEX]\n"
    "                      [--prefix TEXT] [--key KEY] [--format text|tsv] FILE\n"
    "       qdbsign COMMAND --help\n";

const char kKeygenHelp[] =
    "usage: qdbsign keygen -o KEY\n"
    "\n"
    "Writes a new DSA private key (1024-bit p, 160-bit q) in PKCS#8 PEM, readable\n"
    "only by its owner, as openssl reads it.  An existing file is not replaced.\n"
    "Exit codes: 0 written, 2 bad usage or the file cannot be written.\n";

const char kSignHelp[] =
    "usage: qdbsign sign --binary|--text|--digest [--key KEY] [--replace] FILE [-o OUT]\n"
    "\n"
    "Appends a signature trailer to FILE (or writes the signed copy to OUT); the\n"
    "output appears whole or not at all.\n"
    "  --binary   a DSA signature over the MD5 of the whole file, as bytes (for\n"
    "             executables; qdbupd demands it of itself)\n"
    "  --text     a DSA signature over the MD5 of the file's bytes 0x20 to 0x7F,\n"
    "             as hexadecimal text, then a line break\n"
    "  --digest   the MD5 of the file's bytes 0x20 to 0x7F as hexadecimal text,\n"
    "             then a line break (no key needed)\n"
    "  --key KEY  the DSA private key, PKCS#8 PEM or DER (default: the key this\n"
    "             build signs with)\n"
    "  --replace  sign a file that already ends in a trailer of that kind anew\n"
    "A PE file with an Authenticode signature cannot take a binary trailer: sign\n"
    "with qdbsign first, Authenticode after (and then the trailer no longer\n"
    "verifies, since Authenticode changes the header).\n"
    "Exit codes: 0 signed, 2 bad usage, an unreadable file or key, or a refusal.\n";

const char kVerifyHelp[] =
    "usage: qdbsign verify [--mode none|signed|binary|digest|any] [--expect HEX]\n"
    "                      [--prefix TEXT] [--key KEY] [--format text|tsv] FILE\n"
    "\n"
    "Prints the file's trailer kind, its signed length and whether it verifies, as\n"
    "qdbupd verifies its own executable (--mode signed).\n"
    "  --mode     which trailers count: none (nothing is checked), signed (binary or\n"
    "             text), binary (binary only, as a program must be signed),\n"
    "             digest, any (default)\n"
    "  --expect   the stored value demanded: 80 hex digits (a signature), or 32\n"
    "             with --mode digest\n"
    "  --prefix   lines that begin with TEXT are left out of a digest-only file's\n"
    "             digest\n"
    "  --key KEY  the DSA key, private or public (openssl pkey -pubout), PEM or DER\n"
    "             (default: the public key built into qdbupd)\n"
    "  --format   text for people (the default), or tsv for scripts: one line of\n"
    "             four fields separated by tabs,\n"
    "                 FILE  KIND  SIGNED_LENGTH  STATUS\n"
    "             KIND binary-signed, text-signed, digest-only, none (no trailer)\n"
    "             or unchecked (--mode none); SIGNED_LENGTH empty without a\n"
    "             trailer; STATUS 0x00000000 when it verifies, else the status\n"
    "             that qdbupd would meet (0x2000000B: signature or trailer\n"
    "             invalid).  A tab or line break in FILE becomes a space.\n"
    "Exit codes: 0 verifies, 1 does not verify, 2 bad usage or an unreadable file\n"
    "or key.\n";

int UsageError(const std::string& message) {
  std::fprintf(stderr, "qdbsign: %s\n%s", message.c_str(), kUsage);
  return kExitUsage;
}

int Failure(const std::string& message) {
  std::fprintf(stderr, "qdbsign: %s\n", message.c_str());
  return kExitUsage;
}

bool IsHelp(const std::vector<std::string>& args) {
  for (const std::string& arg : args) {
    if (arg == "--help" || arg == "-h") return true;
  }
  return false;
}

bool LoadKey(const std::string& path, DsaKey* key, std::string* error) {
  std::string bytes;
  if (!tools::ReadInputFile(path, &bytes, error)) return false;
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
  if (args.size() != 2 || args[0] != "-o" || args[1].empty()) {
    return UsageError("keygen wants -o KEY");
  }
  std::string pem;
  std::string error;
  if (!GenerateKey(&pem, &error)) return Failure(error);
  if (!tools::WriteOutputFile(args[1], pem, &error, 0600, false)) {
    return Failure(error + " (a key is never replaced)");
  }
  return kExitFine;
}

int Sign(const std::vector<std::string>& args) {
  if (IsHelp(args)) {
    std::fputs(kSignHelp, stdout);
    return kExitFine;
  }
  int kind = -1;
  bool replace = false;
  std::string keyPath = QDBUPD_DEFAULT_SIGNING_KEY;
  std::string file;
  std::string output;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (arg == "--binary" || arg == "--text" || arg == "--digest") {
      const int chosen = arg == "--binary" ? BinarySigned
                         : arg == "--text" ? TextSigned
                                           : DigestOnly;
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
    } else if (file.empty()) {
      file = arg;
    } else {
      return UsageError("sign: one FILE only");
    }
  }
  if (kind == -1) return UsageError("sign: --binary, --text or --digest is missing");
  if (file.empty()) return UsageError("sign: FILE is missing");
  if (output.empty()) output = file;

  std::string error;
  DsaKey key;
  if (kind != DigestOnly && !LoadKey(keyPath, &key, &error)) return Failure(error);
  std::string bytes;
  if (!tools::ReadInputFile(file, &bytes, &error)) return Failure(error);
  std::string signedFile;
  if (!SignBytes(bytes, static_cast<SignatureKind>(kind), key, replace, &signedFile, &error)) {
    return Failure(file + ": " + error);
  }
  // A signed copy keeps the mode of its original (a program stays runnable).
  std::error_code ignored;
  const unsigned mode =
      static_cast<unsigned>(std::filesystem::status(file, ignored).permissions()) & 07777;
  if (!tools::WriteOutputFile(output, signedFile, &error, mode)) return Failure(error);
  return kExitFine;
}

bool ParseHex(const std::string& text, std::vector<unsigned char>* bytes) {
  if (text.size() % 2 != 0) return false;
  for (char c : text) {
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
  return "unknown";
}

// One verify result, in words for people or in fields for scripts.
void PrintVerdict(const std::string& file, bool fields, const char* kind, bool hasLength,
                  uint32_t signedLength, SetupStatus status) {
  if (fields) {
    std::string name = file;
    for (char& c : name) {
      if (c == '\t' || c == '\n' || c == '\r') c = ' ';
    }
    std::printf("%s\t%s\t%s\t0x%08X\n", name.c_str(), kind,
                hasLength ? std::to_string(signedLength).c_str() : "", status);
  } else if (std::string(kind) == "unchecked") {
    std::printf("%s: mode none, nothing checked: verifies\n", file.c_str());
  } else if (!hasLength) {
    std::printf("%s: no signature trailer: does not verify (0x%08X)\n", file.c_str(), status);
  } else if (status == 0) {
    std::printf("%s: %s, signed length %u: verifies\n", file.c_str(), kind, signedLength);
  } else {
    std::printf("%s: %s, signed length %u: does not verify (0x%08X)\n", file.c_str(), kind,
                signedLength, status);
  }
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
  std::string file;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (arg == "--mode" || arg == "--expect" || arg == "--prefix" || arg == "--key" ||
        arg == "--format") {
      if (i + 1 >= args.size()) return UsageError("verify: " + arg + " wants a value");
      const std::string& value = args[++i];
      if (arg == "--mode") {
        demand.binaryOnly = value == "binary";
        if (value == "none")
          demand.mode = NoCheck;
        else if (value == "signed" || value == "binary")
          demand.mode = RequireSigned;
        else if (value == "digest")
          demand.mode = RequireDigest;
        else if (value == "any")
          demand.mode = kAnyKind;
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
    } else if (file.empty()) {
      file = arg;
    } else {
      return UsageError("verify: one FILE only");
    }
  }
  if (file.empty()) return UsageError("verify: FILE is missing");
  std::vector<unsigned char> expected;
  if (!expectText.empty()) {
    const size_t digits = 2 * ExpectedValueSize(demand.mode);
    if (expectText.size() != digits || !ParseHex(expectText, &expected)) {
      return UsageError("verify: --expect wants " + std::to_string(digits) + " hex digits");
    }
  }
  std::string error;
  DsaKey key;
  SignatureKey view{};
  if (!keyPath.empty()) {
    if (!LoadKey(keyPath, &key, &error)) return Failure(error);
    view = key.View();
  }

  if (demand.mode == NoCheck) {
    PrintVerdict(file, fields, "unchecked", false, 0, 0);
    return kExitFine;
  }
  SignatureKind kind;
  uint32_t signedLength = 0;
  const SetupStatus read = ReadSignatureTrailer(file, nullptr, &kind, &signedLength);
  if (read != 0 && read != kSetupSignatureInvalid) {
    return Failure(file + ": cannot be read (error " + std::to_string(read) + ")");
  }
  SetupStatus status =
      VerifySignature(file, expected.empty() ? nullptr : expected.data(), demand.mode,
                      hasPrefix ? prefix.c_str() : nullptr, keyPath.empty() ? nullptr : &view);
  if (demand.binaryOnly && read == 0 && kind != BinarySigned) status = kSetupSignatureInvalid;
  PrintVerdict(file, fields, read != 0 ? "none" : KindName(kind), read == 0, signedLength, status);
  return status == 0 ? kExitFine : kExitDoesNotVerify;
}

}  // namespace
}  // namespace qdbupd::qdbsign

int main(int argc, char** argv) {
  using namespace qdbupd::qdbsign;
  return qdbupd::tools::RunToolCommand(argc, argv, "qdbsign", kUsage,
                                       {{"keygen", Keygen}, {"sign", Sign}, {"verify", Verify}});
}
