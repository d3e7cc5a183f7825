#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "platform/Deadline.h"
#include "platform/TcpSocket.h"
#include "upload/HttpReply.h"
#include "upload/ProxyServer.h"
#include "upload/SocketTimeouts.h"

namespace bildheber {

// The request that asks a proxy for a tunnel to host:port: "CONNECT host:port HTTP/1.1", the Host
// line with the same target and, with credentials, "Proxy-Authorization: Basic ...".
std::string tunnelRequest(const std::string& host, std::uint16_t port,
                          const std::optional<ProxyCredentials>& credentials);

// Asks the proxy at the other end of `socket` for a tunnel to host:port and reads its reply, each
// wait within `timeouts` and never past `deadline`. Once it returns, the socket carries the bytes
// to and from the host. Throws UploadError, naming the proxy, for every failure, and for a reply
// other than 2xx (for 407 with a hint on how to give credentials).
void openTunnel(TcpSocket& socket, const ProxyServer& proxy, const std::string& host,
                std::uint16_t port, const SocketTimeouts& timeouts, const ReplyLimits& limits,
                const Deadline& deadline);

}  // namespace bildheber
