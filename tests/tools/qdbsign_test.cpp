// qdbsign as a release engineer runs it, and its signatures beside
// OpenSSL's: a signature that openssl makes verifies here, and one that
// qdbsign makes verifies in openssl.

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "support/pe_image.h"
#include "support/signed_files.h"
#include "support/test_files.h"
#include "support/test_services.h"

namespace qdbupd {
namespace {

namespace fs = std::filesystem;

// A DSA signature as openssl writes it (DER: SEQUENCE of r and s) from r
// then s, and back.
std::string DerFromRs(const std::string& rs) {
  const auto integer = [](std::string bytes) {
    while (bytes.size() > 1 && bytes[0] == '\0') bytes.erase(0, 1);
    if (static_cast<unsigned char>(bytes[0]) & 0x80) bytes.insert(0, 1, '\0');
    return std::string("\x02", 1) + static_cast<char>(bytes.size()) + bytes;
  };
  const std::string body = integer(rs.substr(0, 20)) + integer(rs.substr(20, 20));
  return std::string("\x30", 1) + static_cast<char>(body.size()) + body;
}
std::string RsFromDer(const std::string& der) {
  std::string rs;
  size_t at = 2;  // past the SEQUENCE header (short form)
  for (int i = 0; i < 2; ++i) {
    const size_t length = static_cast<unsigned char>(der.at(at + 1));
    std::string value = der.substr(at + 2, length);
    while (value.size() > 20 && value[0] == '\0') value.erase(0, 1);
    rs += std::string(20 - value.size(), '\0') + value;
    at += 2 + length;
  }
  return rs;
}

class QdbsignTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(Run(QDBSIGN_PATH, "keygen -o " + Key()), 0) << err_; }
  int Run(const std::string& program, const std::string& arguments) {
    const std::string outFile = dir_.File("out.txt");
    const std::string errFile = dir_.File("err.txt");
    const int code = test_services::RunProcess(program + " " + arguments, outFile, errFile);
    out_ = test_support::ReadFile(outFile);
    err_ = test_support::ReadFile(errFile);
    return code;
  }
  int Qdbsign(const std::string& arguments) { return Run(QDBSIGN_PATH, arguments); }
  int Openssl(const std::string& arguments) { return Run("openssl", arguments); }
  std::string Key() const { return dir_.File("key.pem"); }
  std::string File(const std::string& name, const std::string& bytes) {
    test_support::WriteFile(dir_.File(name), bytes);
    return dir_.File(name);
  }
  // digest.bin: the MD5 digest of body as OpenSSL computes it, so that the
  // signatures below are never checked against the project's own MD5.
  void OpensslDigest(const std::string& body) {
    ASSERT_EQ(
        Openssl("dgst -md5 -binary -out " + dir_.File("digest.bin") + " " + File("body.bin", body)),
        0)
        << err_;
    ASSERT_EQ(test_support::ReadFile(dir_.File("digest.bin")).size(), 16u);
  }

  test_support::TempDir dir_;
  std::string out_;
  std::string err_;
};

TEST_F(QdbsignTest, KeygenWritesAPrivateKeyThatOpensslReads) {
  EXPECT_EQ(Openssl("pkey -in " + Key() + " -noout"), 0) << err_;
  EXPECT_EQ(Openssl("pkey -in " + Key() + " -text -noout"), 0);
  EXPECT_NE(out_.find("Private-Key: (1024 bit)"), std::string::npos) << out_;
  EXPECT_EQ(fs::status(Key()).permissions() & fs::perms::others_read, fs::perms::none);
  const std::string before = test_support::ReadFile(Key());
  EXPECT_EQ(Qdbsign("keygen -o " + Key()), 2);  // a key is never replaced
  EXPECT_EQ(test_support::ReadFile(Key()), before);
}

