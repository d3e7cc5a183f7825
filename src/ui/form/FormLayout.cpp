#include "ui/form/FormLayout.h"

#include <algorithm>

namespace bildheber {

Bounds boundsFittedToText(const Control& control, int textWidth) {
    const Bounds& bounds = control.bounds;
    const int width = textWidth + control.extraWidth;
    const int left = control.widthFromText == WidthFromText::KeepRightEdge
                         ? bounds.left + bounds.width - width
                         : bounds.left;
    return Bounds{left, bounds.top, width, bounds.height};
}

std::vector<const Control*> controlsInTabOrder(const FormLayout& form) {
    std::vector<const Control*> stops;
    for (const Control& control : form.controls) {
        if (control.tabPosition) {
            stops.push_back(&control);
        }
    }
    std::stable_sort(stops.begin(), stops.end(), [](const Control* a, const Control* b) {
        return *a->tabPosition < *b->tabPosition;
    });
    return stops;
}

bool opensMenu(const MenuItem& item, std::span<const MenuItem> menu) {
    return std::any_of(menu.begin(), menu.end(),
                       [&](const MenuItem& other) { return other.parent == item.name; });
}

std::string hintText(std::string_view hint, std::string_view lineBreak) {
    constexpr std::string_view kTableLineBreak = "\n\r";
    std::string text;
    for (std::size_t at = hint.find(kTableLineBreak); at != std::string_view::npos;
         at = hint.find(kTableLineBreak)) {
        text.append(hint.substr(0, at)).append(lineBreak);
        hint.remove_prefix(at + kTableLineBreak.size());
    }
    return text.append(hint);
}

}  // namespace bildheber
