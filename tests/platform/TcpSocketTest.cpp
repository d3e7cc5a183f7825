// Connecting over IPv4 and IPv6 with overlapping attempts, against real sockets on loopback.
#include "platform/TcpSocket.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "support/LoopbackSockets.h"

namespace bildheber {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using test::LoopbackFamily;

// Far beyond a race on loopback and far below the system's own connect time-out (minutes).
constexpr auto kDoesNotHang = 3s;

TEST(TcpSocket, ConnectsToAnIpv6AddressAndToOneOfEachFamily) {
    const test::LoopbackSocket v6 = test::listenOnLoopback(LoopbackFamily::Ipv6);
    EXPECT_NO_THROW(TcpSocket("::1", test::localPort(v6), Deadline::in(5s)));
    const test::LoopbackSocket v4 = test::listenOnLoopback();
    EXPECT_NO_THROW(TcpSocket(std::vector<std::string>{"::1", "127.0.0.1"}, test::localPort(v4),
                              Deadline::in(5s)));
}

TEST(TcpSocket, StartsTheNextAddressWhenTheFirstDoesNotAnswer) {
    const test::LoopbackSocket server = test::listenOnLoopback(LoopbackFamily::Ipv6);
    const std::uint16_t port = test::localPort(server);
    const test::UnansweredLoopbackPort silent(port);
    const auto start = Clock::now();
    EXPECT_NO_THROW(
        TcpSocket(std::vector<std::string>{"127.0.0.1", "::1"}, port, Deadline::in(30s)));
    const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start);
    RecordProperty("connect_ms", static_cast<int>(took.count()));
    EXPECT_LT(took, kDoesNotHang);
}

TEST(TcpSocket, AnUnansweredAddressAloneEndsAtTheDeadline) {
    const test::LoopbackSocket portHolder = test::listenOnLoopback(LoopbackFamily::Ipv6);
    const test::UnansweredLoopbackPort silent(test::localPort(portHolder));
    try {
        TcpSocket socket(std::vector<std::string>{"127.0.0.1"}, test::localPort(portHolder),
                         Deadline::in(300ms));
        ADD_FAILURE() << "connected to a full listening queue";
    } catch (const NetworkError& failure) {
        EXPECT_NE(std::string(failure.what()).find("time limit"), std::string::npos)
            << failure.what();
    }
}

TEST(TcpSocket, NamesEveryAddressWhenAllRefuse) {
    std::uint16_t port = 0;
    {
        const test::LoopbackSocket closedAgain = test::listenOnLoopback();
        port = test::localPort(closedAgain);
    }
    try {
        TcpSocket socket(std::vector<std::string>{"127.0.0.1", "::1"}, port, Deadline::in(5s));
        ADD_FAILURE() << "connected to a closed port";
    } catch (const NetworkError& failure) {
        const std::string text = failure.what();
        EXPECT_NE(text.find("cannot connect to 127.0.0.1:" + std::to_string(port) + " or [::1]:"),
                  std::string::npos)
            << text;
    }
}

}  // namespace
}  // namespace bildheber
