#include <algorithm>
#include <climits>
#include <mutex>
#include <vector>

#include "platform/SocketSystem.h"
#include "platform/WindowsText.h"

namespace bildheber::socket_system {

namespace {
SOCKET handleOf(Native socket) {
    return static_cast<SOCKET>(socket);
}
}  // namespace

void start() {
    static std::once_flag once;
    std::call_once(once, [] {
        WSADATA data{};
        WSAStartup(MAKEWORD(2, 2), &data);  // a failure shows in the first socket call
    });
}

Native openNonBlocking(const addrinfo& address) {
    const SOCKET socket = WSASocketW(address.ai_family, address.ai_socktype, address.ai_protocol,
                                     nullptr, 0, WSA_FLAG_OVERLAPPED | WSA_FLAG_NO_HANDLE_INHERIT);
    if (socket == INVALID_SOCKET) {
        return kNone;
    }
    u_long nonBlocking = 1;
    if (ioctlsocket(socket, FIONBIO, &nonBlocking) != 0) {
        const int error = WSAGetLastError();
        closesocket(socket);
        WSASetLastError(error);
        return kNone;
    }
    return static_cast<Native>(socket);
}

void close(Native socket) {
    closesocket(handleOf(socket));
}

int lastError() {
    return WSAGetLastError();
}

std::string errorText(int error) {
    return windows::systemMessage(static_cast<DWORD>(error));
}

// getaddrinfo reports Winsock error codes, which the system describes like any other.
std::string lookUpErrorText(int error) {
    return windows::systemMessage(static_cast<DWORD>(error));
}

int startConnect(Native socket, const addrinfo& address) {
    return ::connect(handleOf(socket), address.ai_addr, static_cast<int>(address.ai_addrlen)) == 0
               ? 0
               : WSAGetLastError();
}

bool isConnectPending(int error) {
    return error == WSAEWOULDBLOCK;
}

int connectResult(Native socket) {
    int error = 0;
    int size = sizeof error;
    if (getsockopt(handleOf(socket), SOL_SOCKET, SO_ERROR, reinterpret_cast<char*>(&error),
                   &size) != 0) {
        return WSAGetLastError();
    }
    return error;
}

// select, not WSAPoll: WSAPoll does not report a connect that failed on some Windows versions,
// select does through the exception set.
int waitReady(Native socket, bool receive, int timeoutMs) {
    fd_set ready;
    fd_set failed;
    FD_ZERO(&ready);
    FD_ZERO(&failed);
    FD_SET(handleOf(socket), &ready);
    FD_SET(handleOf(socket), &failed);
    timeval timeout{timeoutMs / 1000, (timeoutMs % 1000) * 1000};
    const int count =
        ::select(0, receive ? &ready : nullptr, receive ? nullptr : &ready, &failed, &timeout);
    return count == 0 ? 0 : 1;  // an error counts as ready: the next call on the socket tells
}

// A connect that succeeded makes the socket writable, one that failed shows in the exception set.
int waitConnects(std::span<const Native> sockets, int timeoutMs, std::vector<bool>& settled) {
    fd_set writable;
    fd_set failed;
    FD_ZERO(&writable);
    FD_ZERO(&failed);
    for (const Native socket : sockets) {
        FD_SET(handleOf(socket), &writable);
        FD_SET(handleOf(socket), &failed);
    }
    settled.assign(sockets.size(), false);
    timeval timeout{timeoutMs / 1000, (timeoutMs % 1000) * 1000};
    const int count = ::select(0, nullptr, &writable, &failed, &timeout);
    if (count == SOCKET_ERROR) {
        return 0;  // the time-out is short; the next round tries again
    }
    for (std::size_t i = 0; i < sockets.size(); ++i) {
        settled[i] = FD_ISSET(handleOf(sockets[i]), &writable) != 0 ||
                     FD_ISSET(handleOf(sockets[i]), &failed) != 0;
    }
    return count > 0 ? 1 : 0;
}

namespace {
int chunkSize(std::size_t size) {
    return static_cast<int>(std::min<std::size_t>(size, INT_MAX));
}
}  // namespace

std::ptrdiff_t send(Native socket, const char* bytes, std::size_t size) {
    const int sent = ::send(handleOf(socket), bytes, chunkSize(size), 0);
    return sent == SOCKET_ERROR ? -1 : sent;
}

std::ptrdiff_t receive(Native socket, char* buffer, std::size_t size) {
    const int got = ::recv(handleOf(socket), buffer, chunkSize(size), 0);
    return got == SOCKET_ERROR ? -1 : got;
}

bool isWouldBlock(int error) {
    return error == WSAEWOULDBLOCK;
}

}  // namespace bildheber::socket_system
