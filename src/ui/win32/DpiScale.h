#pragma once

#include <windows.h>

#include "ui/form/FormLayout.h"

namespace bildheber {

// The form table's lengths, in 96-DPI units, as pixels of a window at `dpi`.
struct DpiScale {
    UINT dpi = USER_DEFAULT_SCREEN_DPI;

    int operator()(int length) const {
        return MulDiv(length, static_cast<int>(dpi), USER_DEFAULT_SCREEN_DPI);
    }
    Bounds operator()(const Bounds& bounds) const {
        return Bounds{(*this)(bounds.left), (*this)(bounds.top), (*this)(bounds.width),
                      (*this)(bounds.height)};
    }
    Insets operator()(const Insets& insets) const {
        return Insets{(*this)(insets.left), (*this)(insets.top), (*this)(insets.right),
                      (*this)(insets.bottom)};
    }
    // Pixels of the window back in 96-DPI units.
    int unscaled(int pixels) const {
        return MulDiv(pixels, USER_DEFAULT_SCREEN_DPI, static_cast<int>(dpi));
    }
};

// The DPI the window is drawn at: its monitor's for a per-monitor aware program; the system's on
// a Windows older than 10 (1607), which knows no other.
DpiScale dpiScaleOf(HWND window);

// The outer size of `window` (its style, its menu) for a client area of `width` x `height` at
// `dpi`.
SIZE windowSizeForClient(HWND window, int width, int height, UINT dpi);

}  // namespace bildheber
