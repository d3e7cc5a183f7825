#include "upload/ProxyFromEnvironment.h"

#include <cstdlib>
#include <stdexcept>
#include <utility>

#include "platform/SystemProxy.h"
#include "upload/NoProxy.h"

namespace bildheber {

namespace {

// The first of `names` that is set and not empty: its name and value.
std::optional<std::pair<const char*, std::string>> firstSet(
    std::initializer_list<const char*> names, const EnvironmentLookup& variable) {
    for (const char* name : names) {
        if (auto value = variable(name); value && !value->empty()) {
            return std::pair{name, std::move(*value)};
        }
    }
    return std::nullopt;
}

}  // namespace

std::optional<std::string> processEnvironment(const char* name) {
    const char* value = std::getenv(name);
    return value == nullptr ? std::nullopt : std::optional<std::string>(value);
}

constexpr std::initializer_list<const char*> kProxyVariables = {"https_proxy", "HTTPS_PROXY",
                                                                "all_proxy", "ALL_PROXY"};

std::optional<ProxyServer> proxyFromEnvironment(const std::string& host,
                                                const EnvironmentLookup& variable) {
    const auto proxy = firstSet(kProxyVariables, variable);
    if (!proxy) {
        return std::nullopt;
    }
    if (const auto exceptions = firstSet({"no_proxy", "NO_PROXY"}, variable);
        exceptions && NoProxyList(exceptions->second).covers(host)) {
        return std::nullopt;
    }
    try {
        return parseProxyUrl(proxy->second);
    } catch (const std::invalid_argument& failure) {
        // The value is left out: it may hold a password, and the text goes to the log.
        throw std::invalid_argument(std::string(proxy->first) + " is no proxy URL (" +
                                    failure.what() + ")");
    }
}

std::optional<ProxyServer> proxyOfThisUser(const std::string& host,
                                           const EnvironmentLookup& variable) {
    if (firstSet(kProxyVariables, variable)) {
        return proxyFromEnvironment(host, variable);
    }
    const std::optional<std::string> system = systemProxyFor(host);
    if (!system) {
        return std::nullopt;
    }
    try {
        return parseProxyUrl(*system);
    } catch (const std::invalid_argument& failure) {
        throw std::invalid_argument(std::string("the system's proxy setting is no proxy (") +
                                    failure.what() + ")");
    }
}

}  // namespace bildheber
