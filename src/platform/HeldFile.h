#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace bildheber {

// A small file a program holds for as long as the object lives, to tell other programs that
// something of its own is in use (a window's claim on its temporary pictures). Each line appended
// names one such thing. Other programs can read it and see that it is held, but cannot hold it
// too; a file left behind by a program that ended without releasing it is no longer held.
class HeldFile {
  public:
    // Creates (or empties) and holds `path`. Throws FileError when another holder has it.
    explicit HeldFile(std::string path);
    ~HeldFile();  // releases the file and removes it
    HeldFile(const HeldFile&) = delete;
    HeldFile& operator=(const HeldFile&) = delete;

    const std::string& path() const { return path_; }
    // Appends `line` and a line end. Throws FileError.
    void appendLine(std::string_view line);

  private:
    std::string path_;
    std::intptr_t handle_;
};

// Whether a HeldFile of any program, this one included, holds `path` now.
bool isHeldFile(const std::string& path);

// The content of a file that a HeldFile holds or held, read while it may be held. Throws
// std::system_error naming the file, as readFileBytes does.
std::string readHeldFile(const std::string& path);
// Its lines; none when it cannot be read.
std::vector<std::string> heldFileLines(const std::string& path);

}  // namespace bildheber
