#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "support/ChildProcess.h"
#include "support/TempDir.h"

namespace bildheber::test {

struct TinyProxyOptions {
    // When set, the proxy asks for these credentials (tinyproxy's BasicAuth) and answers 407
    // without them.
    std::optional<std::pair<std::string, std::string>> basicAuth;
};

// Debian's tinyproxy, started with a configuration of its own on 127.0.0.1 at a free port; it
// opens CONNECT tunnels to any port. Stopped when the object ends. Throws std::runtime_error
// when it does not start listening within a few seconds.
class TinyProxy {
  public:
    explicit TinyProxy(const TinyProxyOptions& options = {});
    ~TinyProxy();
    TinyProxy(const TinyProxy&) = delete;
    TinyProxy& operator=(const TinyProxy&) = delete;

    std::uint16_t port() const { return port_; }
    // "http://127.0.0.1:<port>".
    std::string url() const;
    // What the proxy logged so far, for failure messages.
    std::string log() const;

    // Whether the program is there to be started.
    static bool installed();

  private:
    TempDir folder_;
    std::uint16_t port_ = 0;
    std::unique_ptr<ChildProcess> process_;
};

}  // namespace bildheber::test
