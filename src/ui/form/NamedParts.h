#pragma once

#include <map>
#include <stdexcept>
#include <string>
#include <string_view>

#include "ui/form/FormLayout.h"

namespace bildheber {

// The parts a toolkit made from the form table, by their names in it (a widget, a window
// handle, a container with what it holds). A name the table and the code disagree on fails
// loudly, at the first look-up.
template <typename Part>
class NamedParts {
  public:
    void add(std::string_view name, Part part) {
        parts_.insert_or_assign(std::string(name), std::move(part));
    }

    Part& at(std::string_view name) {
        const auto found = parts_.find(name);
        if (found == parts_.end()) {
            throw std::logic_error("The form has no " + std::string(name) + ".");
        }
        return found->second;
    }
    const Part& at(std::string_view name) const { return const_cast<NamedParts&>(*this).at(name); }

    // The container `control` goes into: its parent, which the table names before it.
    Part& parentOf(const Control& control) {
        const auto found = parts_.find(control.parent);
        if (found == parts_.end()) {
            throw std::logic_error("A control whose parent comes later in the form.");
        }
        return found->second;
    }

    // The name of a part, or nothing when it is none of them.
    std::string_view nameOf(const Part& part) const {
        for (const auto& [name, candidate] : parts_) {
            if (candidate == part) {
                return name;
            }
        }
        return {};
    }

    auto begin() const { return parts_.begin(); }
    auto end() const { return parts_.end(); }

  private:
    std::map<std::string, Part, std::less<>> parts_;
};

}  // namespace bildheber
