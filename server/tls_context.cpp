/*
 * Builds the server's TLS context: it pins the protocol to TLS 1.3 alone, turns off session
 * tickets and the session cache, and requests no client certificate. It then loads the PEM
 * certificate chain and key and checks that they belong together. Any failure throws IdentityError
 * naming both files.
 */
#include "tls_context.h"

#include <openssl/err.h>
#include <openssl/ssl.h>

#include <system_error>

#include "certificate.h"

namespace orv::server {

asio::ssl::context makeServerTlsContext(const std::string& certificateFile, const std::string& keyFile) {
    asio::ssl::context ctx(asio::ssl::context::tls_server);
    SSL_CTX* native = ctx.native_handle();
    if (SSL_CTX_set_min_proto_version(native, TLS1_3_VERSION) != 1 ||
        SSL_CTX_set_max_proto_version(native, TLS1_3_VERSION) != 1)
        throw IdentityError("TLS 1.3 ist in dieser OpenSSL-Bibliothek nicht verfügbar.");
    SSL_CTX_set_num_tickets(native, 0);
    SSL_CTX_set_session_cache_mode(native, SSL_SESS_CACHE_OFF);
    SSL_CTX_set_verify(native, SSL_VERIFY_NONE, nullptr);
    try {
        ctx.use_certificate_chain_file(certificateFile);
        ctx.use_private_key_file(keyFile, asio::ssl::context::pem);
    } catch (const std::system_error& e) {
        // Empties the OpenSSL error queue before rethrowing, so the failed load's entries are not
        // picked up by a later OpenSSL call on this thread.
        ERR_clear_error();
        throw IdentityError("Zertifikat " + certificateFile + " oder Schlüssel " + keyFile +
                            " nicht verwendbar: " + e.what());
    }
    if (SSL_CTX_check_private_key(native) != 1) {
        ERR_clear_error();
        throw IdentityError("Zertifikat " + certificateFile + " und Schlüssel " + keyFile + " gehören nicht zusammen.");
    }
    return ctx;
}

}  // namespace orv::server