TEST_F(QdbsignTest, SignsAndVerifiesEachKind) {
  const struct {
    const char* option;
    const char* kind;
  } kCases[] = {
      {"--binary", "binary-signed"}, {"--text", "text-signed"}, {"--digest", "digest-only"}};
  for (const auto& c : kCases) {
    const std::string file = File(std::string("f") + c.option, "some text\r\nmore\r\n");
    ASSERT_EQ(Qdbsign(std::string("sign ") + c.option + " --key " + Key() + " " + file), 0) << err_;
    EXPECT_EQ(Qdbsign("verify --key " + Key() + " " + file), 0) << out_ << err_;
    EXPECT_EQ(out_, file + ": " + c.kind + ", signed length 17: verifies\n");
    // Signed again only with --replace, which signs the same part anew.
    const std::string signedOnce = test_support::ReadFile(file);
    EXPECT_EQ(Qdbsign(std::string("sign ") + c.option + " --key " + Key() + " " + file), 2);
    EXPECT_EQ(test_support::ReadFile(file), signedOnce);
    EXPECT_EQ(Qdbsign(std::string("sign --replace ") + c.option + " --key " + Key() + " " + file),
              0);
    // The nonce comes from the key and the digest: the same part signs the same.
    EXPECT_EQ(test_support::ReadFile(file), signedOnce);
    // A changed signed part does not verify.
    std::string changed = signedOnce;
    changed[0] = 'S';
    File("changed", changed);
    EXPECT_EQ(Qdbsign("verify --key " + Key() + " " + dir_.File("changed")), 1);
    EXPECT_EQ(out_, dir_.File("changed") + ": " + c.kind +
                        ", signed length 17: does not verify (0x2000000B)\n");
  }
}

TEST_F(QdbsignTest, OutputFileModesAndTheBuiltInKey) {
  const std::string file = File("program", "a program");
  ASSERT_EQ(Qdbsign("sign --binary " + file + " -o " + dir_.File("signed")), 0) << err_;
  EXPECT_EQ(test_support::ReadFile(file), "a program");
  // Signed with the build's key by default, verified with the built-in one.
  EXPECT_EQ(Qdbsign("verify --mode signed " + dir_.File("signed")), 0) << out_;
  EXPECT_EQ(Qdbsign("verify --mode digest " + dir_.File("signed")), 1);
  EXPECT_EQ(Qdbsign("verify --mode none " + dir_.File("missing")), 0);
  EXPECT_EQ(Qdbsign("verify --key " + Key() + " " + dir_.File("signed")), 1);
  EXPECT_EQ(Qdbsign("verify " + file), 1);
  EXPECT_EQ(out_, file + ": no signature trailer: does not verify (0x2000000B)\n");
  EXPECT_EQ(Qdbsign("verify " + dir_.File("missing")), 2);
}

// What scripts ask: a binary trailer alone (a program's), and the answer in
// fields rather than words.
TEST_F(QdbsignTest, BinaryModeAndFieldsForScripts) {
  const std::string binary = File("binary", "a program");
  const std::string text = File("text", "some text\r\n");
  ASSERT_EQ(Qdbsign("sign --binary --key " + Key() + " " + binary), 0) << err_;
  ASSERT_EQ(Qdbsign("sign --text --key " + Key() + " " + text), 0) << err_;
  const std::string mode = " --mode binary --format tsv --key " + Key() + " ";
  EXPECT_EQ(Qdbsign("verify" + mode + binary), 0) << out_ << err_;
  EXPECT_EQ(out_, binary + "\tbinary-signed\t9\t0x00000000\t\n");
  // Signed, and verifies as text, but no binary trailer.
  EXPECT_EQ(Qdbsign("verify --mode signed --key " + Key() + " " + text), 0) << out_;
  EXPECT_EQ(Qdbsign("verify" + mode + text), 1);
  EXPECT_EQ(out_, text +
                      "\ttext-signed\t11\t0x2000000B\ta text-signed trailer, which --mode "
                      "binary does not take\n");
  EXPECT_EQ(Qdbsign("verify --format tsv " + File("plain", "plain")), 1);
  EXPECT_EQ(out_, dir_.File("plain") + "\tnone\t\t0x2000000B\tno signature trailer\n");
  EXPECT_EQ(Qdbsign("verify --mode none --format tsv " + dir_.File("missing")), 0);
  EXPECT_EQ(out_, dir_.File("missing") + "\tunchecked\t\t0x00000000\t\n");
  EXPECT_EQ(Qdbsign("verify --format csv " + binary), 2);
}

