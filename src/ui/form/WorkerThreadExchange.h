#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "job/UploadJob.h"
#include "upload/ExpiryChoice.h"

namespace bildheber {

// What the exchange needs of the window's event loop; each window provides it.
class WindowEventLoop {
  public:
    // Handles what is pending apart from user input: paints, timers, tasks and drops posted.
    virtual void processAllButUserInput() = 0;
    // Runs `task` once the event loop gets to it: at the run's next event point, or after the
    // run. Tasks still waiting when the window is destroyed are lost with it.
    virtual void post(std::function<void()> task) = 0;

  protected:
    ~WindowEventLoop() = default;
};

// The exchange with the image host on a worker thread: an uploader made fit for the window's
// event loop, which keeps painting while user input waits. Input that comes meanwhile from
// outside the window's keys and clicks (a drop, files handed over by another start) is kept and,
// once the exchange is over, posted again like any other input: the run's next event point takes
// it, or the event loop once the run is over (docs/ARCHITECTURE.md, "Threads" and "Event
// points"). It lives as long as the window's job that sends through it.
class WorkerThreadExchange {
  public:
    explicit WorkerThreadExchange(Uploader uploader);
    WorkerThreadExchange(const WorkerThreadExchange&) = delete;
    WorkerThreadExchange& operator=(const WorkerThreadExchange&) = delete;

    // The uploader for the window's job: sends through this exchange.
    Uploader uploader();

    // Kept input is posted on `loop` (the window's); until it is set, input is dropped.
    void postKeptInputOn(WindowEventLoop& loop);
    // One input from outside: handled now, or kept while a picture is being sent.
    void deliver(std::function<void()> input);

  private:
    std::string send(std::string_view path, std::string_view jpeg, ExpiryChoice expiry);
    void postKeptInput();

    Uploader uploader_;
    WindowEventLoop* loop_ = nullptr;
    bool sending_ = false;
    std::vector<std::function<void()>> keptInput_;
};

}  // namespace bildheber
