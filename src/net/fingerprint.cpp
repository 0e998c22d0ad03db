/*
 * Computes the pinned form of a certificate's key. Both entry points parse a certificate, either
 * from DER bytes or as the first one in a PEM text, and pass it to fingerprintOf. fingerprintOf
 * encodes the public key as DER, hashes it with SHA-256 and base64-encodes the digest.
 * isFingerprint checks the written form without parsing anything.
 */
#include "net/fingerprint.h"

#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>

#include <memory>

namespace orv {

namespace {

// Lets unique_ptr free the parsed certificate on every return path.
struct X509Free {
    void operator()(X509* x) const { X509_free(x); }
};
using X509Ptr = std::unique_ptr<X509, X509Free>;

std::optional<std::string> fingerprintOf(X509* certificate) {
    // A failed parse arrives here as null and yields nullopt.
    if (!certificate) return std::nullopt;
    unsigned char* spki = nullptr;
    const int spkiLen = i2d_X509_PUBKEY(X509_get_X509_PUBKEY(certificate), &spki);
    if (spkiLen <= 0) return std::nullopt;
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int digestLen = 0;
    const bool hashed = EVP_Digest(spki, static_cast<std::size_t>(spkiLen), digest, &digestLen, EVP_sha256(), nullptr) == 1;
    // The buffer that i2d allocated is freed before the hash result is checked, so both outcomes
    // release it.
    OPENSSL_free(spki);
    if (!hashed) return std::nullopt;
    // 32 bytes give 44 base64 characters, the last of them the padding "=".
    unsigned char text[64] = {};
    const int textLen = EVP_EncodeBlock(text, digest, static_cast<int>(digestLen));
    std::string encoded(reinterpret_cast<const char*>(text), static_cast<std::size_t>(textLen));
    while (!encoded.empty() && encoded.back() == '=') encoded.pop_back();
    return "SHA256:" + encoded;
}

}  // namespace

std::optional<std::string> certificateFingerprint(std::span<const std::uint8_t> certificateDer) {
    const unsigned char* p = certificateDer.data();
    X509Ptr certificate(d2i_X509(nullptr, &p, static_cast<long>(certificateDer.size())));
    return fingerprintOf(certificate.get());
}

std::optional<std::string> certificateFingerprintPem(std::string_view pem) {
    std::unique_ptr<BIO, decltype(&BIO_free)> bio(BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size())), BIO_free);
    if (!bio) return std::nullopt;
    X509Ptr certificate(PEM_read_bio_X509(bio.get(), nullptr, nullptr, nullptr));
    return fingerprintOf(certificate.get());
}

bool isFingerprint(std::string_view text) {
    constexpr std::string_view prefix = "SHA256:";
    if (text.size() != prefix.size() + 43 || text.substr(0, prefix.size()) != prefix) return false;
    for (char c : text.substr(prefix.size())) {
        const bool base64 = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' || c == '/';
        if (!base64) return false;
    }
    return true;
}

}  // namespace orv
