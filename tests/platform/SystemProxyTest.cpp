// The proxy lists and bypass lists of the Internet settings, as Windows keeps them.

#include "platform/SystemProxy.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace bildheber {
namespace {

TEST(SystemProxyTest, TheBypassListCoversNamesByPatternAndLocalNames) {
    struct Case {
        const char* list;
        const char* host;
        bool covered;
    };
    const std::vector<Case> cases = {
        {"*.example.org", "bilder.example.org", true},
        {"*.example.org", "example.org", false},
        {"*.EXAMPLE.org", "Bilder.Example.ORG", true},
        {"<local>", "imghost", true},
        {"<local>", "imghost.example.org", false},
        {"10.*;192.168.*", "192.168.1.20", true},
        {"10.* 192.168.*", "11.0.0.1", false},
        {"a*b*c", "aXXbYYc", true},
        {"a*b*c", "aXXbYY", false},
        {"*", "anything.example", true},
        {"", "imghost.example.org", false},
        {" ; ;", "imghost.example.org", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(bypassListCovers(c.list, c.host), c.covered) << c.list << " / " << c.host;
    }
}

TEST(SystemProxyTest, TakesTheHttpsEntryOfAProxyListElseOneWithoutScheme) {
    struct Case {
        const char* list;
        std::optional<std::string> proxy;
    };
    const std::vector<Case> cases = {
        {"proxy.example:3128", "proxy.example:3128"},
        {"http=web:80;https=secure:8443", "secure:8443"},
        {"http=web:80 plain:3128", "plain:3128"},
        {"http=web:80;ftp=files:21", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(httpsProxyOf(c.list), c.proxy) << c.list;
    }
}

}  // namespace
}  // namespace bildheber
