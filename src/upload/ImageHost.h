#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace bildheber {

struct Endpoint {
    std::string host;  // a name, an IPv4 address or an IPv6 address without brackets
    std::uint16_t port = 443;
};

// Parses "host", "host:port", "[v6-address]" or "[v6-address]:port" (the host is kept without
// brackets). Throws std::invalid_argument for an empty host, an IPv6 address without brackets or
// a port that is not a number from 1 to 65535.
Endpoint parseEndpoint(std::string_view text);

// The forum's image host: compiled in, unless the environment variable BILDHEBER_SERVER names
// another one (for tests and the local image host).
Endpoint imageHostEndpoint();

}  // namespace bildheber
