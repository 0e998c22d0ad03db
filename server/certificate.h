#pragma once
// The server's identity: an ECDSA P-256 key and a certificate. By default both
// live in the data directory (a self-signed certificate, which clients pin by
// the fingerprint of its public key); a municipality's own CA may issue one
// instead (`serve --zertifikat DATEI --schluessel DATEI`).
#include <stdexcept>
#include <string>

namespace orv::server {

inline constexpr const char* kCertificateFile = "zertifikat.pem";
inline constexpr const char* kKeyFile = "schluessel.pem";

// A refusal with its German message.
struct IdentityError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

struct KeyPairPem {
    std::string certificate;
    std::string key;
};

// A new key and a self-signed certificate for it: CN "ORVENTIX-Server",
// names "localhost", "127.0.0.1", "::1", valid for a hundred years (a pinned
// key must not expire under the operators).
KeyPairPem makeSelfSignedPair();
// A self-signed certificate for an existing key (PEM): the fingerprint stays.
std::string makeSelfSignedCertificate(const std::string& keyPem);

std::string certificatePath(const std::string& dir);
std::string keyPath(const std::string& dir);

struct DirectoryIdentity {
    std::string fingerprint;
    bool created = false;  // a new key pair was made
    bool renewed = false;  // only the certificate was made again, for the existing key
};

// The data directory's pair, made when missing. A certificate without its key
// is not replaced silently (clients would see a changed key): IdentityError.
DirectoryIdentity ensureDirectoryIdentity(const std::string& dir);
// A new pair in place of the old one (`zertifikat DIR --neu`); the new fingerprint.
std::string replaceDirectoryIdentity(const std::string& dir);

// The fingerprint of the first certificate in `certificateFile` once it is
// known to belong to the key in `keyFile`; IdentityError otherwise.
std::string checkIdentityFiles(const std::string& certificateFile, const std::string& keyFile);

}  // namespace orv::server
