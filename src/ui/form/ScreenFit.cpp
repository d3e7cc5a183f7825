#include "ui/form/ScreenFit.h"

#include <algorithm>

namespace bildheber {

namespace {

// One axis: the window's start and length inside the screen's.
void fitAxis(int& start, int& length, int screenStart, int screenLength) {
    length = std::min(length, screenLength);
    start = std::clamp(start, screenStart, screenStart + screenLength - length);
}

}  // namespace

Bounds fittedWindowBounds(const Bounds& window, const Bounds& screen) {
    Bounds fitted = window;
    fitAxis(fitted.left, fitted.width, screen.left, screen.width);
    fitAxis(fitted.top, fitted.height, screen.top, screen.height);
    return fitted;
}

}  // namespace bildheber
