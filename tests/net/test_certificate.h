#pragma once
// Key pairs for test servers: an ECDSA P-256 key and its certificate, self-signed
// or issued by a test CA, naming "localhost" and 127.0.0.1 as a server of the
// product does.
#include <string>

namespace orv::testing {

struct TestKeyPair {
    std::string certificatePem;
    std::string keyPem;
    std::string fingerprint;  // certificateFingerprintPem(certificatePem)
};

// `issuer` null: self-signed. `ca`: a certificate that may issue others.
TestKeyPair makeTestKeyPair(const TestKeyPair* issuer = nullptr, bool ca = false);

}  // namespace orv::testing
