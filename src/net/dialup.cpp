/*
 * Reads nmcli's terse output line by line into name and type pairs, and tells dial-up types from
 * others by a fixed list.
 */
#include "net/dialup.h"

namespace orv {

std::vector<NmConnection> parseNmcliConnections(std::string_view text) {
    std::vector<NmConnection> out;
    std::size_t i = 0;
    while (i < text.size()) {
        std::vector<std::string> fields(1);
        for (; i < text.size() && text[i] != '\n'; ++i) {
            const char c = text[i];
            // A backslash makes the next character literal, so a:b written as a\:b stays one
            // field; a backslash just before a line end is kept.
            if (c == '\\' && i + 1 < text.size() && text[i + 1] != '\n') {
                fields.back() += text[++i];
            } else if (c == ':') {
                fields.emplace_back();
            } else if (c != '\r') {
                fields.back() += c;
            }
        }
        ++i;  // the line end
        // Lines without a type or with an empty name are dropped.
        if (fields.size() >= 2 && !fields[0].empty()) out.push_back({fields[0], fields[1]});
    }
    return out;
}

bool isDialUpType(std::string_view type) {
    for (std::string_view t : {"gsm", "cdma", "pppoe", "bluetooth", "vpn", "wireguard"})
        if (type == t) return true;
    return false;
}

}  // namespace orv
