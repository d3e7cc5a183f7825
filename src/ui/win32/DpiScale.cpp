#include "ui/win32/DpiScale.h"

namespace bildheber {

namespace {

// A function of user32 that older Windows versions lack; nullptr there. Looked up at run time so
// that the program still starts on them.
template <typename Function>
Function* newerUser32Function(const char* name) {
    const FARPROC found = GetProcAddress(GetModuleHandleW(L"user32.dll"), name);
    return reinterpret_cast<Function*>(reinterpret_cast<void (*)()>(found));
}

using GetDpiForWindowFunction = UINT WINAPI(HWND);
using AdjustWindowRectExForDpiFunction = BOOL WINAPI(LPRECT, DWORD, BOOL, DWORD, UINT);

}  // namespace

DpiScale dpiScaleOf(HWND window) {
    static auto* const dpiForWindow =
        newerUser32Function<GetDpiForWindowFunction>("GetDpiForWindow");
    if (dpiForWindow != nullptr) {
        if (const UINT dpi = dpiForWindow(window); dpi != 0) {
            return DpiScale{dpi};
        }
    }
    const HDC screen = GetDC(nullptr);
    const int dpi = GetDeviceCaps(screen, LOGPIXELSY);
    ReleaseDC(nullptr, screen);
    return DpiScale{static_cast<UINT>(dpi)};
}

SIZE windowSizeForClient(HWND window, int width, int height, UINT dpi) {
    static auto* const adjustForDpi =
        newerUser32Function<AdjustWindowRectExForDpiFunction>("AdjustWindowRectExForDpi");
    RECT rect{0, 0, width, height};
    const auto style = static_cast<DWORD>(GetWindowLongPtrW(window, GWL_STYLE));
    const auto extended = static_cast<DWORD>(GetWindowLongPtrW(window, GWL_EXSTYLE));
    const BOOL menu = GetMenu(window) != nullptr;
    if (adjustForDpi != nullptr) {
        adjustForDpi(&rect, style, menu, extended, dpi);
    } else {
        AdjustWindowRectEx(&rect, style, menu, extended);
    }
    return SIZE{rect.right - rect.left, rect.bottom - rect.top};
}

}  // namespace bildheber
