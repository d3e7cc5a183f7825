#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/HeldFile.h"
#include "ui/form/HandOver.h"

namespace bildheber {

// How a start reaches the window its user already runs in the same desktop session; each
// toolkit provides it (a local socket, a window message).
class HandOverChannel {
  public:
    enum class Outcome {
        Taken,     // the running window has the files
        NoWindow,  // none runs: this start may serve the channel itself
        NoAnswer,  // one is there but did not answer in time (frozen): leave it its channel
    };
    // Hands the encoded hand-over to the running window, waiting at most `patience` for it.
    virtual Outcome handOver(std::string_view bytes, std::chrono::milliseconds patience) = 0;
    // Where starts take turns: from looking for a running window until their own one serves.
    virtual std::string startTurnPath() const = 0;

  protected:
    ~HandOverChannel() = default;
};

// The running window's side: takes a hand-over without waiting for anything (it queues the files
// later) and says whether it took it; a window that is closing takes none.
using HandOverReceiver = std::function<bool(const HandOver&)>;

// A frozen window must not hold up a start for longer than this, nor a frozen start the next.
inline constexpr std::chrono::milliseconds kHandOverPatience{2000};

// What a start of the window does before it opens one of its own.
struct StartOfWindow {
    bool handedOver = false;  // a running window took the files: end now, successfully
    bool mayServe = false;    // no window runs: this one serves the channel once it exists
    // Held until this start's window serves, so that a start right after it finds it.
    std::unique_ptr<HeldFile> turn;
};

// Waits for the start turn (at most kHandOverPatience), then offers `arguments`, made absolute
// against this start's current folder, to the running window.
StartOfWindow handOverToRunningWindow(HandOverChannel& channel,
                                      const std::vector<std::string>& arguments,
                                      std::string activationToken);

}  // namespace bildheber
