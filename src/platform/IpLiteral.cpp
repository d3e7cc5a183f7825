#include "platform/IpLiteral.h"

#include "platform/SocketSystem.h"

namespace bildheber {

bool isIpv4Literal(const std::string& host) {
    in_addr address{};
    return inet_pton(AF_INET, host.c_str(), &address) == 1;
}

bool isIpv6Literal(const std::string& host) {
    in6_addr address{};
    return inet_pton(AF_INET6, host.c_str(), &address) == 1;
}

std::string bracketedHost(const std::string& host) {
    return isIpv6Literal(host) ? "[" + host + "]" : host;
}

std::string hostAndPort(const std::string& host, std::uint16_t port) {
    return bracketedHost(host) + ":" + std::to_string(port);
}

}  // namespace bildheber
