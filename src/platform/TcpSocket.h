#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Deadline.h"
#include "platform/IpLiteral.h"

namespace bildheber {

// Resolving, connecting or waiting failed; what() says what and why.
class NetworkError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// The text of a failure because an exchange's time limit passed; `activity` says where the
// exchange was, such as "while sending the request".
inline std::string exchangeTimeLimitPassed(const std::string& activity) {
    return "time limit of the exchange passed " + activity;
}

enum class SocketWait { Ready, TimedOut, DeadlinePassed };
enum class SocketDirection { Receive, Send };

// How long an attempt to connect to one address may go unanswered before the next address is
// tried alongside it.
inline constexpr std::chrono::milliseconds kConnectAttemptStagger{250};

// A connected, non-blocking TCP socket over IPv4 or IPv6, closed on destruction. A peer that
// closes while we write makes the write fail; it never ends the program.
class TcpSocket {
  public:
    // Resolves `host` (a name, an IPv4 address or an IPv6 address without brackets) to addresses
    // of both families and connects to them in the resolver's order, starting the next one
    // whenever those started have not connected within kConnectAttemptStagger or have all
    // failed. The first to connect wins, the others are closed. An attempt lasts as long as the
    // system's own, but nothing waits past `deadline`. Throws NetworkError.
    TcpSocket(const std::string& host, std::uint16_t port, const Deadline& deadline);
    // The same for addresses already known (numeric IPv4 or IPv6), tried in the order given.
    TcpSocket(const std::vector<std::string>& addresses, std::uint16_t port,
              const Deadline& deadline);
    ~TcpSocket();
    TcpSocket(const TcpSocket&) = delete;
    TcpSocket& operator=(const TcpSocket&) = delete;

    // Waits until the socket can receive or send, at most `timeout` and never past `deadline`.
    // An error or hang-up counts as ready: the next call on the socket reports it.
    SocketWait waitUntilReady(SocketDirection direction, std::chrono::milliseconds timeout,
                              const Deadline& deadline) const;

    // Sends what the socket takes now of `bytes` (possibly nothing); throws NetworkError when the
    // connection is broken.
    std::size_t sendSome(std::string_view bytes);
    // Receives what has arrived, up to `size` bytes; 0 once the peer has closed, nullopt when
    // nothing is there yet. Throws NetworkError when the connection is broken.
    std::optional<std::size_t> receiveSome(char* buffer, std::size_t size);

    // The system's handle, for the TLS library to read and write.
    int nativeHandle() const { return static_cast<int>(handle_); }

  private:
    std::intptr_t handle_ = -1;
};

}  // namespace bildheber
