#include "platform/TcpSocket.h"

#include <algorithm>
#include <climits>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>

#include "platform/ConnectAttemptSchedule.h"
#include "platform/SocketSystem.h"

namespace bildheber {

namespace {

struct AddrInfoDeleter {
    void operator()(addrinfo* info) const { freeaddrinfo(info); }
};
using AddrInfoPtr = std::unique_ptr<addrinfo, AddrInfoDeleter>;

[[noreturn]] void fail(const std::string& what) {
    throw NetworkError(what);
}

// ---- Name resolution ----------------------------------------------------------------------------

// getaddrinfo's error code; `found` holds the addresses of both families on success.
int lookUp(const std::string& host, const std::string& service, int flags, AddrInfoPtr& found) {
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = flags;
    addrinfo* list = nullptr;
    const int error = getaddrinfo(host.c_str(), service.c_str(), &hints, &list);
    if (error == 0) {
        found.reset(list);
    }
    return error;
}

// A look-up running on a helper thread. The thread holds its own share of it, so it may finish
// after the waiting attempt has given up and gone.
struct PendingLookUp {
    std::string host;
    std::string service;
    std::mutex mutex;
    std::condition_variable finished;
    bool done = false;
    int error = 0;
    AddrInfoPtr addresses;
};

// getaddrinfo cannot be interrupted, so the name is looked up on a helper thread and the wait
// for it ends at the deadline.
int lookUpBefore(const Deadline& deadline, const std::string& host, const std::string& service,
                 AddrInfoPtr& found) {
    auto pending = std::make_shared<PendingLookUp>();
    pending->host = host;
    pending->service = service;
    try {
        std::thread([pending] {
            AddrInfoPtr addresses;
            const int error = lookUp(pending->host, pending->service, 0, addresses);
            const std::lock_guard lock(pending->mutex);
            pending->error = error;
            pending->addresses = std::move(addresses);
            pending->done = true;
            pending->finished.notify_all();
        }).detach();
    } catch (const std::system_error& failure) {
        fail("cannot resolve " + host + ": " + failure.what());
    }
    std::unique_lock lock(pending->mutex);
    if (!pending->finished.wait_until(lock, deadline.at(), [&] { return pending->done; })) {
        fail(exchangeTimeLimitPassed("while resolving " + host));
    }
    found = std::move(pending->addresses);
    return pending->error;
}

// An address needs no look-up, and so no thread.
AddrInfoPtr resolve(const std::string& host, const std::string& service, const Deadline& deadline) {
    AddrInfoPtr addresses;
    const int error = isIpLiteral(host) ? lookUp(host, service, AI_NUMERICHOST, addresses)
                                        : lookUpBefore(deadline, host, service, addresses);
    if (error != 0) {
        fail("cannot resolve " + host + ": " + socket_system::lookUpErrorText(error));
    }
    return addresses;
}

// ---- Waiting for the socket ---------------------------------------------------------------------

int pollTimeout(std::chrono::milliseconds wait) {
    return static_cast<int>(std::min<std::chrono::milliseconds::rep>(wait.count(), INT_MAX));
}

// Waits until `socket` can receive or send, at most `timeout` and never past `deadline`.
SocketWait waitForSocket(socket_system::Native socket, bool receive,
                         std::chrono::milliseconds timeout, const Deadline& deadline) {
    const Deadline waitEnds = Deadline::in(timeout);
    for (;;) {
        if (deadline.passed()) {
            return SocketWait::DeadlinePassed;
        }
        if (waitEnds.passed()) {
            return SocketWait::TimedOut;
        }
        const int ready = socket_system::waitReady(
            socket, receive, pollTimeout(std::min(waitEnds.remaining(), deadline.remaining())));
        if (ready > 0) {
            return SocketWait::Ready;
        }
    }
}

// ---- Connecting ---------------------------------------------------------------------------------

// An owned socket, closed unless handed on.
class OwnedSocket {
  public:
    explicit OwnedSocket(socket_system::Native socket) : socket_(socket) {}
    ~OwnedSocket() {
        if (socket_ != socket_system::kNone) {
            socket_system::close(socket_);
        }
    }
    OwnedSocket(OwnedSocket&& other) noexcept : socket_(other.release()) {}
    OwnedSocket& operator=(OwnedSocket&& other) noexcept {
        if (this != &other) {
            OwnedSocket closing(release());
            socket_ = other.release();
        }
        return *this;
    }
    OwnedSocket(const OwnedSocket&) = delete;
    OwnedSocket& operator=(const OwnedSocket&) = delete;

    socket_system::Native get() const { return socket_; }
    socket_system::Native release() { return std::exchange(socket_, socket_system::kNone); }

  private:
    socket_system::Native socket_;
};

// The attempts of one connection race: the sockets still connecting, and the error of the last
// one that failed.
class ConnectRace {
  public:
    ConnectRace(std::vector<const addrinfo*> addresses, std::string peer)
        : addresses_(std::move(addresses)),
          peer_(std::move(peer)),
          schedule_(addresses_.size(), kConnectAttemptStagger) {}

    // The connected socket of the first attempt to succeed; the others are closed with the race.
    socket_system::Native run(const Deadline& deadline) {
        for (;;) {
            if (auto connected = startDueAttempts()) {
                return *connected;
            }
            if (schedule_.exhausted()) {
                fail("cannot connect to " + peer_ + ": " + socket_system::errorText(lastError_));
            }
            if (deadline.passed()) {
                fail(exchangeTimeLimitPassed("while connecting to " + peer_));
            }
            if (auto connected = awaitAttempts(waitBeforeNextStart(deadline))) {
                return *connected;
            }
        }
    }

