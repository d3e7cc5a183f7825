#include "support/TinyProxy.h"

#include <chrono>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>

#include "support/LoopbackSockets.h"

namespace bildheber::test {

namespace {

constexpr const char* kProgram = "/usr/bin/tinyproxy";

// A port nobody listens on now. Another program could take it before tinyproxy does, which the
// start then reports.
std::uint16_t freePort() {
    const LoopbackSocket probe = listenOnLoopback();
    return localPort(probe);
}

// No ConnectPort line: tinyproxy then opens tunnels to every port, the test server's included.
std::string configuration(std::uint16_t port, const std::filesystem::path& folder,
                          const TinyProxyOptions& options) {
    std::ostringstream text;
    text << "Port " << port << "\n"
         << "Listen 127.0.0.1\n"
         << "Timeout 30\n"
         << "MaxClients 20\n"
         << "LogLevel Info\n"
         << "LogFile \"" << (folder / "tinyproxy.log").string() << "\"\n"
         << "Allow 127.0.0.1\n"
         << "DisableViaHeader Yes\n";
    if (options.basicAuth) {
        text << "BasicAuth " << options.basicAuth->first << " " << options.basicAuth->second
             << "\n";
    }
    return text.str();
}

bool accepts(std::uint16_t port) {
    try {
        connectToLoopback(port, std::chrono::milliseconds(200));
        return true;
    } catch (const std::runtime_error&) {
        return false;
    }
}

}  // namespace

bool TinyProxy::installed() {
    return std::filesystem::exists(kProgram);
}

TinyProxy::TinyProxy(const TinyProxyOptions& options) : port_(freePort()) {
    const auto config = folder_.path() / "tinyproxy.conf";
    std::ofstream(config) << configuration(port_, folder_.path(), options);
    ChildProcess::Options start;
    start.arguments = {"-d", "-c", config.string()};
    start.out = folder_.path() / "stdout.txt";
    start.err = folder_.path() / "stderr.txt";
    process_ = std::make_unique<ChildProcess>(kProgram, start);
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!accepts(port_)) {
        if (std::chrono::steady_clock::now() > giveUp ||
            process_->waitFor(std::chrono::milliseconds(20))) {
            throw std::runtime_error("tinyproxy did not start: " + log());
        }
    }
}

TinyProxy::~TinyProxy() = default;

std::string TinyProxy::url() const {
    return "http://127.0.0.1:" + std::to_string(port_);
}

std::string TinyProxy::log() const {
    std::string text;
    for (const char* name : {"tinyproxy.log", "stderr.txt"}) {
        std::ifstream file(folder_.path() / name);
        text += std::string(std::istreambuf_iterator<char>(file), {});
    }
    return text;
}

}  // namespace bildheber::test
