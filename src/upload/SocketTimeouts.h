#pragma once

#include <chrono>

namespace bildheber {

struct SocketTimeouts {
    // The longest wait for the socket to take more bytes (or to be connected), or to deliver some.
    std::chrono::milliseconds send{30000};
    std::chrono::milliseconds receive{30000};
    // The whole exchange, from resolving the name to the last byte of the reply, so that a peer
    // that trickles bytes just inside the waits above cannot hold an attempt forever.
    std::chrono::milliseconds exchange{120000};
};

}  // namespace bildheber
