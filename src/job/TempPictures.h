#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace bildheber {

// `name` itself when no file of that name exists, else the first of name-1, name-2, ... (the
// number before the extension) that is free. Numbers are tried from 1 on every call.
std::string uniqueFileName(const std::string& name,
                           const std::function<bool(const std::string&)>& exists);

// Whether a file name matches a pattern in which "*" stands for any run of characters. Letter
// case counts as the platform's file names count it (on Windows not at all).
bool matchesFilePattern(std::string_view name, std::string_view pattern);

// Where the windows of the program claim their temporary pictures: each living window holds a
// claim file (platform/HeldFile.h) in the pictures' folder that names its pictures.
struct PictureClaims {
    std::string pattern;  // <program>_window*.lock in the pictures' folder: every window's claim
    std::string own;      // this window's claim, empty when it has none
};

// Deletes every file in the folder of `pathPattern` whose name matches its file-name part, but
// for the pictures that another living window claims; what cannot be deleted is skipped
// silently. A claim file that nobody holds any more (its window ended without closing) is
// deleted too, and its pictures with the others.
void deleteTmpFiles(const std::string& pathPattern, const PictureClaims& claims = {});

}  // namespace bildheber
