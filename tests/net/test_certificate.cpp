/*
 * Builds throwaway P-256 keys and X.509 certificates for tests and returns them as PEM text with a
 * fingerprint. A certificate is either self-signed or signed by an issuer that is passed in as
 * PEM. The helpers wrap OpenSSL objects in unique_ptr with their matching free call, turn a failed
 * step into a runtime_error, copy a memory BIO into a string and add one configured extension.
 * makeTestKeyPair fills the fields, picks CA or server extensions, signs with the issuer's key or
 * its own, then serialises everything. A returned pair can be handed back as issuer, which is how
 * a CA and a certificate it issued are made.
 */
#include "test_certificate.h"

#include <openssl/bio.h>
#include <openssl/ec.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <memory>
#include <stdexcept>

#include "net/fingerprint.h"

namespace orv::testing {

namespace {

// The free function is a template argument, so each alias below releases its object with the
// matching OpenSSL call on scope exit, also when check throws halfway through.
template <typename T, void (*Free)(T*)>
struct Deleter {
    void operator()(T* p) const { Free(p); }
};
using KeyPtr = std::unique_ptr<EVP_PKEY, Deleter<EVP_PKEY, EVP_PKEY_free>>;
using CertPtr = std::unique_ptr<X509, Deleter<X509, X509_free>>;
using BioPtr = std::unique_ptr<BIO, Deleter<BIO, BIO_free_all>>;

// Each failing step throws with its own name, for example "test certificate: sign", instead of
// going on with a half-built certificate.
void check(bool ok, const char* what) {
    if (!ok) throw std::runtime_error(std::string("test certificate: ") + what);
}

// BIO_get_mem_data yields a pointer into the BIO's buffer and its length; the string copies those
// n bytes, so it stays valid after the BIO is freed.
std::string bioText(BIO* bio) {
    char* data = nullptr;
    const long n = BIO_get_mem_data(bio, &data);
    return std::string(data, static_cast<std::size_t>(n));
}

// The context names both the issuer and the subject certificate, so extension values that refer to
// either one can be resolved without a config database.
void addExtension(X509* cert, X509* issuer, int nid, const char* value) {
    X509V3_CTX ctx;
    X509V3_set_ctx_nodb(&ctx);
    X509V3_set_ctx(&ctx, issuer, cert, nullptr, nullptr, 0);
    X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value);
    check(ext != nullptr, "extension");
    // Index -1 appends the extension at the end; the local copy is freed on the next line because
    // X509_add_ext stores its own copy.
    X509_add_ext(cert, ext, -1);
    X509_EXTENSION_free(ext);
}

}  // namespace

TestKeyPair makeTestKeyPair(const TestKeyPair* issuer, bool ca) {
    KeyPtr key(EVP_EC_gen("P-256"));
    check(key != nullptr, "key");
    CertPtr cert(X509_new());
    // Version value 2 is X.509 v3, which certificate extensions need.
    X509_set_version(cert.get(), 2);
    // Function-static counter: each call in the process takes the next number, so certificates
    // made by one test run get distinct serials.
    static long serial = 1;
    ASN1_INTEGER_set(X509_get_serialNumber(cert.get()), serial++);
    // Valid from one hour before now to 365 days after, so a certificate is usable the moment it
    // is made.
    X509_gmtime_adj(X509_getm_notBefore(cert.get()), -3600);
    X509_gmtime_adj(X509_getm_notAfter(cert.get()), 3600L * 24 * 365);
    X509_NAME* name = X509_get_subject_name(cert.get());
    const char* cn = ca ? "ORVENTIX Test-CA" : "localhost";
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>(cn), -1, -1, 0);
    X509_set_pubkey(cert.get(), key.get());

    CertPtr issuerCert;
    KeyPtr issuerKey;
    if (issuer) {
        BioPtr c(BIO_new_mem_buf(issuer->certificatePem.data(), static_cast<int>(issuer->certificatePem.size())));
        issuerCert.reset(PEM_read_bio_X509(c.get(), nullptr, nullptr, nullptr));
        BioPtr k(BIO_new_mem_buf(issuer->keyPem.data(), static_cast<int>(issuer->keyPem.size())));
        issuerKey.reset(PEM_read_bio_PrivateKey(k.get(), nullptr, nullptr, nullptr));
        check(issuerCert && issuerKey, "issuer");
        X509_set_issuer_name(cert.get(), X509_get_subject_name(issuerCert.get()));
    } else {
        // Self-signed: the issuer name is the certificate's own subject.
        X509_set_issuer_name(cert.get(), name);
    }
    // Certificate given to the extension context as issuer: the parsed issuer certificate, or the
    // new certificate itself when self-signed.
    X509* signer = issuer ? issuerCert.get() : cert.get();
    if (ca) {
        addExtension(cert.get(), signer, NID_basic_constraints, "critical,CA:TRUE");
        addExtension(cert.get(), signer, NID_key_usage, "critical,keyCertSign,cRLSign");
    } else {
        addExtension(cert.get(), signer, NID_basic_constraints, "CA:FALSE");
        addExtension(cert.get(), signer, NID_subject_alt_name, "DNS:localhost,IP:127.0.0.1,IP:::1");
        addExtension(cert.get(), signer, NID_ext_key_usage, "serverAuth");
    }
    // X509_sign returns the signature size, so anything above zero is success; the signing key is
    // the issuer's when there is one.
    check(X509_sign(cert.get(), issuer ? issuerKey.get() : key.get(), EVP_sha256()) > 0, "sign");

    TestKeyPair pair;
    BioPtr certOut(BIO_new(BIO_s_mem()));
    check(PEM_write_bio_X509(certOut.get(), cert.get()) == 1, "write certificate");
    pair.certificatePem = bioText(certOut.get());
    BioPtr keyOut(BIO_new(BIO_s_mem()));
    // The private key is written unencrypted, with no cipher and no passphrase.
    check(PEM_write_bio_PrivateKey(keyOut.get(), key.get(), nullptr, nullptr, 0, nullptr, nullptr) == 1, "write key");
    pair.keyPem = bioText(keyOut.get());
    // If no fingerprint can be computed from the PEM, the field is left as an empty string.
    pair.fingerprint = certificateFingerprintPem(pair.certificatePem).value_or("");
    return pair;
}

}  // namespace orv::testing
