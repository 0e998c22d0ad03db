/*
 * Parses a version-2 PROXY header from whatever bytes have arrived so far. The result is
 * Incomplete with the total byte count still needed, Malformed with a reason, or Complete with the
 * header's length. For proxied TCP connections, Complete also carries the source address and port.
 * Checks run in wire order (signature, version and command, length, addresses), so a short buffer
 * stops as soon as it holds nothing more to judge.
 */
#include "proxy_header.h"

#include <arpa/inet.h>

#include <algorithm>
#include <array>

namespace orv::server {

namespace {

constexpr std::array<std::uint8_t, 12> kSignature = {0x0D, 0x0A, 0x0D, 0x0A, 0x00, 0x0D,
                                                      0x0A, 0x51, 0x55, 0x49, 0x54, 0x0A};
constexpr std::uint8_t kLocal = 0x0, kProxy = 0x1;
// Address family and transport in one byte.
constexpr std::uint8_t kUnspec = 0x00, kTcp4 = 0x11, kTcp6 = 0x21, kUnixStream = 0x31;
constexpr std::size_t kTcp4Size = 2 * 4 + 2 * 2, kTcp6Size = 2 * 16 + 2 * 2, kUnixSize = 2 * 108;

ProxyHeader malformed(std::string why) {
    ProxyHeader h;
    h.status = ProxyHeader::Status::Malformed;
    h.fault = std::move(why);
    return h;
}

std::string addressText(int family, const std::uint8_t* raw) {
    char text[INET6_ADDRSTRLEN] = {};
    ::inet_ntop(family, raw, text, sizeof text);
    return text;
}

}  // namespace

ProxyHeader parseProxyHeader(std::span<const std::uint8_t> bytes) {
    // Only the bytes received are compared, so a partial signature is not rejected yet; an empty
    // span passes here and returns Incomplete with size 16 below.
    const std::size_t seen = std::min(bytes.size(), kSignature.size());
    if (!std::equal(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(seen), kSignature.begin()))
        return malformed("kein PROXY-Kopf (Version 2)");
    if (bytes.size() < kProxyHeaderFixedSize) return {};
    const std::uint8_t versionCommand = bytes[12], family = bytes[13];
    if (versionCommand >> 4 != 2) return malformed("PROXY-Kopf mit Version " + std::to_string(versionCommand >> 4));
    const std::uint8_t command = versionCommand & 0x0F;
    if (command != kLocal && command != kProxy) return malformed("PROXY-Kopf mit unbekanntem Befehl");
    // Big-endian length of what follows the fixed part: bytes 0x01 0x00 give 256, so the whole
    // header is 16 + 256 = 272 bytes.
    const std::size_t body = std::size_t{bytes[14]} << 8 | bytes[15];
    if (body > kMaxProxyHeaderBody) return malformed("PROXY-Kopf zu lang");
    ProxyHeader h;
    h.size = kProxyHeaderFixedSize + body;
    if (bytes.size() < h.size) return h;
    h.status = ProxyHeader::Status::Complete;
    const std::uint8_t* a = bytes.data() + kProxyHeaderFixedSize;
    // The balancer's own connection: its family says nothing about a client.
    if (command == kLocal) return h;
    switch (family) {
    case kTcp4:
        if (body < kTcp4Size) return malformed("PROXY-Kopf: Adressen unvollständig");
        h.address = addressText(AF_INET, a);
        // Source address at offset 0, destination at 4, source port big-endian at 8 and 9; only
        // the source is kept.
        h.port = static_cast<std::uint16_t>(a[8] << 8 | a[9]);
        return h;
    case kTcp6:
        if (body < kTcp6Size) return malformed("PROXY-Kopf: Adressen unvollständig");
        h.address = addressText(AF_INET6, a);
        h.port = static_cast<std::uint16_t>(a[32] << 8 | a[33]);
        return h;
    // Socket paths are checked for length but give no address, so the connection's own address
    // counts.
    case kUnixStream:
        if (body < kUnixSize) return malformed("PROXY-Kopf: Adressen unvollständig");
        return h;
    case kUnspec:
        return h;
    default:
        return malformed("PROXY-Kopf: keine TCP-Verbindung");
    }
}

}  // namespace orv::server
