#include "ui/win32/WindowClass.h"

#include <stdexcept>

namespace bildheber::win32 {

void registerWindowClass(const wchar_t* name, WNDPROC procedure, const WindowClassLook& look) {
    WNDCLASSEXW description{};
    description.cbSize = sizeof description;
    description.style = look.style;
    description.lpfnWndProc = procedure;
    description.hInstance = GetModuleHandleW(nullptr);
    description.hCursor = look.cursor;
    description.hbrBackground = look.background;
    description.lpszClassName = name;
    if (RegisterClassExW(&description) == 0 && GetLastError() != ERROR_CLASS_ALREADY_EXISTS) {
        throw std::runtime_error("cannot register a window class");
    }
}

}  // namespace bildheber::win32