  private:
    // Starts every attempt that is due; a socket that connected at once.
    std::optional<socket_system::Native> startDueAttempts() {
        while (const auto index = schedule_.startDue(std::chrono::steady_clock::now())) {
            const addrinfo& address = *addresses_[*index];
            OwnedSocket socket(socket_system::openNonBlocking(address));
            if (socket.get() == socket_system::kNone) {
                attemptFailed(socket_system::lastError());
                continue;
            }
            const int started = socket_system::startConnect(socket.get(), address);
            if (started == 0) {
                return socket.release();
            }
            if (!socket_system::isConnectPending(started)) {
                attemptFailed(started);
                continue;
            }
            connecting_.push_back(std::move(socket));
        }
        return std::nullopt;
    }

    std::chrono::milliseconds waitBeforeNextStart(const Deadline& deadline) const {
        std::chrono::milliseconds wait = deadline.remaining();
        if (const auto next = schedule_.nextStart()) {
            const auto untilNext = std::chrono::ceil<std::chrono::milliseconds>(
                *next - std::chrono::steady_clock::now());
            wait = std::clamp(untilNext, std::chrono::milliseconds::zero(), wait);
        }
        return wait;
    }

    // Waits up to `wait` for the attempts under way; the socket of one that connected.
    std::optional<socket_system::Native> awaitAttempts(std::chrono::milliseconds wait) {
        std::vector<socket_system::Native> sockets;
        for (const OwnedSocket& socket : connecting_) {
            sockets.push_back(socket.get());
        }
        std::vector<bool> settled;
        if (socket_system::waitConnects(sockets, pollTimeout(wait), settled) <= 0) {
            return std::nullopt;
        }
        for (std::size_t i = connecting_.size(); i-- > 0;) {
            if (!settled[i]) {
                continue;
            }
            const int result = socket_system::connectResult(connecting_[i].get());
            if (result == 0) {
                return connecting_[i].release();
            }
            attemptFailed(result);
            connecting_.erase(connecting_.begin() + static_cast<std::ptrdiff_t>(i));
        }
        return std::nullopt;
    }

    void attemptFailed(int error) {
        lastError_ = error;
        schedule_.failed();
    }

    std::vector<const addrinfo*> addresses_;
    std::string peer_;
    ConnectAttemptSchedule schedule_;
    std::vector<OwnedSocket> connecting_;
    int lastError_ = 0;
};

std::vector<const addrinfo*> inOrder(const addrinfo* list) {
    std::vector<const addrinfo*> addresses;
    for (const addrinfo* a = list; a != nullptr; a = a->ai_next) {
        addresses.push_back(a);
    }
    return addresses;
}

// A connected non-blocking socket: every wait on it goes through waitForSocket.
socket_system::Native connectTcp(const std::string& host, std::uint16_t port,
                                 const Deadline& deadline) {
    const AddrInfoPtr addresses = resolve(host, std::to_string(port), deadline);
    return ConnectRace(inOrder(addresses.get()), hostAndPort(host, port)).run(deadline);
}

socket_system::Native connectTcp(const std::vector<std::string>& numeric, std::uint16_t port,
                                 const Deadline& deadline) {
    std::vector<AddrInfoPtr> resolved;
    std::vector<const addrinfo*> addresses;
    std::string peers;
    for (const std::string& address : numeric) {
        resolved.push_back(resolve(address, std::to_string(port), deadline));
        const auto more = inOrder(resolved.back().get());
        addresses.insert(addresses.end(), more.begin(), more.end());
        peers += (peers.empty() ? "" : " or ") + hostAndPort(address, port);
    }
    return ConnectRace(std::move(addresses), peers).run(deadline);
}

}  // namespace

TcpSocket::TcpSocket(const std::string& host, std::uint16_t port, const Deadline& deadline) {
    socket_system::start();
    handle_ = connectTcp(host, port, deadline);
}

TcpSocket::TcpSocket(const std::vector<std::string>& addresses, std::uint16_t port,
                     const Deadline& deadline) {
    socket_system::start();
    handle_ = connectTcp(addresses, port, deadline);
}

TcpSocket::~TcpSocket() {
    if (handle_ != socket_system::kNone) {
        socket_system::close(handle_);
    }
}

SocketWait TcpSocket::waitUntilReady(SocketDirection direction, std::chrono::milliseconds timeout,
                                     const Deadline& deadline) const {
    return waitForSocket(handle_, direction == SocketDirection::Receive, timeout, deadline);
}

std::size_t TcpSocket::sendSome(std::string_view bytes) {
    const std::ptrdiff_t sent = socket_system::send(handle_, bytes.data(), bytes.size());
    if (sent >= 0) {
        return static_cast<std::size_t>(sent);
    }
    const int error = socket_system::lastError();
    if (socket_system::isWouldBlock(error)) {
        return 0;
    }
    fail("send failed: " + socket_system::errorText(error));
}

std::optional<std::size_t> TcpSocket::receiveSome(char* buffer, std::size_t size) {
    const std::ptrdiff_t got = socket_system::receive(handle_, buffer, size);
    if (got >= 0) {
        return static_cast<std::size_t>(got);
    }
    const int error = socket_system::lastError();
    if (socket_system::isWouldBlock(error)) {
        return std::nullopt;
    }
    fail("receive failed: " + socket_system::errorText(error));
}

}  // namespace bildheber
