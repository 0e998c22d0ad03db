#pragma once
// The server's identity as clients pin it: the SHA-256 of the public key in its
// certificate (DER SubjectPublicKeyInfo), written "SHA256:" + base64 without
// padding, as SSH shows host keys. A certificate renewed with the same key keeps
// its fingerprint; a new key pair changes it.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace orv {

// nullopt when the bytes are not a certificate.
std::optional<std::string> certificateFingerprint(std::span<const std::uint8_t> certificateDer);
// The same for the first certificate of a PEM text.
std::optional<std::string> certificateFingerprintPem(std::string_view pem);

// True for the written form: "SHA256:" and 43 base64 characters.
bool isFingerprint(std::string_view text);

}  // namespace orv