TEST_F(QdbsignTest, KeysInEveryFormOpensslWrites) {
  const std::string file = File("program", "a program");
  ASSERT_EQ(Qdbsign("sign --binary --key " + Key() + " " + file), 0) << err_;
  ASSERT_EQ(Openssl("pkey -in " + Key() + " -pubout -out " + dir_.File("pub.pem")), 0);
  ASSERT_EQ(Openssl("pkey -in " + Key() + " -pubout -outform DER -out " + dir_.File("pub.der")), 0);
  ASSERT_EQ(Openssl("pkey -in " + Key() + " -outform DER -out " + dir_.File("key.der")), 0);
  ASSERT_EQ(
      Openssl("pkcs8 -topk8 -nocrypt -in " + Key() + " -outform DER -out " + dir_.File("key8.der")),
      0);
  ASSERT_EQ(Openssl("pkey -in " + Key() + " -traditional -out " + dir_.File("dsa.pem")), 0);
  for (const char* key : {"pub.pem", "pub.der", "key.der", "key8.der", "dsa.pem"}) {
    EXPECT_EQ(Qdbsign("verify --key " + dir_.File(key) + " " + file), 0) << key << err_;
  }
  // Signing with a DER private key works too; with a public key it cannot.
  File("again", "another program");
  EXPECT_EQ(Qdbsign("sign --binary --key " + dir_.File("key.der") + " " + dir_.File("again")), 0);
  EXPECT_EQ(
      Qdbsign("sign --binary --key " + dir_.File("pub.pem") + " " + file + " -o " + dir_.File("x")),
      2);
  EXPECT_FALSE(fs::exists(dir_.File("x")));
  // Keys of another kind.
  ASSERT_EQ(
      Openssl("genpkey -algorithm RSA -pkeyopt rsa_keygen_bits:1024 -out " + dir_.File("rsa.pem")),
      0);
  EXPECT_EQ(Qdbsign("verify --key " + dir_.File("rsa.pem") + " " + file), 2);
  EXPECT_NE(err_.find("no DSA key"), std::string::npos) << err_;
  EXPECT_EQ(
      Qdbsign("verify --key " + File("junk.pem", "-----BEGIN PRIVATE KEY-----\nxx") + " " + file),
      2);
  // A DSA key of another size.
  ASSERT_EQ(Openssl("genpkey -genparam -algorithm DSA -pkeyopt pbits:2048 -pkeyopt qbits:224 "
                    "-out " +
                    dir_.File("params2048.pem")),
            0);
  ASSERT_EQ(Openssl("genpkey -paramfile " + dir_.File("params2048.pem") + " -out " +
                    dir_.File("dsa2048.pem")),
            0);
  EXPECT_EQ(Qdbsign("sign --binary --key " + dir_.File("dsa2048.pem") + " " + file), 2);
  EXPECT_NE(err_.find("wrong size"), std::string::npos) << err_;
}

TEST_F(QdbsignTest, ExpectedValuesAndPrefixes) {
  const std::string file = File("config.txt", "x# note\r\nvalue=1\r\n");
  ASSERT_EQ(Qdbsign("sign --digest " + file), 0) << err_;
  const std::string signedText = test_support::ReadFile(file);
  const std::string hex = signedText.substr(signedText.find("KZV_MD5a") + 8, 32);
  EXPECT_EQ(Qdbsign("verify --mode digest --expect " + hex + " " + file), 0) << out_;
  std::string wrong = hex;
  wrong[31] = wrong[31] == '0' ? '1' : '0';
  EXPECT_EQ(Qdbsign("verify --mode digest --expect " + wrong + " " + file), 1);
  EXPECT_EQ(Qdbsign("verify --mode digest --expect " + hex.substr(2) + " " + file), 2);
  EXPECT_EQ(Qdbsign("verify --mode digest --prefix '# ' " + file), 1);
}

