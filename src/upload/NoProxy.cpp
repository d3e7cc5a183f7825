#include "upload/NoProxy.h"

#include "charset/AsciiCase.h"
#include "charset/AsciiSpace.h"

namespace bildheber {

namespace {

// Lower case, without brackets around an address and without the dot a fully qualified name
// may end with.
std::string normalized(std::string_view name) {
    if (name.size() >= 2 && name.front() == '[' && name.back() == ']') {
        name = name.substr(1, name.size() - 2);
    }
    if (name.ends_with('.')) {
        name.remove_suffix(1);
    }
    return toLowerAscii(name);
}

}  // namespace

NoProxyList::NoProxyList(std::string_view value) {
    while (!value.empty()) {
        const auto comma = value.find(',');
        std::string_view entry = trimmed(value.substr(0, comma), kHttpBlanks);
        value.remove_prefix(comma == std::string_view::npos ? value.size() : comma + 1);
        if (entry == "*") {
            everyHost_ = true;
            continue;
        }
        if (entry.starts_with('.')) {
            entry.remove_prefix(1);
        }
        if (!entry.empty()) {
            suffixes_.push_back(normalized(entry));
        }
    }
}

bool NoProxyList::covers(std::string_view host) const {
    if (everyHost_) {
        return true;
    }
    const std::string name = normalized(host);
    for (const std::string& suffix : suffixes_) {
        if (suffix.empty() || suffix.size() > name.size()) {
            continue;
        }
        const std::size_t start = name.size() - suffix.size();
        if (name.compare(start, suffix.size(), suffix) == 0 &&
            (start == 0 || name[start - 1] == '.')) {
            return true;
        }
    }
    return false;
}

}  // namespace bildheber
