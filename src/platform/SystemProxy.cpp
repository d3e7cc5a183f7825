#include "platform/SystemProxy.h"

#include <vector>

namespace bildheber {

namespace {

std::vector<std::string_view> entriesOf(std::string_view list) {
    std::vector<std::string_view> entries;
    std::size_t start = 0;
    while (start < list.size()) {
        const std::size_t end = list.find_first_of("; \t\r\n", start);
        const std::string_view entry = list.substr(start, end - start);
        if (!entry.empty()) {
            entries.push_back(entry);
        }
        if (end == std::string_view::npos) {
            break;
        }
        start = end + 1;
    }
    return entries;
}

char lowered(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// `text` against `pattern`, where "*" stands for any run of characters: the usual walk that
// goes back only to the last "*", never further.
bool matchesWildcard(std::string_view pattern, std::string_view text) {
    std::size_t p = 0;
    std::size_t t = 0;
    std::size_t star = std::string_view::npos;
    std::size_t resume = 0;
    while (t < text.size()) {
        if (p < pattern.size() && pattern[p] == '*') {
            star = p++;
            resume = t;
        } else if (p < pattern.size() && lowered(pattern[p]) == lowered(text[t])) {
            ++p;
            ++t;
        } else if (star != std::string_view::npos) {
            p = star + 1;
            t = ++resume;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == '*') {
        ++p;
    }
    return p == pattern.size();
}

}  // namespace

bool bypassListCovers(std::string_view bypassList, std::string_view host) {
    for (const std::string_view entry : entriesOf(bypassList)) {
        if (entry == "<local>" ? host.find('.') == std::string_view::npos
                               : matchesWildcard(entry, host)) {
            return true;
        }
    }
    return false;
}

std::optional<std::string> httpsProxyOf(std::string_view proxyList) {
    std::optional<std::string> withoutScheme;
    for (const std::string_view entry : entriesOf(proxyList)) {
        const std::size_t equals = entry.find('=');
        if (equals == std::string_view::npos) {
            if (!withoutScheme) {
                withoutScheme = std::string(entry);
            }
        } else if (entry.substr(0, equals) == "https" && equals + 1 < entry.size()) {
            return std::string(entry.substr(equals + 1));
        }
    }
    return withoutScheme;
}

}  // namespace bildheber
