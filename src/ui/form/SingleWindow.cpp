#include "ui/form/SingleWindow.h"

#include <thread>

#include "platform/SystemFiles.h"

namespace bildheber {

namespace {

// The turn of the starts: none when another start keeps it for longer than `patience` (it froze
// while starting) or when it cannot be held at all; the start then goes on without it.
std::unique_ptr<HeldFile> waitForTurn(const std::string& path, std::chrono::milliseconds patience) {
    const auto giveUp = std::chrono::steady_clock::now() + patience;
    // A holder letting go can fail one attempt; a folder that takes no file fails every one.
    constexpr int kFailuresUnheld = 3;
    int failuresUnheld = 0;
    for (;;) {
        try {
            return std::make_unique<HeldFile>(path);
        } catch (const FileError&) {
        }
        failuresUnheld = isHeldFile(path) ? 0 : failuresUnheld + 1;
        if (failuresUnheld == kFailuresUnheld || std::chrono::steady_clock::now() >= giveUp) {
            return nullptr;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

}  // namespace

StartOfWindow handOverToRunningWindow(HandOverChannel& channel,
                                      const std::vector<std::string>& arguments,
                                      std::string activationToken) {
    StartOfWindow start;
    start.turn = waitForTurn(channel.startTurnPath(), kHandOverPatience);
    HandOver handOver{std::move(activationToken), {}};
    for (const std::string& argument : arguments) {
        // The command-line rule never makes an empty argument; an empty one names no file.
        if (!argument.empty()) {
            handOver.paths.push_back(absolutePath(argument));
        }
    }
    switch (channel.handOver(encodeHandOver(handOver), kHandOverPatience)) {
        case HandOverChannel::Outcome::Taken:
            start.handedOver = true;
            break;
        case HandOverChannel::Outcome::NoWindow:
            start.mayServe = true;
            break;
        case HandOverChannel::Outcome::NoAnswer:
            break;
    }
    return start;
}

}  // namespace bildheber
