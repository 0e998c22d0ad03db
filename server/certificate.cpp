/*
 * Creates, stores and checks the server's TLS key and certificate with OpenSSL. Every OpenSSL
 * object is held in a unique_ptr whose deleter calls the matching free function, and failures
 * throw IdentityError with OpenSSL's queued reason added. ensureDirectoryIdentity makes a whole
 * new pair when the key is missing, only a new certificate when the key exists without one, and
 * refuses a certificate that has no key. Every path ends in checkIdentityFiles, which reads both
 * files back, confirms they match and returns the fingerprint.
 */
#include "certificate.h"

#include <openssl/bio.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rand.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <ctime>
#include <filesystem>
#include <memory>

#include "core/files.h"
#include "net/fingerprint.h"

namespace orv::server {

namespace {

// The free function is a template parameter, so each pointer type gets a stateless deleter with no
// stored function pointer.
template <auto Free>
struct Deleter {
    template <class T>
    void operator()(T* p) const { Free(p); }
};
using BioPtr = std::unique_ptr<BIO, Deleter<BIO_free>>;
using KeyPtr = std::unique_ptr<EVP_PKEY, Deleter<EVP_PKEY_free>>;
using X509Ptr = std::unique_ptr<X509, Deleter<X509_free>>;
using ExtPtr = std::unique_ptr<X509_EXTENSION, Deleter<X509_EXTENSION_free>>;

constexpr long kValidDays = 36525;  // a hundred years

// Takes the earliest queued error, then clears the queue, so older errors never show up in a later
// failure's message.
[[noreturn]] void fail(const std::string& what) {
    const unsigned long code = ERR_get_error();
    ERR_clear_error();
    std::string text = what;
    if (code != 0) {
        char reason[256];
        ERR_error_string_n(code, reason, sizeof reason);
        text += " (" + std::string(reason) + ")";
    }
    throw IdentityError(text);
}

// A read-only memory BIO over pem's own buffer, not a copy; pem must outlive the BIO, which holds
// in every caller here.
BioPtr memoryBio(const std::string& pem) {
    return BioPtr(BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size())));
}

// Copies out what was written to the memory BIO, since the data goes away when the BIO is freed.
std::string bioText(BIO* bio) {
    char* data = nullptr;
    const long n = BIO_get_mem_data(bio, &data);
    return std::string(data, static_cast<std::size_t>(n));
}

// Returns null when the BIO cannot be made or no key can be parsed from the text.
KeyPtr readKey(const std::string& pem) {
    auto bio = memoryBio(pem);
    return KeyPtr(bio ? PEM_read_bio_PrivateKey(bio.get(), nullptr, nullptr, nullptr) : nullptr);
}

X509Ptr readCertificate(const std::string& pem) {
    auto bio = memoryBio(pem);
    return X509Ptr(bio ? PEM_read_bio_X509(bio.get(), nullptr, nullptr, nullptr) : nullptr);
}

// Issuer and subject are both set to cert, which the "hash" subject key identifier needs; it reads
// the public key, so this must run after X509_set_pubkey.
void addExtension(X509* cert, int nid, const char* value) {
    X509V3_CTX ctx;
    X509V3_set_ctx_nodb(&ctx);
    X509V3_set_ctx(&ctx, cert, cert, nullptr, nullptr, 0);
    ExtPtr ext(X509V3_EXT_conf_nid(nullptr, &ctx, nid, value));
    if (!ext || X509_add_ext(cert, ext.get(), -1) != 1) fail("Zertifikat: Erweiterung nicht erzeugt");
}

std::string selfSigned(EVP_PKEY* key) {
    X509Ptr cert(X509_new());
    if (!cert) fail("Zertifikat nicht erzeugt");
    unsigned char serial[8];
    if (RAND_bytes(serial, sizeof serial) != 1) fail("Zufallszahl für das Zertifikat nicht erzeugt");
    // Clearing the top bit of the first byte keeps the 64-bit DER integer positive.
    serial[0] &= 0x7f;  // a positive serial number
    std::unique_ptr<BIGNUM, Deleter<BN_free>> bn(BN_bin2bn(serial, sizeof serial, nullptr));
    const std::time_t now = std::time(nullptr);
    X509_NAME* name = X509_get_subject_name(cert.get());
    // Version value 2 means X.509 v3; the && chain stops at the first failing step.
    const bool ok =
        X509_set_version(cert.get(), 2) == 1 && bn && BN_to_ASN1_INTEGER(bn.get(), X509_get_serialNumber(cert.get())) &&
        // A day back: a client whose clock runs behind still accepts it.
        ASN1_TIME_adj(X509_getm_notBefore(cert.get()), now, -1, 0) &&
        ASN1_TIME_adj(X509_getm_notAfter(cert.get()), now, kValidDays, 0) &&
        X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC,
                                   reinterpret_cast<const unsigned char*>("ORVENTIX-Server"), -1, -1, 0) == 1 &&
        X509_set_issuer_name(cert.get(), name) == 1 && X509_set_pubkey(cert.get(), key) == 1;
    if (!ok) fail("Zertifikat nicht erzeugt");
    addExtension(cert.get(), NID_basic_constraints, "critical,CA:FALSE");
    addExtension(cert.get(), NID_key_usage, "critical,digitalSignature");
    addExtension(cert.get(), NID_ext_key_usage, "serverAuth");
    addExtension(cert.get(), NID_subject_alt_name, "DNS:localhost,IP:127.0.0.1,IP:::1");
    addExtension(cert.get(), NID_subject_key_identifier, "hash");
    // Signed with SHA-256 by the certificate's own key, which is what makes it self-signed.
    if (X509_sign(cert.get(), key, EVP_sha256()) <= 0) fail("Zertifikat nicht signiert");
    BioPtr out(BIO_new(BIO_s_mem()));
    if (!out || PEM_write_bio_X509(out.get(), cert.get()) != 1) fail("Zertifikat nicht geschrieben");
    return bioText(out.get());
}

