/*
 * Tests the certificate fingerprint helpers: a PEM and a DER file of one certificate must give the
 * same "SHA256:" text, and isFingerprint must accept exactly that form. Broken certificate input
 * gives no value, and texts that differ from the form are not fingerprints.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "net/fingerprint.h"

namespace orv {
namespace {

// Reads a test file from the ORV_NET_DATA directory in binary mode; a missing file yields an empty
// string.
std::string fixture(const char* name) {
    std::ifstream in(std::string(ORV_NET_DATA) + "/" + name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Expected value from the command line:
//   openssl x509 -in server_cert.pem -pubkey -noout | openssl pkey -pubin -outform DER
//     | openssl dgst -sha256 -binary | base64
constexpr const char* kExpected = "SHA256:ethy2LfiDE+nKKyha/MJsu2qwxL/5LlaUWQHJj2bwPo";

TEST(Fingerprint, PemAndDerOfOneCertificateGiveTheKeysHash) {
    EXPECT_EQ(certificateFingerprintPem(fixture("server_cert.pem")), kExpected);
    const std::string der = fixture("server_cert.der");
    EXPECT_EQ(certificateFingerprint(std::vector<std::uint8_t>(der.begin(), der.end())), kExpected);
    EXPECT_TRUE(isFingerprint(kExpected));
}

TEST(Fingerprint, AnythingElseIsNoCertificateOrNoFingerprint) {
    // The PEM framing is there, but the body is no certificate, so no fingerprint is given.
    EXPECT_EQ(certificateFingerprintPem("-----BEGIN CERTIFICATE-----\nAAAA\n-----END CERTIFICATE-----\n"), std::nullopt);
    std::string der = fixture("server_cert.der");
    // A DER file cut to half its length must not parse.
    der.resize(der.size() / 2);
    EXPECT_EQ(certificateFingerprint(std::vector<std::uint8_t>(der.begin(), der.end())), std::nullopt);
    // Refused are: an empty text, the prefix alone, the prefix in lower case, a hash one character
    // short, and one with '=' before its last character.
    for (const char* text : {"", "SHA256:", "sha256:ethy2LfiDE+nKKyha/MJsu2qwxL/5LlaUWQHJj2bwPo",
                             "SHA256:ethy2LfiDE+nKKyha/MJsu2qwxL/5LlaUWQHJj2bwP", "SHA256:ethy2LfiDE+nKKyha/MJsu2qwxL/5LlaUWQHJj2bw=o"})
        EXPECT_FALSE(isFingerprint(text)) << text;
}

}  // namespace
}  // namespace orv
