#pragma once

#include <chrono>
#include <cstddef>
#include <optional>

namespace bildheber {

// When to start the connection attempts to a host's addresses, taken in the resolver's order
// ("happy eyeballs"): the first at once, each next one when the attempts running have not
// connected within `stagger` of the last start, or at once when every attempt started so far has
// failed. Attempts overlap; the first to connect wins. Only the timing lives here, so that it can
// be tested without a network.
class ConnectAttemptSchedule {
  public:
    using Clock = std::chrono::steady_clock;

    ConnectAttemptSchedule(std::size_t addressCount, std::chrono::milliseconds stagger);

    // The address to try at `now`, if one is due; it counts as started from then on.
    std::optional<std::size_t> startDue(Clock::time_point now);
    // When the next address is due unless an attempt fails sooner; nullopt once all are started.
    std::optional<Clock::time_point> nextStart() const;
    // An attempt started earlier ended without a connection.
    void failed();
    // Every address has been tried and every attempt has failed.
    bool exhausted() const { return started_ == count_ && failed_ == started_; }

  private:
    std::size_t running() const { return started_ - failed_; }

    std::size_t count_;
    std::chrono::milliseconds stagger_;
    std::size_t started_ = 0;
    std::size_t failed_ = 0;
    Clock::time_point lastStart_{};
};

}  // namespace bildheber
