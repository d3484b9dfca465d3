#include "signing.h"

#include <cryptopp/asn.h>
#include <cryptopp/base64.h>
#include <cryptopp/dsa.h>
#include <cryptopp/filters.h>
#include <cryptopp/hmac.h>
#include <cryptopp/integer.h>
#include <cryptopp/nbtheory.h>
#include <cryptopp/osrng.h>
#include <cryptopp/sha.h>

#include <cstdint>
#include <cstdio>
#include <cstring>

#include "signature/digests.h"
#include "signature/signature_format.h"
#include "streams/memory_stream.h"

namespace qdbupd::qdbsign {

namespace {

namespace format = signature_format;
using CryptoPP::Integer;

constexpr unsigned kPBits = 1024;
constexpr unsigned kQBits = 160;

std::vector<unsigned char> Bytes(const Integer& value, size_t minimum = 1) {
  const size_t size = value.MinEncodedSize() > minimum ? value.MinEncodedSize() : minimum;
  std::vector<unsigned char> bytes(size);
  value.Encode(bytes.data(), bytes.size());
  return bytes;
}

Integer Number(const std::vector<unsigned char>& bytes) {
  return Integer(bytes.data(), bytes.size());
}

// The DER inside a PEM text with the given label, or the bytes themselves.
bool Der(const std::string& bytes, std::string* der, std::string* label) {
  const std::string begin = "-----BEGIN ";
  const size_t at = bytes.find(begin);
  if (at == std::string::npos) {
    *der = bytes;
    label->clear();
    return true;
  }
  const size_t labelEnd = bytes.find("-----", at + begin.size());
  if (labelEnd == std::string::npos) return false;
  *label = bytes.substr(at + begin.size(), labelEnd - at - begin.size());
  const size_t body = bytes.find('\n', labelEnd);
  const size_t end = bytes.find("-----END ", labelEnd);
  if (body == std::string::npos || end == std::string::npos || end < body) return false;
  der->clear();
  CryptoPP::StringSource(bytes.substr(body, end - body), true,
                         new CryptoPP::Base64Decoder(new CryptoPP::StringSink(*der)));
  return !der->empty();
}

bool CheckSizes(const DsaKey& key, std::string* error) {
  if (Number(key.p).BitCount() != kPBits || Number(key.q).BitCount() != kQBits) {
    *error = "the key is a DSA key of the wrong size: p must have 1024 bits and q 160";
    return false;
  }
  return true;
}

std::string Hex(const unsigned char* bytes, size_t count) {
  std::string text;
  char pair[3];
  for (size_t i = 0; i < count; ++i) {
    std::snprintf(pair, sizeof pair, "%02X", bytes[i]);
    text += pair;
  }
  return text;
}

const char kLineBreak[] = "\r\n";

}  // namespace

SignatureKey DsaKey::View() const {
  return {p.data(), p.size(), q.data(), q.size(), g.data(), g.size(), y.data(), y.size()};
}

bool ReadKey(const std::string& bytes, DsaKey* key, std::string* error) {
  std::string der;
  std::string label;
  try {
    if (!Der(bytes, &der, &label)) {
      *error = "the key file is damaged PEM";
      return false;
    }
    if (!label.empty() && label != "PRIVATE KEY" && label != "DSA PRIVATE KEY" &&
        label != "PUBLIC KEY") {
      *error = "the key is \"" + label +
               "\"; qdbsign takes a DSA private key or a public key, as openssl genpkey and "
               "openssl pkey -pubout write them";
      return false;
    }
    DsaKey read;
    bool loaded = false;
    if (label.empty() || label == "PRIVATE KEY") {
      try {  // PKCS#8, what openssl genpkey writes
        CryptoPP::DSA::PrivateKey privateKey;
        CryptoPP::StringSource source(der, true);
        privateKey.Load(source);
        const auto& group = privateKey.GetGroupParameters();
        read.p = Bytes(group.GetModulus());
        read.q = Bytes(group.GetSubgroupOrder());
        read.g = Bytes(group.GetSubgroupGenerator());
        read.x = Bytes(privateKey.GetPrivateExponent());
        read.y = Bytes(a_exp_b_mod_c(group.GetSubgroupGenerator(), privateKey.GetPrivateExponent(),
                                     group.GetModulus()));
        loaded = true;
      } catch (const CryptoPP::Exception&) {
        if (!label.empty()) throw;
      }
    }
    if (!loaded && (label.empty() || label == "DSA PRIVATE KEY")) {
      try {  // the DSA form of its own, what openssl pkey -outform DER writes
        CryptoPP::StringSource source(der, true);
        CryptoPP::BERSequenceDecoder sequence(source);
        Integer version, p, q, g, y, x;
        version.BERDecode(sequence);
        p.BERDecode(sequence);
        q.BERDecode(sequence);
        g.BERDecode(sequence);
        y.BERDecode(sequence);
        x.BERDecode(sequence);
        sequence.MessageEnd();
        if (!version.IsZero()) throw CryptoPP::BERDecodeErr();
        read.p = Bytes(p);
        read.q = Bytes(q);
        read.g = Bytes(g);
        read.y = Bytes(y);
        read.x = Bytes(x);
        loaded = true;
      } catch (const CryptoPP::Exception&) {
        if (!label.empty()) throw;
      }
    }
    if (!loaded) {
      CryptoPP::DSA::PublicKey publicKey;
      CryptoPP::StringSource source(der, true);
      publicKey.Load(source);
      const auto& group = publicKey.GetGroupParameters();
      read.p = Bytes(group.GetModulus());
      read.q = Bytes(group.GetSubgroupOrder());
      read.g = Bytes(group.GetSubgroupGenerator());
      read.y = Bytes(publicKey.GetPublicElement());
    }
    if (!CheckSizes(read, error)) return false;
    *key = std::move(read);
    return true;
  } catch (const CryptoPP::Exception&) {
    *error = "the key is no DSA key in PKCS#8 or SubjectPublicKeyInfo form (PEM or DER)";
    return false;
  }
}

bool GenerateKey(std::string* pem, std::string* error) {
  try {
    CryptoPP::AutoSeededRandomPool random;
    CryptoPP::DSA::PrivateKey privateKey;
    privateKey.GenerateRandomWithKeySize(random, kPBits);
    std::string der;
    CryptoPP::StringSink sink(der);
    privateKey.Save(sink);
    std::string body;
    CryptoPP::StringSource(der, true,
                           new CryptoPP::Base64Encoder(new CryptoPP::StringSink(body), true, 64));
    *pem = "-----BEGIN PRIVATE KEY-----\n" + body + "-----END PRIVATE KEY-----\n";
    return true;
  } catch (const CryptoPP::Exception& e) {
    *error = std::string("cannot make a key: ") + e.what();
    return false;
  }
}

bool SignDigest(const DsaKey& key, const unsigned char* digest, unsigned char* signature,
                std::string* error) {
  if (!key.HasPrivate()) {
    *error = "signing needs the private key";
    return false;
  }
  try {
    const Integer p = Number(key.p), q = Number(key.q), g = Number(key.g), x = Number(key.x);
    const Integer h(digest, format::kDigestSize);
    // The nonce comes from the private key and the digest (HMAC-SHA-512, as
    // deterministic DSA does), so signing needs no random source and never
    // uses one nonce for two digests.
    for (uint32_t counter = 0;; ++counter) {
      CryptoPP::HMAC<CryptoPP::SHA512> mac(key.x.data(), key.x.size());
      mac.Update(digest, format::kDigestSize);
      const unsigned char round[4] = {
          static_cast<unsigned char>(counter >> 24), static_cast<unsigned char>(counter >> 16),
          static_cast<unsigned char>(counter >> 8), static_cast<unsigned char>(counter)};
      mac.Update(round, sizeof round);
      unsigned char stream[CryptoPP::SHA512::DIGESTSIZE];
      mac.Final(stream);
      const Integer k = Integer(stream, sizeof stream) % (q - Integer::One()) + Integer::One();
      const Integer r = a_exp_b_mod_c(g, k, p) % q;
      const Integer s = (k.InverseMod(q) * (h + x * r)) % q;
      if (r.IsZero() || s.IsZero()) continue;
      r.Encode(signature, format::kSignatureHalfSize);
      s.Encode(signature + format::kSignatureHalfSize, format::kSignatureHalfSize);
      return true;
    }
  } catch (const CryptoPP::Exception& e) {
    *error = std::string("cannot sign: ") + e.what();
    return false;
  }
}

std::string BinaryTrailer(const unsigned char* signature) {
  return std::string(reinterpret_cast<const char*>(signature), format::kSignatureSize) +
         std::string(format::kBinaryMarker, format::kMarkerSize);
}

std::string TextTrailer(const unsigned char* signature) {
  const std::string marker(format::kTextMarker, format::kMarkerSize);
  return marker + Hex(signature, format::kSignatureSize) + marker + kLineBreak;
}

std::string DigestTrailer(const unsigned char* digest) {
  const std::string marker(format::kDigestMarker, format::kMarkerSize);
  return marker + Hex(digest, format::kDigestSize) + marker + kLineBreak;
}

void UncoveredBytes::Add(const unsigned char* data, size_t size, uint64_t at) {
  for (size_t i = 0; i < size; ++i) {
    const unsigned char byte = data[i];
    if ((byte >= 0x20 && byte <= 0x7F) || byte == '\r' || byte == '\n' || byte == '\t') continue;
    if (count_++ == 0) first_ = at + i;
  }
}

std::string UncoveredBytes::Words() const {
  if (count_ == 0) return "";
  return std::to_string(count_) + (count_ == 1 ? " byte lies" : " bytes lie") +
         " outside what the text form's digest covers (0x20 to 0x7F; CR, LF and TAB "
         "aside), the first at offset " +
         std::to_string(first_) + ": a text signature would not protect " +
         (count_ == 1 ? "it" : "them") + " (sign it with --binary)";
}

bool SignBytes(const std::string& file, SignatureKind kind, const DsaKey& key, bool replace,
               std::string* signedFile, std::string* error) {
  if (file.size() > 0x7FFFFFFFu) {
    *error = "the file is larger than 2 GiB";
    return false;
  }
  std::string data = file;
  MemoryStream stream;
  if (!stream.Open(reinterpret_cast<unsigned char*>(data.data()),
                   static_cast<uint32_t>(data.size())) &&
      !data.empty()) {
    *error = "cannot read the file";
    return false;
  }
  uint32_t signedLength = 0;
  SetupStatus found = kSetupSignatureInvalid;
  if (!data.empty()) {
    if (kind == BinarySigned) {
      if (PeCertificateTableOffset(&stream) != 0) {
        *error =
            "the file is a PE file with a certificate table (an Authenticode signature); "
            "the trailer would have to stand before the table and the PE header would "
            "change: sign with qdbsign first, Authenticode after that";
        return false;
      }
      found = ReadBinaryTrailer(&stream, nullptr, &signedLength);
    } else if (kind == TextSigned) {
      found = ReadTextTrailer(&stream, nullptr, &signedLength);
    } else {
      found = ReadDigestTrailer(&stream, nullptr, &signedLength);
    }
  }
  if (found == 0) {
    if (!replace) {
      *error = "the file already ends in a trailer of this kind (--replace signs it anew)";
      return false;
    }
    data.resize(signedLength);
  }

  if (kind == BinarySigned && data.empty()) {
    // A trailer at offset 0 is read as covering the whole file, itself
    // included: it could never verify.
    *error = "an empty file cannot carry a binary trailer";
    return false;
  }
  if (kind == TextSigned) {
    UncoveredBytes uncovered;
    uncovered.Add(reinterpret_cast<const unsigned char*>(data.data()), data.size(), 0);
    if (uncovered.count() != 0) {
      *error = uncovered.Words();
      return false;
    }
  }
  const auto* bytes = reinterpret_cast<const unsigned char*>(data.data());
  const uint32_t length = static_cast<uint32_t>(data.size());
  unsigned char digest[Md5::kDigestSize];
  unsigned char signature[format::kSignatureSize];
  std::string result;
  if (kind == BinarySigned) {
    DigestBuffer(digest, bytes, length);
    if (!SignDigest(key, digest, signature, error)) return false;
    result = data + BinaryTrailer(signature);
  } else if (DigestPrintable(digest, bytes, length) != 0) {
    *error = "not enough memory";
    return false;
  } else if (kind == DigestOnly) {
    result = data + DigestTrailer(digest);
  } else {
    if (!SignDigest(key, digest, signature, error)) return false;
    result = data + TextTrailer(signature);
  }
  // The reader takes the first form it finds (binary, text, digest): the
  // new trailer must be the one it finds, over the whole of the data.
  MemoryStream check;
  uint32_t readLength = 0;
  SignatureKind readKind;
  if (!check.Open(reinterpret_cast<unsigned char*>(result.data()),
                  static_cast<uint32_t>(result.size()))) {
    *error = "cannot read the signed file back";
    return false;
  }
  if (ReadAnyTrailer(&check, nullptr, &readKind, &readLength) != 0 || readKind != kind ||
      readLength != length) {
    *error =
        "the file already holds another trailer near its end, which a reader would "
        "find first: the new trailer would not be read";
    return false;
  }
  *signedFile = std::move(result);
  return true;
}

}  // namespace qdbupd::qdbsign
