// The proxy settings of the environment over arbitrary values: a proxy URL and a no_proxy list,
// separated by the first NUL byte. A bad URL must end in std::invalid_argument, nothing else.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <string_view>

#include "upload/NoProxy.h"
#include "upload/ProxyServer.h"
#include "upload/ProxyTunnel.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const auto separator = input.find('\0');
    const std::string_view url = input.substr(0, separator);
    const std::string_view noProxy =
        separator == std::string_view::npos ? std::string_view() : input.substr(separator + 1);

    const bildheber::NoProxyList exceptions(noProxy);
    exceptions.covers("bilder.example.org");
    try {
        const bildheber::ProxyServer proxy = bildheber::parseProxyUrl(url);
        if (proxy.host.empty() || proxy.port == 0) {
            std::abort();  // a parsed proxy always has a host and a port
        }
        exceptions.covers(proxy.host);
        const std::string request =
            bildheber::tunnelRequest("bilder.example.org", 443, proxy.credentials);
        if (request.find("\r\n\r\n") != request.size() - 4) {
            std::abort();  // the credentials never end the header section early
        }
    } catch (const std::invalid_argument&) {
        // Not a proxy URL: the expected way to fail.
    }
    return 0;
}
