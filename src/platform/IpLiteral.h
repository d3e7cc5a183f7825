#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace bildheber {

// True when `host` is an IPv4 address in dotted form, which needs no look-up.
bool isIpv4Literal(const std::string& host);
// True when `host` is an IPv6 address without brackets, such as "::1".
bool isIpv6Literal(const std::string& host);
inline bool isIpLiteral(const std::string& host) {
    return isIpv4Literal(host) || isIpv6Literal(host);
}

// The host as URLs and HTTP's Host and CONNECT lines write it: an IPv6 address in brackets,
// anything else as it is.
std::string bracketedHost(const std::string& host);
// "host:port", with an IPv6 address in brackets: "[::1]:443".
std::string hostAndPort(const std::string& host, std::uint16_t port);

}  // namespace bildheber
