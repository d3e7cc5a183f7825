#pragma once

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace bildheber::test {

// A program a test starts, with changes to this process's environment, its own current folder
// and its output in files. Killed when the object ends, if it still runs.
class ChildProcess {
  public:
    struct Options {
        std::vector<std::string> arguments;
        // Variables set (or, for nullopt, removed) over this process's environment.
        std::map<std::string, std::optional<std::string>> environment;
        std::filesystem::path folder;  // the current folder; empty: this process's
        std::filesystem::path out;     // standard output; empty: this process's
        std::filesystem::path err;     // standard error; empty: this process's
    };

    ChildProcess(const std::filesystem::path& program, const Options& options);
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    pid_t pid() const { return pid_; }
    // Waits at most `limit` for the program to end, calling `meanwhile` every few milliseconds
    // (to keep an event loop going); its exit code, -1 for an end by a signal, nullopt when it
    // still runs.
    std::optional<int> waitFor(std::chrono::milliseconds limit,
                               const std::function<void()>& meanwhile = {});
    void signal(int number) const;

  private:
    pid_t pid_ = -1;
    std::optional<int> exitCode_;
};

}  // namespace bildheber::test
