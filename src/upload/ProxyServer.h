#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace bildheber {

// The port of a proxy URL that names none, as curl takes it.
inline constexpr std::uint16_t kDefaultProxyPort = 1080;

struct ProxyCredentials {
    std::string user;      // percent-decoded
    std::string password;  // percent-decoded; may be empty
};

// An HTTP proxy that opens tunnels (CONNECT) to the image host.
struct ProxyServer {
    std::string host;  // a name, an IPv4 address or an IPv6 address without brackets
    std::uint16_t port = kDefaultProxyPort;
    std::optional<ProxyCredentials> credentials;
};

// Parses a proxy URL "http://[user[:password]@]host[:port][/]" as https_proxy gives it; the
// scheme may be left out. User and password are percent-decoded. Throws std::invalid_argument,
// saying what is wrong, for any other scheme, a missing host, an invalid port or percent sign,
// or a path.
ProxyServer parseProxyUrl(std::string_view url);

}  // namespace bildheber
