#include "platform/SystemProxy.h"

#include <vector>

#include "platform/Wildcard.h"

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

}  // namespace

bool bypassListCovers(std::string_view bypassList, std::string_view host) {
    for (const std::string_view entry : entriesOf(bypassList)) {
        if (entry == "<local>" ? host.find('.') == std::string_view::npos
                               : matchesWildcard(entry, host, LetterCase::Ignored)) {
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
