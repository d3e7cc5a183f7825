#include "upload/ProxyTunnel.h"

#include <openssl/evp.h>

#include <string_view>
#include <type_traits>
#include <utility>

#include "platform/IpLiteral.h"
#include "upload/UploadError.h"

namespace bildheber {

namespace {

std::string base64(std::string_view bytes) {
    std::string encoded(4 * ((bytes.size() + 2) / 3) + 1, '\0');
    const int length = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(encoded.data()),
                                       reinterpret_cast<const unsigned char*>(bytes.data()),
                                       static_cast<int>(bytes.size()));
    encoded.resize(static_cast<std::size_t>(length));
    return encoded;
}

std::string proxyName(const ProxyServer& proxy) {
    return "proxy " + hostAndPort(proxy.host, proxy.port);
}

// The bytes of a plain TCP socket, each wait within the time-outs and the deadline; failures
// name what was being done.
class PlainSocketStream : public ByteSource {
  public:
    PlainSocketStream(TcpSocket& socket, const SocketTimeouts& timeouts, const Deadline& deadline,
                      std::string activity)
        : socket_(socket),
          timeouts_(timeouts),
          deadline_(deadline),
          activity_(std::move(activity)) {}

    void writeAll(std::string_view bytes) {
        while (!bytes.empty()) {
            bytes.remove_prefix(call([&] { return socket_.sendSome(bytes); }));
            if (!bytes.empty()) {
                await(SocketDirection::Send);
            }
        }
    }

    std::size_t read(char* buffer, std::size_t size) override {
        for (;;) {
            if (const auto got = call([&] { return socket_.receiveSome(buffer, size); })) {
                return *got;
            }
            await(SocketDirection::Receive);
        }
    }

  private:
    template <typename Call>
    std::invoke_result_t<Call> call(Call socketCall) {
        if (deadline_.passed()) {
            throw UploadError(exchangeTimeLimitPassed(activity_));
        }
        try {
            return socketCall();
        } catch (const NetworkError& failure) {
            throw UploadError(activity_ + ": " + failure.what());
        }
    }

    void await(SocketDirection direction) {
        const bool receiving = direction == SocketDirection::Receive;
        switch (socket_.waitUntilReady(direction, receiving ? timeouts_.receive : timeouts_.send,
                                       deadline_)) {
            case SocketWait::Ready:
                return;
            case SocketWait::TimedOut:
                throw UploadError(activity_ + ": " +
                                  (receiving ? "receive time-out" : "send time-out"));
            case SocketWait::DeadlinePassed:
                throw UploadError(exchangeTimeLimitPassed(activity_));
        }
    }

    TcpSocket& socket_;
    const SocketTimeouts& timeouts_;
    const Deadline& deadline_;
    std::string activity_;
};

[[noreturn]] void refused(const ProxyServer& proxy, const std::string& target, int status) {
    const std::string name = proxyName(proxy);
    if (status == 407 && !proxy.credentials) {
        throw UploadError(name +
                          " wants credentials (status 407): give them in the proxy URL, as "
                          "in https_proxy=http://user:password@" +
                          hostAndPort(proxy.host, proxy.port));
    }
    // Some proxies (tinyproxy) answer wrong credentials with 401 instead of 407.
    if (proxy.credentials && (status == 407 || status == 401)) {
        throw UploadError(name + " did not accept the user and password of the proxy URL " +
                          "(status " + std::to_string(status) + ")");
    }
    throw UploadError(name + " refused the tunnel to " + target + " (status " +
                      std::to_string(status) + ")");
}

}  // namespace

std::string tunnelRequest(const std::string& host, std::uint16_t port,
                          const std::optional<ProxyCredentials>& credentials) {
    const std::string target = hostAndPort(host, port);
    std::string request = "CONNECT " + target + " HTTP/1.1\r\n";
    request += "Host: " + target + "\r\n";
    if (credentials) {
        request += "Proxy-Authorization: Basic " +
                   base64(credentials->user + ":" + credentials->password) + "\r\n";
    }
    request += "\r\n";
    return request;
}

void openTunnel(TcpSocket& socket, const ProxyServer& proxy, const std::string& host,
                std::uint16_t port, const SocketTimeouts& timeouts, const ReplyLimits& limits,
                const Deadline& deadline) {
    const std::string target = hostAndPort(host, port);
    PlainSocketStream stream(socket, timeouts, deadline, "while asking for a tunnel to " + target);
    HttpReply reply;
    try {
        stream.writeAll(tunnelRequest(host, port, proxy.credentials));
        reply = readTunnelReply(stream, limits);
    } catch (const UploadError& failure) {
        throw UploadError(proxyName(proxy) + ": " + failure.what());
    }
    if (reply.status < 200 || reply.status > 299) {
        refused(proxy, target, reply.status);
    }
}

}  // namespace bildheber
