#include "platform/SystemProxy.h"

namespace bildheber {

std::optional<std::string> systemProxyFor(const std::string&) {
    return std::nullopt;
}

}  // namespace bildheber
