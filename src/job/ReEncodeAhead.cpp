#include "job/ReEncodeAhead.h"

#include <exception>
#include <utility>

#include "imaging/ResizeJpg.h"

namespace bildheber {

ReEncodeAhead::ReEncodeAhead()
    : ReEncodeAhead([](std::function<void()> work) { return std::thread(std::move(work)); }) {}

ReEncodeAhead::ReEncodeAhead(ThreadStarter startThread) : startThread_(std::move(startThread)) {}

ReEncodeAhead::~ReEncodeAhead() {
    {
        const std::lock_guard lock(mutex_);
        ending_ = true;
    }
    wake_.notify_one();
    if (worker_.joinable()) {
        worker_.join();
    }
}

void ReEncodeAhead::work() {
    for (;;) {
        std::unique_lock lock(mutex_);
        wake_.wait(lock, [this] { return ending_ || task_.valid(); });
        if (ending_) {
            return;  // a re-encoding not begun yet is wanted by nobody any more
        }
        std::packaged_task<std::string()> task = std::move(task_);
        lock.unlock();
        task();  // a failure goes into the result
    }
}

void ReEncodeAhead::start(std::size_t position, const std::string& path) noexcept {
    discard();
    try {
        headStart_ = launch(position, path);
    } catch (const std::exception&) {
        // No head start: the entry's own step re-encodes the file, and reports what it finds.
    }
}

std::optional<ReEncodeAhead::HeadStart> ReEncodeAhead::launch(std::size_t position,
                                                              const std::string& path) {
    const std::optional<FileVersion> version = fileVersion(path);
    if (!version) {
        return std::nullopt;  // nothing a step could take it for
    }
    std::packaged_task<std::string()> task([fileBytes = readFileBytes(path)]() mutable {
        return reencodeForUpload(std::move(fileBytes));
    });
    std::future<std::string> jpeg = task.get_future();
    startWorker();  // before the task is handed over: a worker that fails to start leaves none
    {
        const std::lock_guard lock(mutex_);
        task_ = std::move(task);  // one not begun yet is replaced
    }
    wake_.notify_one();
    return HeadStart{position, path, *version, std::move(jpeg)};
}

void ReEncodeAhead::startWorker() {
    if (!worker_.joinable()) {
        worker_ = startThread_([this] { work(); });
    }
}

std::string ReEncodeAhead::take(std::size_t position, const std::string& path) {
    std::optional<HeadStart> headStart = std::exchange(headStart_, std::nullopt);
    // The file is opened here as resizeJpg opens it, so that it fails here as it would there.
    if (headStart && headStart->position == position && headStart->path == path &&
        readableFileVersion(path) == headStart->version) {
        try {
            return headStart->jpeg.get();
        } catch (const std::exception&) {
            // Reported, if it still fails, by the re-encoding below, at the entry's own step.
        }
    }
    std::string jpeg;
    resizeJpg(path, jpeg);
    return jpeg;
}

void ReEncodeAhead::discard() {
    headStart_.reset();
}

}  // namespace bildheber
