#pragma once

#include <windows.h>

namespace bildheber::win32 {

// The format of a device-independent bitmap of `width` x `height` pixels whose rows are stored
// top row first, uncompressed, with `bitsPerPixel` (24: blue, green, red; 32: with a spare byte).
inline BITMAPINFO topDownBitmapInfo(int width, int height, WORD bitsPerPixel) {
    BITMAPINFO format{};
    format.bmiHeader.biSize = sizeof format.bmiHeader;
    format.bmiHeader.biWidth = width;
    format.bmiHeader.biHeight = -height;
    format.bmiHeader.biPlanes = 1;
    format.bmiHeader.biBitCount = bitsPerPixel;
    format.bmiHeader.biCompression = BI_RGB;
    return format;
}

}  // namespace bildheber::win32
