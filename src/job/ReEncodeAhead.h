#pragma once

#include <condition_variable>
#include <cstddef>
#include <functional>
#include <future>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "platform/SystemFiles.h"

namespace bildheber {

// A head start is the run's next picture, re-encoded for upload on another thread while the
// current one is being sent, so that the picture work hides behind the network exchange. The file
// is read on the run's own thread, just before the current picture goes out, and closed again at
// once: it is never open during one of the run's event points, so the close steps can delete it
// there as before, and its bytes are held in memory the run's thread allocates, as without the
// head start (a worker's allocations would add a second, per-thread heap of that size). The one
// worker thread, started with the first head start, only decodes and encodes.
//
// Reading a file one step before the run gets to it is safe because the entry's own step takes
// the head start only when the file then opens for reading as the step would read it, and is
// still the version that was read (the same file, size and times of last writing and change).
// Whatever happened to the file in between (deleted by the close steps, as temporary pictures
// are; changed, replaced, made unreadable or held open for writing by another program), the step
// then re-encodes it itself and succeeds or fails exactly where and as it would have without the
// head start. A head start that cannot be made (the file unreadable then, no thread to be had)
// fails nothing either: the step re-encodes its picture itself. The run never writes the files
// it sends.
class ReEncodeAhead {
  public:
    // Starts a thread that runs `work`; throws when it cannot.
    using ThreadStarter = std::function<std::thread(std::function<void()> work)>;

    ReEncodeAhead();  // with std::thread
    explicit ReEncodeAhead(ThreadStarter startThread);
    ReEncodeAhead(const ReEncodeAhead&) = delete;
    ReEncodeAhead& operator=(const ReEncodeAhead&) = delete;
    ~ReEncodeAhead();  // lets a re-encoding already begun finish, then ends the worker

    // Reads `path`, the file of the queue entry at `position`, and starts re-encoding it: the
    // head start for that entry. One at a time, so a head start not taken yet is discarded. When
    // no head start can be made there is none; it never throws.
    void start(std::size_t position, const std::string& path) noexcept;
    // The picture of the entry at `position` with `path`, re-encoded for upload: the head start
    // when it was made for that entry and the file still opens as that version, otherwise
    // re-encoded now. Throws as resizeJpg does.
    std::string take(std::size_t position, const std::string& path);
    // Forgets the head start without waiting for it: a re-encoding nobody will take finishes on
    // the worker, and its result is thrown away.
    void discard();

  private:
    struct HeadStart {
        std::size_t position;
        std::string path;
        FileVersion version;  // of the file as it was read
        std::future<std::string> jpeg;
    };
    // Reads the file and hands its re-encoding to the worker; none for a file without a version.
    std::optional<HeadStart> launch(std::size_t position, const std::string& path);
    void startWorker();  // once; throws when no thread can be had
    void work();         // the worker's loop: one re-encoding at a time

    ThreadStarter startThread_;
    std::optional<HeadStart> headStart_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::packaged_task<std::string()> task_;  // guarded by mutex_
    bool ending_ = false;                     // guarded by mutex_
    std::thread worker_;                      // started with the first head start
};

}  // namespace bildheber
