// The Windows desktop against the real clipboard (under Wine in CI).

#include "ui/win32/TopDownBitmap.h"
#include "ui/win32/WindowsDesktop.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace bildheber {
namespace {

std::wstring clipboardText() {
    if (!OpenClipboard(nullptr)) {
        return L"<clipboard not open>";
    }
    std::wstring text;
    if (const HANDLE data = GetClipboardData(CF_UNICODETEXT)) {
        text = static_cast<const wchar_t*>(GlobalLock(data));
        GlobalUnlock(data);
    }
    CloseClipboard();
    return text;
}

// Puts a bitmap of the given pixels (red, green, blue each) on the clipboard, as a paint
// program copies a picture.
void putBitmap(int width, int height, const std::vector<std::uint8_t>& rgb) {
    std::vector<std::uint8_t> bgrx(static_cast<std::size_t>(width) * height * 4);
    for (std::size_t i = 0; i < static_cast<std::size_t>(width) * height; ++i) {
        bgrx[i * 4] = rgb[i * 3 + 2];
        bgrx[i * 4 + 1] = rgb[i * 3 + 1];
        bgrx[i * 4 + 2] = rgb[i * 3];
    }
    BITMAPINFO format = win32::topDownBitmapInfo(width, height, 32);
    const HDC screen = GetDC(nullptr);
    const HBITMAP bitmap =
        CreateDIBitmap(screen, &format.bmiHeader, CBM_INIT, bgrx.data(), &format, DIB_RGB_COLORS);
    ReleaseDC(nullptr, screen);
    ASSERT_NE(bitmap, nullptr);
    ASSERT_TRUE(OpenClipboard(nullptr));
    EmptyClipboard();
    SetClipboardData(CF_BITMAP, bitmap);  // the clipboard owns it now
    CloseClipboard();
}

TEST(WindowsDesktop, PutsTheCodesOnTheClipboardAsUnicodeText) {
    WindowsDesktop desktop;
    const std::string codes =
        "[URL=https://x/1][IMG]https://x/1.jpg[/IMG][/URL]\r\n"
        "[URL=https://x/\xC3\x9C][IMG]https://x/2.jpg[/IMG][/URL]\r\n";
    desktop.setClipboardText(codes);
    EXPECT_EQ(clipboardText(),
              L"[URL=https://x/1][IMG]https://x/1.jpg[/IMG][/URL]\r\n"
              L"[URL=https://x/\u00DC][IMG]https://x/2.jpg[/IMG][/URL]\r\n");
    EXPECT_FALSE(desktop.clipboardHasBitmap());

    desktop.setClipboardText("");  // the copy-again command with nothing collected
    EXPECT_EQ(clipboardText(), L"");
}

TEST(WindowsDesktop, ReadsABitmapFromTheClipboardTopRowFirst) {
    WindowsDesktop desktop;
    const std::vector<std::uint8_t> pixels = {255, 0,  0,  0,   255, 0,  0,   0,   255,  //
                                              10,  20, 30, 200, 100, 50, 255, 255, 255};
    putBitmap(3, 2, pixels);
    ASSERT_TRUE(desktop.clipboardHasBitmap());
    const RgbRaster picture = desktop.readClipboardBitmap();
    EXPECT_EQ(picture.width, 3);
    EXPECT_EQ(picture.height, 2);
    EXPECT_EQ(picture.pixels, pixels);
}

// The text Windows gives a failure ends a sentence; in the error it stands in the middle of one.
TEST(WindowsDesktop, ReportsAClipboardHeldByAnotherThreadInOneSentence) {
    std::atomic<int> opened = -1;  // -1 until the other thread has tried
    std::atomic<bool> done = false;
    std::thread holder([&] {
        // Held for a window: a clipboard open for no window may be taken over by another thread.
        const HWND window = CreateWindowExW(0, L"Static", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                            GetModuleHandleW(nullptr), nullptr);
        opened = OpenClipboard(window) ? 1 : 0;
        while (!done) {
            Sleep(10);
        }
        CloseClipboard();
        DestroyWindow(window);
    });
    while (opened < 0) {
        Sleep(10);
    }
    WindowsDesktop desktop;
    std::string error;
    try {
        desktop.setClipboardText("x");
    } catch (const ClipboardError& failure) {
        error = failure.what();
    }
    done = true;
    holder.join();

    ASSERT_EQ(opened, 1) << "the other thread could not hold the clipboard";
    const std::string end =
        " kann nicht ge\xC3\xB6"
        "ffnet werden";
    ASSERT_GT(error.size(), end.size()) << error;
    EXPECT_EQ(error.substr(error.size() - end.size()), end);
    EXPECT_EQ(error.find_first_of(".\r\n"), std::string::npos) << error;
}

// A bitmap taken off the clipboard between the window's look and its read is reported as the
// Qt window reports it.
TEST(WindowsDesktop, ReportsAClipboardWithoutABitmapAsSuch) {
    WindowsDesktop desktop;
    desktop.setClipboardText("kein Bild");
    try {
        desktop.readClipboardBitmap();
        FAIL() << "read a bitmap from a clipboard without one";
    } catch (const ClipboardError& failure) {
        EXPECT_STREQ(failure.what(),
                     "Zwischenablage ohne Bild kann nicht ge\xC3\xB6"
                     "ffnet werden");
    }
}

}  // namespace
}  // namespace bildheber
