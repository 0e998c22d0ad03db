#pragma once
// The server's TLS settings.
#include <asio/ssl/context.hpp>

#include <string>

namespace orv::server {

// TLS 1.3 only (minimum and maximum), the certificate chain and key from PEM
// files, no client certificates, no session tickets (a workplace keeps its one
// connection for hours; resumption would only cost). IdentityError when the
// files cannot be used.
asio::ssl::context makeServerTlsContext(const std::string& certificateFile, const std::string& keyFile);

}  // namespace orv::server
