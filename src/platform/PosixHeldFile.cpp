#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

#include "platform/FileDescriptor.h"
#include "platform/HeldFile.h"
#include "platform/SystemFiles.h"

// A file is held by an exclusive flock on it: the lock belongs to the open file, so a second open
// of the same file sees it too, also in the same program, and it ends with the program.

namespace bildheber {

namespace {

// Whether `path` still names the open file: a holder that ends removes its file before it lets
// go of it, so a lock won on a file already removed holds nothing.
bool stillNamedBy(int fd, const std::string& path) {
    struct stat opened {};
    struct stat named {};
    return ::fstat(fd, &opened) == 0 && ::stat(path.c_str(), &named) == 0 &&
           opened.st_dev == named.st_dev && opened.st_ino == named.st_ino;
}

}  // namespace

HeldFile::HeldFile(std::string path) : path_(std::move(path)) {
    FileDescriptor fd(::open(path_.c_str(), O_RDWR | O_CREAT | O_APPEND | O_CLOEXEC, 0600));
    if (!fd.valid() || ::flock(fd.get(), LOCK_EX | LOCK_NB) != 0 || ::ftruncate(fd.get(), 0) != 0) {
        throw FileError(std::strerror(errno), false);
    }
    if (!stillNamedBy(fd.get(), path_)) {
        throw FileError(std::strerror(EWOULDBLOCK), false);  // its holder was just letting go
    }
    handle_ = fd.release();
}

HeldFile::~HeldFile() {
    ::unlink(path_.c_str());  // while still held: nobody takes it for a left-over
    ::close(static_cast<int>(handle_));
}

void HeldFile::appendLine(std::string_view line) {
    std::string bytes(line);
    bytes += '\n';
    if (!writeAll(static_cast<int>(handle_), bytes)) {
        throw FileError(std::strerror(errno), false);
    }
}

bool isHeldFile(const std::string& path) {
    const FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (!fd.valid()) {
        return false;
    }
    return ::flock(fd.get(), LOCK_SH | LOCK_NB) != 0 && errno == EWOULDBLOCK;
}

std::string readHeldFile(const std::string& path) {
    return readFileBytes(path);  // a lock does not keep readers out
}

}  // namespace bildheber
