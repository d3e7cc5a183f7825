// Uploads through a real HTTP proxy (Debian's tinyproxy) to the TLS test server, on loopback.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>

#include "support/ScopedEnvironment.h"
#include "support/TinyProxy.h"
#include "support/TlsTestServer.h"
#include "support/TrustedTestCa.h"
#include "upload/PostImage.h"
#include "upload/UploadError.h"
#include "upload/UploadRequest.h"

namespace bildheber {
namespace {

using test::TinyProxy;
using test::TlsTestServer;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

const LocalTime kNow{2024, 12, 31, 9, 8, 7, 6};
const std::string kJpeg("\xFF\xD8\xFF\xE0 picture \x00\r\n\xFF\xD9", 17);
const std::string kPage = "<html><body>angekommen</body></html>";
const std::string kReply = "HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nContent-Length: " +
                           std::to_string(kPage.size()) + "\r\n\r\n" + kPage;
constexpr const char* kProxyVariables[] = {"https_proxy", "HTTPS_PROXY", "all_proxy",
                                           "ALL_PROXY",   "no_proxy",    "NO_PROXY"};

// Far beyond a failure on loopback, far below the exchange's two minutes.
constexpr auto kDoesNotHang = 10s;

class ProxyUploadTest : public test::TrustedTestCaSuite {
  protected:
    void SetUp() override {
        if (!TinyProxy::installed()) {
            GTEST_SKIP() << "tinyproxy is not installed (tools/install-deps.sh installs it)";
        }
        for (const char* name : kProxyVariables) {
            environment_.set(name, std::nullopt);
        }
        server_ = std::make_unique<TlsTestServer>(
            test::TlsTestServerOptions{ca().issueServerCertificate()});
        server_->setReply(kReply);
    }

    // Uploads with the options a real run has, but for the endpoint and the clock: the proxy
    // comes from the environment.
    std::string upload() const {
        UploadOptions options;
        options.endpoint = Endpoint{"localhost", server_->port()};
        options.timeouts = SocketTimeouts{5s, 5s, 20s};
        options.clock = [] { return kNow; };
        return postImage("urlaub.jpg", kJpeg, ExpiryChoice::Never, options);
    }

    std::string directRequest() const {
        return buildUploadRequest("localhost", {"urlaub.jpg", kJpeg}, ExpiryChoice::Never, kNow);
    }

    // The text of the upload's failure, and how long it took to fail.
    std::pair<std::string, Clock::duration> failure() const {
        const auto start = Clock::now();
        try {
            upload();
        } catch (const UploadError& error) {
            return {error.what(), Clock::now() - start};
        }
        ADD_FAILURE() << "the upload succeeded";
        return {"", Clock::now() - start};
    }

    test::ScopedEnvironment environment_;
    std::unique_ptr<TlsTestServer> server_;
};

TEST_F(ProxyUploadTest, SendsTheSameBytesThroughEachVariablesProxyAsDirectly) {
    ASSERT_EQ(upload(), kPage);  // directly: no variable is set
    TinyProxy proxy;
    for (const char* variable : {"https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY"}) {
        environment_.set(variable, proxy.url());
        EXPECT_EQ(upload(), kPage) << variable << "\n" << proxy.log();
        EXPECT_EQ(server_->lastServerName(), "localhost") << variable;
        environment_.set(variable, std::nullopt);
    }
    const auto requests = server_->requests(5);
    ASSERT_EQ(requests.size(), 5u);
    for (const std::string& request : requests) {
        EXPECT_EQ(request, directRequest());
    }
    // The proxy did carry the four: it logged a tunnel to the server for each.
    const std::string target = "localhost:" + std::to_string(server_->port());
    std::size_t tunnels = 0;
    for (auto at = proxy.log().find(target); at != std::string::npos;
         at = proxy.log().find(target, at + 1)) {
        ++tunnels;
    }
    EXPECT_GE(tunnels, 4u) << proxy.log();
}

TEST_F(ProxyUploadTest, GoesDirectWhenNoProxyNamesTheHost) {
    environment_.set("https_proxy", "http://127.0.0.1:9");  // nothing listens there
    for (const char* exception : {"localhost", "LOCALHOST", "*", "example.org, .localhost"}) {
        environment_.set("no_proxy", exception);
        EXPECT_EQ(upload(), kPage) << exception;
    }
}

TEST_F(ProxyUploadTest, AProxyThatWantsCredentialsSaysSoAndTakesThemFromTheUrl) {
    TinyProxy proxy(test::TinyProxyOptions{std::pair{"anna", "geheim"}});
    environment_.set("https_proxy", proxy.url());
    const std::string withoutCredentials = failure().first;
    EXPECT_NE(withoutCredentials.find("407"), std::string::npos) << withoutCredentials;
    EXPECT_NE(withoutCredentials.find("user:password"), std::string::npos) << withoutCredentials;

    environment_.set("https_proxy", "http://anna:falsch@127.0.0.1:" + std::to_string(proxy.port()));
    const std::string wrongCredentials = failure().first;
    EXPECT_NE(wrongCredentials.find("did not accept the user and password"), std::string::npos)
        << wrongCredentials;
    EXPECT_EQ(wrongCredentials.find("falsch"), std::string::npos) << wrongCredentials;

    environment_.set("https_proxy",
                     "http://anna:ge%68eim@127.0.0.1:" + std::to_string(proxy.port()));
    EXPECT_EQ(upload(), kPage) << proxy.log();
    const auto requests = server_->requests(1);
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0], directRequest());  // the proxy's credentials stay with the proxy
}

TEST_F(ProxyUploadTest, AProxyThatIsDownFailsQuicklyAndSaysSo) {
    std::uint16_t port = 0;
    {
        const TinyProxy stopped;
        port = stopped.port();
    }
    environment_.set("HTTPS_PROXY", "http://127.0.0.1:" + std::to_string(port));
    const auto [text, took] = failure();
    EXPECT_NE(text.find("cannot reach the proxy 127.0.0.1:" + std::to_string(port)),
              std::string::npos)
        << text;
    RecordProperty(
        "fail_ms",
        static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(took).count()));
    EXPECT_LT(took, kDoesNotHang);
    EXPECT_TRUE(server_->requests().empty());
}

TEST_F(ProxyUploadTest, ABadProxySettingFailsTheUploadWithAClearText) {
    environment_.set("https_proxy", "socks5://127.0.0.1:1080");
    const std::string text = failure().first;
    EXPECT_NE(text.find("https_proxy is no proxy URL"), std::string::npos) << text;
    EXPECT_TRUE(server_->requests().empty());
}

}  // namespace
}  // namespace bildheber
