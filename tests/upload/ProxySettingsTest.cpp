// The proxy settings of the environment: proxy URLs, no_proxy lists and which variable counts.
#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <stdexcept>
#include <string>

#include "upload/NoProxy.h"
#include "upload/ProxyFromEnvironment.h"
#include "upload/ProxyServer.h"

namespace bildheber {
namespace {

TEST(ParseProxyUrl, TakesHostPortAndCredentials) {
    struct Case {
        const char* url;
        const char* host;
        std::uint16_t port;
        std::optional<ProxyCredentials> credentials;
    } cases[] = {
        {"http://proxy.example:3128", "proxy.example", 3128, std::nullopt},
        {"http://proxy.example", "proxy.example", kDefaultProxyPort, std::nullopt},
        {"proxy.example:8080", "proxy.example", 8080, std::nullopt},
        {"HTTP://proxy.example:8080/", "proxy.example", 8080, std::nullopt},
        {"http://10.0.0.1:3128", "10.0.0.1", 3128, std::nullopt},
        {"http://[::1]:3128", "::1", 3128, std::nullopt},
        {"http://[2001:db8::1]", "2001:db8::1", kDefaultProxyPort, std::nullopt},
        {"http://anna:geheim@proxy:3128", "proxy", 3128, ProxyCredentials{"anna", "geheim"}},
        {"http://anna@proxy", "proxy", kDefaultProxyPort, ProxyCredentials{"anna", ""}},
        {"http://a%40b:p%3Aw%25rt@proxy:1", "proxy", 1, ProxyCredentials{"a@b", "p:w%rt"}},
        {"http://anna:p@ss@proxy:3128", "proxy", 3128, ProxyCredentials{"anna", "p@ss"}},
    };
    for (const Case& c : cases) {
        const ProxyServer proxy = parseProxyUrl(c.url);
        EXPECT_EQ(proxy.host, c.host) << c.url;
        EXPECT_EQ(proxy.port, c.port) << c.url;
        ASSERT_EQ(proxy.credentials.has_value(), c.credentials.has_value()) << c.url;
        if (c.credentials) {
            EXPECT_EQ(proxy.credentials->user, c.credentials->user) << c.url;
            EXPECT_EQ(proxy.credentials->password, c.credentials->password) << c.url;
        }
    }
}

TEST(ParseProxyUrl, RefusesWhatIsNoHttpProxyWithAReason) {
    struct Case {
        const char* url;
        const char* reason;
    } cases[] = {
        {"https://proxy:3128", "only http://"},
        {"socks5://proxy:1080", "only http://"},
        {"http://", "no proxy host"},
        {"http://:3128", "no proxy host"},
        {"http://proxy:0", "port"},
        {"http://proxy:65536", "port"},
        {"http://proxy:31x8", "port"},
        {"http://proxy:", "port"},
        {"http://proxy:3128/pfad", "no path"},
        {"http://proxy:3128?x", "no path"},
        {"http://::1:3128", "brackets"},
        {"http://[::1:3128", "closing bracket"},
        {"http://[proxy]:3128", "IPv6"},
        {"http://[::1]x", "after the brackets"},
        {"http://anna:%zz@proxy", "percent"},
        {"http://anna:%4@proxy", "percent"},
        {"http://pro xy:3128", "no name or address"},
        {"http://pro\r\nxy:3128", "no name or address"},
    };
    for (const Case& c : cases) {
        try {
            parseProxyUrl(c.url);
            ADD_FAILURE() << "accepted " << c.url;
        } catch (const std::invalid_argument& failure) {
            EXPECT_NE(std::string(failure.what()).find(c.reason), std::string::npos)
                << c.url << ": " << failure.what();
        }
    }
}

TEST(NoProxyList, CoversNamesAndDomainsAsCurlDoes) {
    struct Case {
        const char* list;
        const char* host;
        bool covered;
    } cases[] = {
        {"bilder.example.org", "bilder.example.org", true},
        {"BILDER.Example.org", "bilder.example.ORG", true},
        {"example.org", "bilder.example.org", true},
        {".example.org", "bilder.example.org", true},
        {".example.org", "example.org", true},
        {"example.org", "badexample.org", false},
        {"example.org", "example.org.evil", false},
        {"other.example, bilder.example.org ", "bilder.example.org", true},
        {"localhost,127.0.0.1", "127.0.0.1", true},
        {"*", "bilder.example.org", true},
        {"a, *", "b", true},
        {"*.example.org", "bilder.example.org", false},
        {"::1", "::1", true},
        {"[::1]", "::1", true},
        {"", "bilder.example.org", false},
        {" , ,", "bilder.example.org", false},
        {"example.org.", "bilder.example.org", true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(NoProxyList(c.list).covers(c.host), c.covered)
            << "\"" << c.list << "\" for " << c.host;
    }
}

TEST(ProxyFromEnvironment, TakesTheFirstVariableSetAndHonoursNoProxy) {
    using Variables = std::map<std::string, std::string>;
    struct Case {
        const char* name;
        Variables variables;
        std::optional<std::string> expectedHost;
    } cases[] = {
        {"none", {}, std::nullopt},
        {"https_proxy", {{"https_proxy", "http://klein:1"}}, "klein"},
        {"HTTPS_PROXY", {{"HTTPS_PROXY", "http://gross:1"}}, "gross"},
        {"lower case first",
         {{"https_proxy", "http://klein:1"}, {"HTTPS_PROXY", "http://gross:1"}},
         "klein"},
        {"all_proxy after https_proxy",
         {{"all_proxy", "http://alle:1"}, {"HTTPS_PROXY", "http://gross:1"}},
         "gross"},
        {"all_proxy", {{"all_proxy", "http://alle:1"}}, "alle"},
        {"ALL_PROXY", {{"ALL_PROXY", "http://ALLE:1"}}, "ALLE"},
        {"empty counts as unset", {{"https_proxy", ""}, {"all_proxy", "http://alle:1"}}, "alle"},
        {"http_proxy is for plain HTTP", {{"http_proxy", "http://nur-http:1"}}, std::nullopt},
        {"no_proxy names the host",
         {{"https_proxy", "http://klein:1"}, {"no_proxy", "bilder.example.org"}},
         std::nullopt},
        {"NO_PROXY names the domain",
         {{"https_proxy", "http://klein:1"}, {"NO_PROXY", ".example.org"}},
         std::nullopt},
        {"no_proxy before NO_PROXY",
         {{"https_proxy", "http://klein:1"}, {"no_proxy", "anderer"}, {"NO_PROXY", "*"}},
         "klein"},
        {"no_proxy names others",
         {{"https_proxy", "http://klein:1"}, {"no_proxy", "localhost,.intern"}},
         "klein"},
    };
    for (const Case& c : cases) {
        const auto lookup = [&](const char* name) -> std::optional<std::string> {
            const auto found = c.variables.find(name);
            return found == c.variables.end() ? std::nullopt
                                              : std::optional<std::string>(found->second);
        };
        const auto proxy = proxyFromEnvironment("bilder.example.org", lookup);
        EXPECT_EQ(proxy ? std::optional<std::string>(proxy->host) : std::nullopt, c.expectedHost)
            << c.name;
    }
}

TEST(ProxyFromEnvironment, NamesTheVariableButNotThePasswordOfABadValue) {
    const auto lookup = [](const char* name) -> std::optional<std::string> {
        return std::string(name) == "HTTPS_PROXY"
                   ? std::optional<std::string>("socks5://anna:geheim@proxy:1080")
                   : std::nullopt;
    };
    try {
        proxyFromEnvironment("bilder.example.org", lookup);
        ADD_FAILURE() << "accepted a SOCKS proxy";
    } catch (const std::invalid_argument& failure) {
        const std::string text = failure.what();
        EXPECT_NE(text.find("HTTPS_PROXY"), std::string::npos) << text;
        EXPECT_EQ(text.find("geheim"), std::string::npos) << text;
    }
}

}  // namespace
}  // namespace bildheber
