#include "ui/win32/WindowHandOver.h"

#include <optional>
#include <stdexcept>
#include <string_view>

#include "platform/Paths.h"
#include "platform/WindowsText.h"
#include "ui/win32/WindowClass.h"

namespace bildheber::win32 {

namespace {

constexpr wchar_t kChannelClass[] = L"BildheberHandOver";
// Tells a hand-over from any other WM_COPYDATA a stray program might send ("BHHO").
constexpr ULONG_PTR kHandOverKind = 0x4248484F;

DWORD sessionOfThisProcess() {
    DWORD session = 0;
    ProcessIdToSessionId(GetCurrentProcessId(), &session);
    return session;
}

std::string temporaryFolder() {
    std::wstring folder(MAX_PATH + 1, L'\0');
    const DWORD length = GetTempPathW(static_cast<DWORD>(folder.size()), folder.data());
    folder.resize(length < folder.size() ? length : 0);
    return windows::utf8FromWide(folder);
}

}  // namespace

WindowHandOver::WindowHandOver(const std::string& program) {
    const std::string name =
        program + " hand-over, session " + std::to_string(sessionOfThisProcess());
    name_ = windows::wideFromUtf8(name);
    // Per user (the temporary folder is the user's) and per session.
    startTurnPath_ = joinPath(temporaryFolder(), name + ".lock");
}

WindowHandOver::~WindowHandOver() {
    if (window_ != nullptr) {
        SetWindowLongPtrW(window_, GWLP_USERDATA, 0);
        DestroyWindow(window_);
    }
}

HandOverChannel::Outcome WindowHandOver::handOver(std::string_view bytes,
                                                  std::chrono::milliseconds patience) {
    const HWND running = FindWindowExW(HWND_MESSAGE, nullptr, kChannelClass, name_.c_str());
    if (running == nullptr) {
        return Outcome::NoWindow;
    }
    DWORD process = 0;
    GetWindowThreadProcessId(running, &process);
    AllowSetForegroundWindow(process);  // this start's right to take the front, handed on
    COPYDATASTRUCT data{};
    data.dwData = kHandOverKind;
    data.cbData = static_cast<DWORD>(bytes.size());
    data.lpData = const_cast<char*>(bytes.data());
    DWORD_PTR taken = FALSE;
    if (SendMessageTimeoutW(running, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&data),
                            SMTO_ABORTIFHUNG, static_cast<UINT>(patience.count()), &taken) == 0) {
        // Gone meanwhile, or frozen: a window that is gone leaves the channel free.
        return IsWindow(running) ? Outcome::NoAnswer : Outcome::NoWindow;
    }
    return taken == TRUE ? Outcome::Taken : Outcome::NoAnswer;
}

bool WindowHandOver::serve(HandOverReceiver receiver) {
    registerWindowClass(kChannelClass, &WindowHandOver::procedure);
    receiver_ = std::move(receiver);
    window_ = CreateWindowExW(0, kChannelClass, name_.c_str(), 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                              GetModuleHandleW(nullptr), this);
    return window_ != nullptr;
}

bool WindowHandOver::take(const COPYDATASTRUCT& data) {
    if (data.dwData != kHandOverKind || data.lpData == nullptr) {
        return false;
    }
    try {
        const std::optional<HandOver> handOver =
            decodeHandOver(std::string_view(static_cast<const char*>(data.lpData), data.cbData));
        return handOver && receiver_(*handOver);
    } catch (const HandOverError&) {
        return false;  // not a start of ours
    }
}

LRESULT CALLBACK WindowHandOver::procedure(HWND window, UINT message, WPARAM wParam,
                                           LPARAM lParam) {
    if (message == WM_NCCREATE) {
        const auto* creation = reinterpret_cast<const CREATESTRUCTW*>(lParam);
        SetWindowLongPtrW(window, GWLP_USERDATA,
                          reinterpret_cast<LONG_PTR>(creation->lpCreateParams));
    }
    auto* self = reinterpret_cast<WindowHandOver*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (message == WM_COPYDATA && self != nullptr) {
        return self->take(*reinterpret_cast<const COPYDATASTRUCT*>(lParam)) ? TRUE : FALSE;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

}  // namespace bildheber::win32
