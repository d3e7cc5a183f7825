#include "ui/form/WorkerThreadExchange.h"

#include <chrono>
#include <future>
#include <utility>

namespace bildheber {

WorkerThreadExchange::WorkerThreadExchange(Uploader uploader) : uploader_(std::move(uploader)) {}

Uploader WorkerThreadExchange::uploader() {
    return [this](std::string_view path, std::string_view jpeg, ExpiryChoice expiry) {
        return send(path, jpeg, expiry);
    };
}

void WorkerThreadExchange::postKeptInputOn(WindowEventLoop& loop) {
    loop_ = &loop;
}

void WorkerThreadExchange::deliver(std::function<void()> input) {
    if (loop_ == nullptr) {
        return;
    }
    if (sending_) {
        keptInput_.push_back(std::move(input));
        return;
    }
    input();
}

std::string WorkerThreadExchange::send(std::string_view path, std::string_view jpeg,
                                       ExpiryChoice expiry) {
    auto reply = std::async(std::launch::async, [&] { return uploader_(path, jpeg, expiry); });
    sending_ = true;
    while (reply.wait_for(std::chrono::milliseconds(15)) != std::future_status::ready) {
        if (loop_ != nullptr) {
            loop_->processAllButUserInput();
        }
    }
    sending_ = false;
    postKeptInput();
    return reply.get();
}

void WorkerThreadExchange::postKeptInput() {
    for (auto& input : keptInput_) {
        loop_->post([this, input = std::move(input)]() mutable { deliver(std::move(input)); });
    }
    keptInput_.clear();
}

}  // namespace bildheber
