#pragma once

#include <cstddef>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace bildheber {

// What a second start of the window hands to the window already running: the files of its
// command line, made absolute against its own current folder, and the token the desktop gave it
// for bringing a window to the front (empty when it got none).
struct HandOver {
    std::string activationToken;
    std::vector<std::string> paths;
    bool operator==(const HandOver&) const = default;
};

// A hand-over that cannot be read: not ours, damaged or too large.
class HandOverError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// The most a hand-over may take; far above what any command line can hold.
inline constexpr std::size_t kMaxHandOverBytes = std::size_t{8} * 1024 * 1024;

// The bytes that carry a hand-over: a header line with the number of paths, then the token and
// each path as a length-prefixed field ("<length>:<bytes>,"), so that any byte but NUL may stand
// in a name. The running window reads them from a stream and answers once it has them all.
std::string encodeHandOver(const HandOver& handOver);

// The hand-over at the start of `bytes`: nullopt while it is incomplete. Throws HandOverError for
// anything else than a whole hand-over followed by nothing, or one that can never complete.
std::optional<HandOver> decodeHandOver(std::string_view bytes);

// What the running window says on the stream: first that it listens, then that it took them all.
inline constexpr std::string_view kHandOverReady = "ready\n";
inline constexpr std::string_view kHandOverTaken = "taken\n";

}  // namespace bildheber
