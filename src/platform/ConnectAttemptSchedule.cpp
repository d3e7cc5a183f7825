#include "platform/ConnectAttemptSchedule.h"

namespace bildheber {

ConnectAttemptSchedule::ConnectAttemptSchedule(std::size_t addressCount,
                                               std::chrono::milliseconds stagger)
    : count_(addressCount), stagger_(stagger) {}

std::optional<std::size_t> ConnectAttemptSchedule::startDue(Clock::time_point now) {
    if (started_ == count_) {
        return std::nullopt;
    }
    const bool due = running() == 0 || now >= lastStart_ + stagger_;
    if (!due) {
        return std::nullopt;
    }
    lastStart_ = now;
    return started_++;
}

std::optional<ConnectAttemptSchedule::Clock::time_point> ConnectAttemptSchedule::nextStart() const {
    if (started_ == count_) {
        return std::nullopt;
    }
    if (running() == 0) {
        return Clock::time_point::min();  // due at once
    }
    return lastStart_ + stagger_;
}

void ConnectAttemptSchedule::failed() {
    if (failed_ < started_) {
        ++failed_;
    }
}

}  // namespace bildheber