// A PE file that carries a certificate table cannot take a binary trailer
// in front of the table without its header changing: refused.
TEST_F(QdbsignTest, RefusesAPeFileWithACertificateTable) {
  const test_support::PeImage layout;
  const std::string pe =
      File("program.exe", test_support::WithCertificateTable(layout.Headers() + "code", layout));
  EXPECT_EQ(Qdbsign("sign --binary --key " + Key() + " " + pe), 2);
  EXPECT_NE(err_.find("certificate table"), std::string::npos) << err_;
  EXPECT_EQ(Qdbsign("sign --digest " + pe), 0) << err_;
}

// A text signature covers the bytes 0x20 to 0x7F only: a file with others
// (but CR, LF and TAB) is refused the text form, and one that got such a
// byte after signing, which still verifies as text, fails --whole-text.
TEST_F(QdbsignTest, TextSignsOnlyText) {
  const std::string binary = File("binary", std::string("head\0\x80\xFFtail\r\n", 12));
  EXPECT_EQ(Qdbsign("sign --text --key " + Key() + " " + binary), 2);
  EXPECT_NE(err_.find("3 bytes lie outside what the text form's digest covers"), std::string::npos)
      << err_;
  EXPECT_NE(err_.find("the first at offset 4"), std::string::npos) << err_;
  EXPECT_NE(err_.find("--binary"), std::string::npos) << err_;
  EXPECT_EQ(test_support::ReadFile(binary), std::string("head\0\x80\xFFtail\r\n", 12));
  // --auto: the text form for text, the binary form for the rest, many
  // files in one call.
  const std::string text = File("text", "line\tone\r\nline two\n");
  ASSERT_EQ(Qdbsign("sign --auto --key " + Key() + " " + text + " " + binary), 0) << err_;
  EXPECT_EQ(Qdbsign("verify --key " + Key() + " " + text + " " + binary), 0) << out_;
  EXPECT_EQ(out_, text + ": text-signed, signed length 19: verifies\n" + binary +
                      ": binary-signed, signed length 12: verifies\n");
  std::string changed = test_support::ReadFile(text);
  changed.insert(4, "\xE9");
  File("changed", changed);
  EXPECT_EQ(Qdbsign("verify --key " + Key() + " " + dir_.File("changed")), 0);
  EXPECT_EQ(Qdbsign("verify --whole-text --key " + Key() + " " + dir_.File("changed")), 1);
  EXPECT_NE(out_.find("does not verify (0x2000000B): 1 byte lies outside what the text form's "
                      "digest covers"),
            std::string::npos)
      << out_;
}

// A fixed key (made once with openssl genpkey) and fixed data sign to fixed
// bytes: the nonce comes from HMAC-SHA-512 over the private key, the digest
// and a counter (signing.cpp), and r and s below were computed from that
// rule apart from this code (Python's hmac, hashlib and pow).  Two builds of
// a release are the same bytes only while this holds.
TEST_F(QdbsignTest, ASignatureHasAKnownAnswer) {
  const std::string key = File("kat-key.pem",
                               "-----BEGIN PRIVATE KEY-----\n"
                               "MIIBSgIBADCCASsGByqGSM44BAEwggEeAoGBAOz+SnCts7Cwy+kG0RHe7Kz9S6a8\n"
                               "58Zu/LG5l9utqznHpCilWJRhJNSk+a22GXnySSOy4wbV884TZ4b0UkeKb3KCyXo/\n"
                               "chWEDqOn3aBAKGJkz65CGgfuTuhQjgV+OHFYZV9JxGBmFU6BeRnFqucaFjI44BEc\n"
                               "9IBdRZLz+ny34znrAhUAvmVv1WFdycqC4t9dWCIfURpzKzcCgYBe9EmThk4LCTM3\n"
                               "gHpuHq76mmjWFOUi0VV2AFxlopGeqv3FoYTbK24fFHI5wPMxsNR+dW8+lbcNEvgH\n"
                               "XTVy9fQ9DgIRZ9skPj7m/LTEDgNGZ0xA8nvjVio+awEgjHG+2aTO3s9gMh0RGPo0\n"
                               "2WtuPtPX2fnseVsLaxoJT27646JaSgQWAhQQZXPkfx59/PaZazacQpPCkf0vgg==\n"
                               "-----END PRIVATE KEY-----\n");
  const std::string data = "qdbupd: a signature with a known answer\r\n";
  const std::string file = File("kat.txt", data);
  ASSERT_EQ(Qdbsign("sign --text --key " + key + " " + file), 0) << err_;
  // The MD5 of the bytes 0x20 to 0x7F is 545ef93a14f96641d32dec9678cacbc2;
  // r, then s.
  EXPECT_EQ(test_support::ReadFile(file), data +
                                              "KZVSignA"
                                              "387591471B0AB206E15C8584EC8C6EFF14196A66"
                                              "A0B39A9F2751DB37475105F54788D514A1A31DF7"
                                              "KZVSignA\r\n");
}

