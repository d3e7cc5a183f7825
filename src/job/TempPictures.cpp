#include "job/TempPictures.h"

#include <set>
#include <vector>

#include "platform/HeldFile.h"
#include "platform/Paths.h"
#include "platform/SystemFiles.h"
#include "platform/Wildcard.h"

namespace bildheber {

namespace {

// The pictures (file names) that other living windows claim, among the entries of the pictures'
// folder; claim files nobody holds any more are deleted on the way.
std::set<std::string> picturesClaimedByOthers(const std::string& folder,
                                              const std::vector<std::string>& entries,
                                              const PictureClaims& claims) {
    std::set<std::string> claimed;
    if (claims.pattern.empty()) {
        return claimed;
    }
    const std::string ownName = claims.own.empty() ? std::string() : fileNamePart(claims.own);
    for (const std::string& name : entries) {
        if (!matchesFilePattern(name, fileNamePart(claims.pattern)) || name == ownName) {
            continue;
        }
        const std::string claim = joinPath(folder, name);
        if (!isHeldFile(claim)) {
            removeFile(claim);  // left by a window that ended without closing
            continue;
        }
        for (std::string& picture : heldFileLines(claim)) {
            claimed.insert(std::move(picture));
        }
    }
    return claimed;
}

}  // namespace

std::string uniqueFileName(const std::string& name,
                           const std::function<bool(const std::string&)>& exists) {
    if (!exists(name)) {
        return name;
    }
    const std::string_view extension = extensionOf(name);
    const std::string stem = name.substr(0, name.size() - extension.size());
    for (unsigned long long k = 1;; ++k) {
        std::string candidate = stem + "-" + std::to_string(k) + std::string(extension);
        if (!exists(candidate)) {
            return candidate;
        }
    }
}

bool matchesFilePattern(std::string_view name, std::string_view pattern) {
#ifdef _WIN32
    return matchesWildcard(pattern, name, LetterCase::Ignored);  // as Windows compares names
#else
    return matchesWildcard(pattern, name, LetterCase::Matters);
#endif
}

void deleteTmpFiles(const std::string& pathPattern, const PictureClaims& claims) {
    const std::string folder = folderPart(pathPattern);
    const std::string pattern = fileNamePart(pathPattern);
    const std::vector<std::string> entries = folderEntries(folder);
    const std::set<std::string> claimed = picturesClaimedByOthers(folder, entries, claims);
    std::vector<std::string> matching;
    for (const std::string& name : entries) {
        if (matchesFilePattern(name, pattern) && !claimed.contains(name)) {
            matching.push_back(name);
        }
    }
    for (const std::string& name : matching) {
        removeFile(joinPath(folder, name));
    }
}

}  // namespace bildheber
