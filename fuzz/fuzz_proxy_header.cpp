// libFuzzer: the PROXY header (version 2) a balancer puts before a connection.
#include <span>

#include "server/proxy_header.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using orv::server::ProxyHeader;
    const ProxyHeader h = orv::server::parseProxyHeader(std::span(data, size));
    // A complete header lies within the input; more is only asked for beyond it.
    if (h.status == ProxyHeader::Status::Complete && h.size > size) __builtin_trap();
    if (h.status == ProxyHeader::Status::Incomplete && h.size <= size) __builtin_trap();
    if (h.size < orv::server::kProxyHeaderFixedSize ||
        h.size > orv::server::kProxyHeaderFixedSize + orv::server::kMaxProxyHeaderBody)
        __builtin_trap();
    return 0;
}