// Signing needs the private key, in every form; a key of the public part
// alone fails clearly and writes nothing.
TEST_F(QdbsignTest, APublicKeySignsNothing) {
  ASSERT_EQ(Openssl("pkey -in " + Key() + " -pubout -out " + dir_.File("public.pem")), 0);
  for (const char* kind : {"--binary", "--text"}) {
    const std::string file = File("f", "some text\r\n");
    EXPECT_EQ(
        Qdbsign(std::string("sign ") + kind + " --key " + dir_.File("public.pem") + " " + file), 2)
        << kind;
    EXPECT_NE(err_.find("signing needs the private key"), std::string::npos) << kind << err_;
    EXPECT_EQ(test_support::ReadFile(file), "some text\r\n") << kind;
  }
}

// qdbupd reads files below 2 GiB (its offsets are signed 32-bit): qdbsign
// refuses a larger one at once, without reading it (a sparse file costs no
// disk).
TEST_F(QdbsignTest, FilesOfTwoGibibytesAreRefused) {
  const std::string big = dir_.File("big.qdb");
  { std::ofstream(big, std::ios::binary).put('x'); }
  fs::resize_file(big, uint64_t{1} << 31);
  EXPECT_EQ(Qdbsign("sign --binary --key " + Key() + " " + big), 2);
  EXPECT_NE(err_.find("2 GiB or larger"), std::string::npos) << err_;
  EXPECT_EQ(fs::file_size(big), uint64_t{1} << 31);
  EXPECT_EQ(Qdbsign("verify --format tsv " + big), 1);
  EXPECT_NE(out_.find("\ttoo-large\t\t0x2000000B\tthe file is 2 GiB or larger"), std::string::npos)
      << out_;
}

// Several files in one call: a line or record each, and success only when
// all verify; a file that cannot be read is said and fails the call.
TEST_F(QdbsignTest, VerifiesManyFilesInOneCall) {
  const std::string good = File("good", "good text\r\n");
  const std::string bad = File("bad", "bad text\r\n");
  ASSERT_EQ(Qdbsign("sign --text --key " + Key() + " " + good), 0) << err_;
  const std::string files = good + " " + bad + " " + good;
  EXPECT_EQ(Qdbsign("verify --format tsv --key " + Key() + " " + files), 1);
  EXPECT_EQ(out_, good + "\ttext-signed\t11\t0x00000000\t\n" + bad +
                      "\tnone\t\t0x2000000B\tno signature trailer\n" + good +
                      "\ttext-signed\t11\t0x00000000\t\n");
  EXPECT_EQ(Qdbsign("verify --key " + Key() + " " + good + " " + dir_.File("missing")), 2);
  EXPECT_EQ(out_, good + ": text-signed, signed length 11: verifies\n");
  EXPECT_NE(err_.find("missing: cannot be read"), std::string::npos) << err_;
}

