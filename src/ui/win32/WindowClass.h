#pragma once

#include <windows.h>

namespace bildheber::win32 {

// What a window class of ours sets beyond its procedure.
struct WindowClassLook {
    HCURSOR cursor = nullptr;
    HBRUSH background = nullptr;
    UINT style = 0;
};

// Registers the window class `name` of this program; one the process registered before counts as
// registered. Throws std::runtime_error when Windows refuses it.
void registerWindowClass(const wchar_t* name, WNDPROC procedure, const WindowClassLook& look = {});

}  // namespace bildheber::win32
