#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace bildheber {

// The proxy the user's system settings name for HTTPS connections to `host`, as "host:port";
// none when they name none, bypass `host` or cannot be read. Windows: the user's Internet
// settings through WinHTTP (a fixed proxy with its bypass list, or automatic detection and a
// configuration script). Elsewhere none: Linux desktops hand their proxy to programs in the
// environment.
std::optional<std::string> systemProxyFor(const std::string& host);

// Whether a bypass list of the Internet settings ("*.example.org;<local>;10.*", entries separated
// by semicolons or white space) covers `host`: "<local>" covers names without a dot, "*" stands
// for any characters; compared without regard to case.
bool bypassListCovers(std::string_view bypassList, std::string_view host);

// The proxy for HTTPS in a proxy list of the Internet settings: an entry "https=host:port", else
// an entry without a scheme ("host:port"); entries separated by semicolons or white space.
std::optional<std::string> httpsProxyOf(std::string_view proxyList);

}  // namespace bildheber
