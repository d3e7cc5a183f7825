#pragma once

#include <functional>
#include <optional>
#include <string>

#include "upload/ProxyServer.h"

namespace bildheber {

// The value of an environment variable; nullopt when it is not set.
using EnvironmentLookup = std::function<std::optional<std::string>(const char* name)>;

// The process's own environment.
std::optional<std::string> processEnvironment(const char* name);

// The proxy for HTTPS connections to `host`, as the environment names it the way curl reads it:
// https_proxy, else HTTPS_PROXY, else all_proxy, else ALL_PROXY (an empty value counts as unset).
// None when no variable names one, or when no_proxy (else NO_PROXY) covers `host`. Throws
// std::invalid_argument, naming the variable, for a value that is not a proxy URL.
std::optional<ProxyServer> proxyFromEnvironment(
    const std::string& host, const EnvironmentLookup& variable = &processEnvironment);

// The proxy for `host` as its user has set it: the environment's when a variable names one (even
// when no_proxy then exempts `host`), else the system's (Windows' Internet settings).
std::optional<ProxyServer> proxyOfThisUser(const std::string& host,
                                           const EnvironmentLookup& variable = &processEnvironment);

}  // namespace bildheber
