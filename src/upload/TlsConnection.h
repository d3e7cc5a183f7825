#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "upload/ByteSource.h"
#include "upload/HttpReply.h"
#include "upload/ProxyServer.h"
#include "upload/SocketTimeouts.h"

namespace bildheber {

// How a connection reaches its host: directly, or through a tunnel that an HTTP proxy opens, whose
// reply is read within `proxyReplyLimits`.
struct ConnectionRoute {
    std::optional<ProxyServer> proxy;
    ReplyLimits proxyReplyLimits;
};

// One TLS client connection to host:port (over IPv4 or IPv6) for one exchange. Offers TLS 1.0 up to
// the newest version, sends the server name and verifies the certificate chain against the system's
// trust store (OpenSSL's default paths, so SSL_CERT_FILE and SSL_CERT_DIR apply) and the host
// name. Through a proxy, the certificate and the server name are still the host's; the proxy
// only relays the bytes. The exchange's time limit starts with the constructor and covers
// everything done with the connection; once it has passed, every call fails. Everything is released
// by the destructor. Failures throw UploadError.
class TlsConnection : public ByteSource {
  public:
    TlsConnection(const std::string& host, std::uint16_t port, const SocketTimeouts& timeouts,
                  const ConnectionRoute& route = {});
    ~TlsConnection() override;
    TlsConnection(const TlsConnection&) = delete;
    TlsConnection& operator=(const TlsConnection&) = delete;

    void writeAll(std::string_view bytes);
    std::size_t read(char* buffer, std::size_t size) override;

    // The negotiated protocol, such as "TLSv1" or "TLSv1.3".
    std::string protocolVersion() const;

  private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace bildheber
