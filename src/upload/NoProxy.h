#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace bildheber {

// The hosts reached without a proxy, as no_proxy lists them (the way curl reads it): names and
// domain suffixes separated by commas, a leading dot allowed, "*" alone for every host, compared
// without regard to case. "example.org" and ".example.org" both cover example.org and every name
// under it. IPv6 addresses may be written with or without brackets.
class NoProxyList {
  public:
    explicit NoProxyList(std::string_view value);

    bool covers(std::string_view host) const;

  private:
    bool everyHost_ = false;
    std::vector<std::string> suffixes_;  // lower case, without leading dot or brackets
};

}  // namespace bildheber
