#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "platform/LocalClock.h"
#include "upload/ExpiryChoice.h"
#include "upload/HttpReply.h"
#include "upload/ImageHost.h"
#include "upload/ProxyFromEnvironment.h"
#include "upload/TlsConnection.h"

namespace bildheber {

// The proxy to reach `host` through, if any.
using ProxyLookup = std::function<std::optional<ProxyServer>(const std::string& host)>;

struct UploadOptions {
    Endpoint endpoint = imageHostEndpoint();
    // By default the environment's (https_proxy, all_proxy, no_proxy), else the system's.
    ProxyLookup proxyFor = [](const std::string& host) { return proxyOfThisUser(host); };
    SocketTimeouts timeouts;
    ReplyLimits limits;
    std::function<LocalTime()> clock = &LocalTime::now;
};

// Sends one picture to the image host and returns the reply page as UTF-8 text. `path` is the
// queue entry's path (only its file name is sent), `jpegBytes` the re-encoded picture. The
// exchange ends within options.timeouts.exchange. Throws UploadError for every failure:
// connection (also through the proxy options.proxyFor names, or a proxy setting that is not
// valid), TLS, time-out, the exchange's time limit, a status outside 200..299.
std::string postImage(std::string_view path, std::string_view jpegBytes, ExpiryChoice expiry,
                      const UploadOptions& options = {});

}  // namespace bildheber
