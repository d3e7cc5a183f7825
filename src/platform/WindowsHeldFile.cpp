#include <windows.h>

#include <system_error>
#include <utility>

#include "platform/HeldFile.h"
#include "platform/SystemFiles.h"
#include "platform/WindowsText.h"

// A file is held by a handle that lets others read it but not write it: a second holder's open
// for writing fails with a sharing violation, also in the same program, and the handle ends with
// the program.

namespace bildheber {

namespace {

HANDLE handleOf(std::intptr_t handle) {
    return reinterpret_cast<HANDLE>(handle);
}

// Opens a held file beside its holder: sharing its writing (and its deletion). Empty when the
// file cannot be opened so; GetLastError says why.
windows::KernelHandle openBesideHolder(const std::string& path, DWORD access) {
    return windows::ownKernelHandle(
        CreateFileW(windows::wideFromUtf8(path).c_str(), access,
                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                    FILE_ATTRIBUTE_NORMAL, nullptr));
}

}  // namespace

HeldFile::HeldFile(std::string path) : path_(std::move(path)) {
    const HANDLE file =
        CreateFileW(windows::wideFromUtf8(path_).c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                    CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        throw FileError(windows::systemMessage(GetLastError()), false);
    }
    handle_ = reinterpret_cast<std::intptr_t>(file);
}

HeldFile::~HeldFile() {
    CloseHandle(handleOf(handle_));
    DeleteFileW(windows::wideFromUtf8(path_).c_str());
}

void HeldFile::appendLine(std::string_view line) {
    const std::string bytes = std::string(line) + "\r\n";
    DWORD written = 0;
    if (!WriteFile(handleOf(handle_), bytes.data(), static_cast<DWORD>(bytes.size()), &written,
                   nullptr) ||
        written != bytes.size()) {
        throw FileError(windows::systemMessage(GetLastError()), false);
    }
}

bool isHeldFile(const std::string& path) {
    // Writing is what a holder keeps to itself.
    const windows::KernelHandle file = openBesideHolder(path, GENERIC_WRITE);
    return !file && GetLastError() == ERROR_SHARING_VIOLATION;
}

std::string readHeldFile(const std::string& path) {
    const windows::KernelHandle file = openBesideHolder(path, GENERIC_READ);
    if (!file) {
        throw std::system_error(static_cast<int>(GetLastError()), std::system_category(),
                                "cannot open \"" + path + "\"");
    }
    return windows::readToEnd(file.get(), path);
}

}  // namespace bildheber
