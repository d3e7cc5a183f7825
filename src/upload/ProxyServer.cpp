#include "upload/ProxyServer.h"

#include <algorithm>
#include <charconv>
#include <stdexcept>

#include "charset/AsciiCase.h"
#include "platform/IpLiteral.h"

namespace bildheber {

namespace {

[[noreturn]] void invalid(const std::string& what) {
    throw std::invalid_argument(what);
}

int hexValue(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

std::string percentDecoded(std::string_view text) {
    std::string decoded;
    decoded.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            decoded += text[i];
            continue;
        }
        const int high = i + 2 < text.size() ? hexValue(text[i + 1]) : -1;
        const int low = i + 2 < text.size() ? hexValue(text[i + 2]) : -1;
        if (high < 0 || low < 0) {
            invalid("a percent sign in the user or password is not followed by two hex digits");
        }
        decoded += static_cast<char>(high * 16 + low);
        i += 2;
    }
    return decoded;
}

// Letters, digits, dots, hyphens and underscores: what a host name or IPv4 address is made of.
bool isHostName(std::string_view host) {
    return std::all_of(host.begin(), host.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
               c == '.' || c == '-' || c == '_';
    });
}

// Takes off "http://"; any other scheme is refused.
std::string_view withoutScheme(std::string_view url) {
    const auto separator = url.find("://");
    if (separator == std::string_view::npos) {
        return url;
    }
    if (!equalsIgnoringAsciiCase(url.substr(0, separator), "http")) {
        invalid("only http:// proxies are supported, not " + std::string(url.substr(0, separator)) +
                "://");
    }
    return url.substr(separator + 3);
}

ProxyCredentials parseCredentials(std::string_view userInfo) {
    const auto colon = userInfo.find(':');
    ProxyCredentials credentials{percentDecoded(userInfo.substr(0, colon)), ""};
    if (colon != std::string_view::npos) {
        credentials.password = percentDecoded(userInfo.substr(colon + 1));
    }
    return credentials;
}

std::uint16_t parsePort(std::string_view digits) {
    unsigned port = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), port);
    if (digits.empty() || error != std::errc() || end != digits.data() + digits.size() ||
        port == 0 || port > 65535) {
        invalid("the port is not a number from 1 to 65535");
    }
    return static_cast<std::uint16_t>(port);
}

// "host", "host:port", "[v6]" or "[v6]:port" into `proxy`.
void parseHostAndPort(std::string_view text, ProxyServer& proxy) {
    std::string_view portText;
    bool hasPort = false;
    if (text.starts_with('[')) {
        const auto close = text.find(']');
        if (close == std::string_view::npos) {
            invalid("the IPv6 address has no closing bracket");
        }
        proxy.host = std::string(text.substr(1, close - 1));
        if (!isIpv6Literal(proxy.host)) {
            invalid("there is no IPv6 address in the brackets");
        }
        const std::string_view rest = text.substr(close + 1);
        if (!rest.empty() && rest.front() != ':') {
            invalid("unexpected text after the brackets");
        }
        hasPort = !rest.empty();
        portText = hasPort ? rest.substr(1) : rest;
    } else {
        const auto colon = text.find(':');
        if (colon != std::string_view::npos &&
            text.find(':', colon + 1) != std::string_view::npos) {
            invalid("an IPv6 address needs brackets, as in http://[::1]:3128");
        }
        proxy.host = std::string(text.substr(0, colon));
        hasPort = colon != std::string_view::npos;
        portText = hasPort ? text.substr(colon + 1) : std::string_view();
    }
    if (proxy.host.empty()) {
        invalid("no proxy host");
    }
    if (!isIpv6Literal(proxy.host) && !isHostName(proxy.host)) {
        invalid("the proxy host is no name or address");
    }
    if (hasPort) {
        proxy.port = parsePort(portText);
    }
}

}  // namespace

ProxyServer parseProxyUrl(std::string_view url) {
    std::string_view rest = withoutScheme(url);
    // A single slash at the end is as good as none; anything more is a path, meaningless here.
    if (rest.ends_with('/')) {
        rest.remove_suffix(1);
    }
    if (rest.find_first_of("/?#") != std::string_view::npos) {
        invalid("a proxy URL has no path, query or fragment");
    }
    ProxyServer proxy;
    const auto at = rest.rfind('@');
    if (at != std::string_view::npos) {
        proxy.credentials = parseCredentials(rest.substr(0, at));
        rest.remove_prefix(at + 1);
    }
    parseHostAndPort(rest, proxy);
    return proxy;
}

}  // namespace bildheber