std::string readFileOrFail(const std::string& path) {
    FileContents f = readWholeFile(path);
    if (f.status != FileStatus::Ok) throw IdentityError("Die Datei " + path + " kann nicht gelesen werden: " + f.error);
    return std::move(f.bytes);
}

void writeOrFail(const std::string& path, const std::string& bytes, unsigned mode) {
    std::string error;
    if (!writeFileAtomic(path, bytes, &error, FileWriteOptions{.mode = mode}))
        throw IdentityError("Die Datei " + path + " kann nicht geschrieben werden: " + error);
}

// The key first: a crash between the two leaves a key without certificate,
// which the next start completes with the same fingerprint.
void writePair(const std::string& dir, const KeyPairPem& pair) {
    writeOrFail(keyPath(dir), pair.key, 0600);
    writeOrFail(certificatePath(dir), pair.certificate, 0644);
}

}  // namespace

// A new P-256 key, written as unencrypted PEM (no cipher, no password).
KeyPairPem makeSelfSignedPair() {
    KeyPtr key(EVP_EC_gen("P-256"));
    if (!key) fail("Schlüssel nicht erzeugt");
    BioPtr out(BIO_new(BIO_s_mem()));
    if (!out || PEM_write_bio_PrivateKey(out.get(), key.get(), nullptr, nullptr, 0, nullptr, nullptr) != 1)
        fail("Schlüssel nicht geschrieben");
    return {selfSigned(key.get()), bioText(out.get())};
}

std::string makeSelfSignedCertificate(const std::string& keyPem) {
    KeyPtr key = readKey(keyPem);
    if (!key) fail("Der Schlüssel ist nicht lesbar");
    return selfSigned(key.get());
}

std::string certificatePath(const std::string& dir) { return (std::filesystem::path(dir) / kCertificateFile).string(); }
std::string keyPath(const std::string& dir) { return (std::filesystem::path(dir) / kKeyFile).string(); }

// If both files already exist, nothing is written and only the check below runs.
DirectoryIdentity ensureDirectoryIdentity(const std::string& dir) {
    DirectoryIdentity id;
    const bool haveCert = fileExists(certificatePath(dir));
    const bool haveKey = fileExists(keyPath(dir));
    if (haveCert && !haveKey)
        throw IdentityError("Zum Zertifikat " + certificatePath(dir) + " fehlt der Schlüssel " + keyPath(dir) +
                            ". Ein neues Schlüsselpaar macht \"orventix-server zertifikat " + dir +
                            " --neu\"; die Arbeitsplätze sehen dann einen geänderten Schlüssel.");
    if (!haveKey) {
        writePair(dir, makeSelfSignedPair());
        id.created = true;
    } else if (!haveCert) {
        writeOrFail(certificatePath(dir), makeSelfSignedCertificate(readFileOrFail(keyPath(dir))), 0644);
        id.renewed = true;
    }
    // Files that were just written are also read back from disk and checked, so the fingerprint
    // returned is always that of the stored files.
    id.fingerprint = checkIdentityFiles(certificatePath(dir), keyPath(dir));
    return id;
}

// Overwrites both files without reading or checking the old pair first.
std::string replaceDirectoryIdentity(const std::string& dir) {
    writePair(dir, makeSelfSignedPair());
    return checkIdentityFiles(certificatePath(dir), keyPath(dir));
}

std::string checkIdentityFiles(const std::string& certificateFile, const std::string& keyFile) {
    const std::string certPem = readFileOrFail(certificateFile);
    X509Ptr cert = readCertificate(certPem);
    if (!cert) throw IdentityError("Die Datei " + certificateFile + " enthält kein Zertifikat.");
    KeyPtr key = readKey(readFileOrFail(keyFile));
    if (!key) throw IdentityError("Die Datei " + keyFile + " enthält keinen lesbaren Schlüssel.");
    // This path throws directly rather than through fail, so it clears the error queue itself.
    if (X509_check_private_key(cert.get(), key.get()) != 1) {
        ERR_clear_error();
        throw IdentityError("Zertifikat " + certificateFile + " und Schlüssel " + keyFile + " gehören nicht zusammen.");
    }
    const auto fingerprint = certificateFingerprintPem(certPem);
    if (!fingerprint) throw IdentityError("Die Datei " + certificateFile + " enthält kein Zertifikat.");
    return *fingerprint;
}

}  // namespace orv::server
