#pragma once
// The PROXY protocol, version 2: a TCP balancer in front of several server
// processes puts a binary header before the client's first byte that names the
// client's address. Only connections from the balancers named with
// `serve --proxy-von ADRESSE` carry it; for them the carried address is the
// client's (connection limits, failed logins, the log).
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

namespace orv::server {

// Signature, version and command, family, length: the part every header has.
inline constexpr std::size_t kProxyHeaderFixedSize = 16;
// Addresses and extensions after the fixed part; a balancer sends far less.
inline constexpr std::size_t kMaxProxyHeaderBody = 4096;

struct ProxyHeader {
    enum class Status { Incomplete, Malformed, Complete };
    Status status = Status::Incomplete;
    // Incomplete: the bytes needed in all so far; Complete: the header's length.
    std::size_t size = kProxyHeaderFixedSize;
    // The client's address and port; empty for the balancer's own connections
    // (LOCAL, its health checks) and for families without an IP address: the
    // connection's own address counts then.
    std::string address;
    std::uint16_t port = 0;
    // Malformed: why (German, for the log).
    std::string fault;
};

// Reads the header at the start of `bytes` (whatever follows is the client's).
ProxyHeader parseProxyHeader(std::span<const std::uint8_t> bytes);

}  // namespace orv::server
