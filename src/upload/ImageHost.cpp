#include "upload/ImageHost.h"

#include <charconv>
#include <cstdlib>
#include <stdexcept>

#include "platform/IpLiteral.h"

namespace bildheber {

namespace {
constexpr std::string_view kCompiledInHost = BILDHEBER_IMAGE_HOST;
}

namespace {

[[noreturn]] void invalid(const std::string& what, std::string_view text) {
    throw std::invalid_argument(what + " in server address \"" + std::string(text) + "\"");
}

std::uint16_t parsePort(std::string_view digits, std::string_view text) {
    unsigned port = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), port);
    if (digits.empty() || error != std::errc() || end != digits.data() + digits.size() ||
        port == 0 || port > 65535) {
        invalid("invalid port", text);
    }
    return static_cast<std::uint16_t>(port);
}

// "[v6-address]" or "[v6-address]:port".
Endpoint parseBracketedEndpoint(std::string_view text) {
    const auto close = text.find(']');
    if (close == std::string_view::npos) {
        invalid("no closing bracket", text);
    }
    Endpoint endpoint{std::string(text.substr(1, close - 1)), 443};
    if (!isIpv6Literal(endpoint.host)) {
        invalid("no IPv6 address in brackets", text);
    }
    const std::string_view rest = text.substr(close + 1);
    if (!rest.empty()) {
        if (rest.front() != ':') {
            invalid("unexpected text after the brackets", text);
        }
        endpoint.port = parsePort(rest.substr(1), text);
    }
    return endpoint;
}

}  // namespace

Endpoint parseEndpoint(std::string_view text) {
    if (text.starts_with('[')) {
        return parseBracketedEndpoint(text);
    }
    const auto colon = text.rfind(':');
    if (colon != std::string_view::npos && text.find(':') != colon) {
        invalid("an IPv6 address needs brackets, as in [::1]:443,", text);
    }
    Endpoint endpoint{std::string(text.substr(0, colon)), 443};
    if (colon != std::string_view::npos) {
        endpoint.port = parsePort(text.substr(colon + 1), text);
    }
    if (endpoint.host.empty()) {
        invalid("no host", text);
    }
    return endpoint;
}

Endpoint imageHostEndpoint() {
    if (const char* configured = std::getenv("BILDHEBER_SERVER");
        configured != nullptr && *configured != '\0') {
        return parseEndpoint(configured);
    }
    return Endpoint{std::string(kCompiledInHost), 443};
}

}  // namespace bildheber
