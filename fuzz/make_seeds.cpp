// Writes the seed corpus of every fuzz target into DIR/TARGET/, made by the
// project's own writers (the package writer, PE images, the trailer forms):
//
//   make_seeds DIR

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "package_writer.h"
#include "signature/signature_format.h"
#include "support/pe_image.h"

namespace {

namespace fs = std::filesystem;
using qdbupd::qdbpack::Chunk;

bool Write(const fs::path& folder, const std::vector<std::string>& seeds) {
  std::error_code error;
  fs::create_directories(folder, error);
  for (size_t i = 0; i < seeds.size(); ++i) {
    std::ofstream out(folder / ("seed-" + std::to_string(i)), std::ios::binary);
    out.write(seeds[i].data(), static_cast<std::streamsize>(seeds[i].size()));
    if (!out) return false;
  }
  return true;
}

std::string Packed(const std::string& chunks) {
  std::string file;
  return qdbupd::qdbpack::PackPackage(chunks, &file) ? file : std::string();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_seeds DIR\n");
    return 2;
  }
  const fs::path dir = argv[1];
  namespace format = qdbupd::signature_format;

  const std::string chunks =
      qdbupd::qdbpack::PackageChunks({{"qdb", "qdb", 0x12AB3501}, {"setup", "setup", 1110}},
                                     {1000, 1110}) +
      Chunk("XTRA", "abc") +
      Chunk("PART", Chunk("TYPE", "news") + Chunk("NAME", "n") + Chunk("VERS", "12"));
  const std::string signature(format::kSignatureSize, '\x5A');
  const std::string binary = signature + format::kBinaryMarker;
  std::string hex;
  for (int i = 0; i < 40; ++i) hex += "5a";
  const std::string text = std::string(format::kTextMarker) + hex + format::kTextMarker;
  const std::string digest =
      std::string(format::kDigestMarker) + hex.substr(0, 32) + format::kDigestMarker;
  qdbupd::test_support::PeImage pe;
  qdbupd::test_support::PeImage wide;
  wide.machine = 0x8664;
  wide.wideLayout = true;

  const bool ok =
      Write(dir / "command_line",
            {"/sfxstorage \"C:\\My Update\\\" /silent /lang cze", "-OEM acme /lang 0x41b",
             "\"unclosed", "/lang 100000405 /x\x80y"}) &&
      Write(dir / "parse_installed", {"qdb-12AB3401", "a-b-c", "x--FFFFFFFF", "x-0x1a"}) &&
      Write(dir / "profile",
            {std::string("\x40") + "[Parts]\r\npart.qdb=qdb-12AB3401\r\npart.setup=setup-456\r\n",
             std::string("\x05") + "[ parts ]\n  PART.QDB = \"qdb-1\" \n[Parts]\npart.qdb=x-2\n",
             std::string("\x80\xFF\xFE[\0P\0a\0r\0t\0s\0]\0", 15)}) &&
      Write(dir / "registry_file",
            {"Windows Registry Editor Version 5.00\r\n\r\n"
             "[HKEY_LOCAL_MACHINE\\Software\\Brantel Software\\Pelnor\\4.0]\r\n"
             "\"Pelnor4ProgramFolder\"=\"C:\\\\Prog\"\r\n\"SetupVersion\"=dword:00000456\r\n"
             "\"Bytes\"=hex:01,02,\\\r\n  03\r\n\"Text\"=hex(2):41,00,00,00\r\n",
             "Windows Registry Editor Version 5.00\n[-HKEY_LOCAL_MACHINE\\x]\n@=\"d\"\n"}) &&
      Write(dir / "package", {Packed(chunks), Packed(""), Packed(Chunk("PART", ""))}) &&
      Write(dir / "package_chunks", {chunks, Chunk("FORB", "123456"), chunks + "FOR"}) &&
      Write(dir / "signature_trailer",
            {std::string(100, 'b') + binary,
             qdbupd::test_support::WithCertificateTable(
                 pe.Headers() + "code" + binary + std::string(2, '\0'), pe),
             qdbupd::test_support::WithCertificateTable(wide.Headers() + "code" + binary, wide),
             "text\r\n" + text + "\r\n", "text\n" + digest + "\n"}) &&
      Write(dir / "digest_lines",
            {std::string("\x01") + "#" + "ab\r\n#c\r\nde", std::string("\xFF") + "a\tb\x80",
             std::string("\x00", 1) + "x\ny"});
  if (!ok) {
    std::fprintf(stderr, "make_seeds: cannot write below %s\n", dir.string().c_str());
    return 1;
  }
  return 0;
}
