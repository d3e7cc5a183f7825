#pragma once

#include <windows.h>

#include <string>

#include "ui/form/SingleWindow.h"

namespace bildheber::win32 {

// The hand-over channel of the Windows window: a hidden message-only window whose name holds the
// program's name and the user's session, which a start finds and sends its files to in a
// WM_COPYDATA message. The sender lets the window come to the front with the rights a program the
// user has just started has.
class WindowHandOver : public HandOverChannel {
  public:
    // `program` is the program's name without folder and extension.
    explicit WindowHandOver(const std::string& program);
    ~WindowHandOver();
    WindowHandOver(const WindowHandOver&) = delete;
    WindowHandOver& operator=(const WindowHandOver&) = delete;

    Outcome handOver(std::string_view bytes, std::chrono::milliseconds patience) override;
    std::string startTurnPath() const override { return startTurnPath_; }

    // Serves the channel on this thread's messages; each whole hand-over goes to `receiver`,
    // whose answer the sender gets. False when the window cannot be made.
    bool serve(HandOverReceiver receiver);

  private:
    static LRESULT CALLBACK procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    bool take(const COPYDATASTRUCT& data);

    std::wstring name_;
    std::string startTurnPath_;
    HWND window_ = nullptr;
    HandOverReceiver receiver_;
};

}  // namespace bildheber::win32