// Signing refuses what a reader would not read back as signed: an empty
// file under a binary trailer (read as covering itself), a trailer hidden
// behind another one that the reader finds first.
TEST_F(QdbsignTest, RefusesTrailersThatWouldNotReadBack) {
  EXPECT_EQ(Qdbsign("sign --binary --key " + Key() + " " + File("empty", "")), 2);
  EXPECT_EQ(test_support::ReadFile(dir_.File("empty")), "");
  const std::string text = File("text", "some text\r\n");
  ASSERT_EQ(Qdbsign("sign --text --key " + Key() + " " + text), 0);
  const std::string textSigned = test_support::ReadFile(text);
  EXPECT_EQ(Qdbsign("sign --digest " + text), 2);
  EXPECT_NE(err_.find("another trailer"), std::string::npos) << err_;
  EXPECT_EQ(test_support::ReadFile(text), textSigned);
  // A signed copy keeps its original's mode.
  const std::string program = File("program", "#!/bin/sh\nexit 0\n");
  fs::permissions(program, fs::perms::owner_all);
  ASSERT_EQ(Qdbsign("sign --binary " + program + " -o " + dir_.File("signed")), 0);
  EXPECT_EQ(fs::status(dir_.File("signed")).permissions() & fs::perms::owner_exec,
            fs::perms::owner_exec);
}

TEST_F(QdbsignTest, BadUsageExitsTwoAndChangesNothing) {
  const std::string file = File("kept", "kept");
  const char* const kArguments[] = {
      "",
      "frobnicate",
      "keygen",
      "keygen -o",
      "sign FILE",
      "sign --binary",
      "sign --binary --text FILE",
      "sign --binary --key",
      "sign --bogus FILE",
      "sign --binary FILE FILE -o FILE",
      "sign --auto --digest FILE",
      "verify",
      "verify --mode some FILE",
      "verify --expect",
      "verify --expect zz FILE",
      "verify --format csv FILE",
      "verify --bogus FILE",
  };
  for (std::string arguments : kArguments) {
    for (size_t at; (at = arguments.find("FILE")) != std::string::npos;) {
      arguments.replace(at, 4, file);
    }
    EXPECT_EQ(Qdbsign(arguments), 2) << arguments;
    EXPECT_NE(err_.find("qdbsign:"), std::string::npos) << arguments;
    EXPECT_EQ(test_support::ReadFile(file), "kept") << arguments;
  }
  for (const char* command : {"--help", "keygen --help", "sign --help", "verify --help"}) {
    EXPECT_EQ(Qdbsign(command), 0) << command;
    EXPECT_NE(out_.find("usage: qdbsign"), std::string::npos) << command;
  }
}

TEST_F(QdbsignTest, OpensslSignaturesVerifyHere) {
  const std::string body = "a program built elsewhere";
  OpensslDigest(body);
  ASSERT_EQ(Openssl("pkeyutl -sign -inkey " + Key() + " -in " + dir_.File("digest.bin") + " -out " +
                    dir_.File("sig.der")),
            0)
      << err_;
  const std::string rs = RsFromDer(test_support::ReadFile(dir_.File("sig.der")));
  const std::string file = File("program", body + rs + "KZVSignd");
  EXPECT_EQ(Qdbsign("verify --key " + Key() + " " + file), 0) << out_;
}

TEST_F(QdbsignTest, QdbsignSignaturesVerifyInOpenssl) {
  const std::string body = "a program built here";
  const std::string file = File("program", body);
  ASSERT_EQ(Qdbsign("sign --binary --key " + Key() + " " + file), 0) << err_;
  const std::string signedFile = test_support::ReadFile(file);
  const std::string rs = signedFile.substr(body.size(), 40);
  OpensslDigest(body);
  File("sig.der", DerFromRs(rs));
  ASSERT_EQ(Openssl("pkey -in " + Key() + " -pubout -out " + dir_.File("pub.pem")), 0);
  EXPECT_EQ(Openssl("pkeyutl -verify -pubin -inkey " + dir_.File("pub.pem") + " -in " +
                    dir_.File("digest.bin") + " -sigfile " + dir_.File("sig.der")),
            0)
      << out_ << err_;
  EXPECT_NE(out_.find("Signature Verified Successfully"), std::string::npos) << out_;
}

}  // namespace
}  // namespace qdbupd
