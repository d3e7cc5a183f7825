// A second start of the real bildheber.exe hands its files to this test's running window (under
// Wine in CI).

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "support/FakePlatform.h"
#include "support/TempDir.h"
#include "support/TestPictures.h"
#include "ui/win32/TForm1.h"
#include "ui/win32/WindowHandOver.h"

namespace bildheber {
namespace {

namespace fs = std::filesystem;

std::string utf8PathOf(const fs::path& path) {
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}

// Starts `program` with `arguments` in `folder`; the exit code once it ends, while the window
// keeps handling its messages; nullopt when it still runs after `limit` (it is then ended).
std::optional<DWORD> runWhileWindowAnswers(win32::TForm1& form, const fs::path& program,
                                           const std::wstring& arguments, const fs::path& folder,
                                           std::chrono::seconds limit = std::chrono::seconds(20)) {
    std::wstring commandLine = L"\"" + program.wstring() + L"\" " + arguments;
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION started{};
    if (!CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr,
                        folder.c_str(), &startup, &started)) {
        return std::nullopt;
    }
    CloseHandle(started.hThread);
    const auto giveUp = std::chrono::steady_clock::now() + limit;
    while (WaitForSingleObject(started.hProcess, 0) == WAIT_TIMEOUT &&
           std::chrono::steady_clock::now() < giveUp) {
        form.processPendingEvents();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    DWORD exitCode = STILL_ACTIVE;
    GetExitCodeProcess(started.hProcess, &exitCode);
    if (exitCode == STILL_ACTIVE) {
        TerminateProcess(started.hProcess, 1);
    }
    CloseHandle(started.hProcess);
    return exitCode == STILL_ACTIVE ? std::nullopt : std::optional<DWORD>(exitCode);
}

// The running window is this test's own, in the folder of a copy of the program, and serves the
// channel as the program does.
class Win32HandOverTest : public ::testing::Test {
  protected:
    Win32HandOverTest() {
        fs::copy_file(BILDHEBER_GUI_BINARY, program);
        fs::create_directory(elsewhere);
        channel.serve([this](const HandOver& handOver) { return form.takeHandOver(handOver); });
    }

    std::vector<std::string> queuedPaths() {
        std::vector<std::string> paths;
        for (const UploadEntry& entry : form.job().queue()) {
            paths.push_back(entry.path);
        }
        return paths;
    }

    test::TempDir folder;
    fs::path program = folder.path() / "bildheber.exe";
    fs::path elsewhere = folder.path() / "anderswo";
    test::FakePlatform platform{utf8PathOf(program)};
    win32::TForm1 form{platform,
                       [](std::string_view, std::string_view, ExpiryChoice) -> std::string {
                           throw std::runtime_error("no image host in this test");
                       }};
    win32::WindowHandOver channel{"bildheber"};
};

TEST_F(Win32HandOverTest, ASecondStartHandsItsFilesOverAndEnds) {
    const fs::path own = folder.path() / "own.jpg";
    test::writeJpegFile(own);
    form.FormCreate({utf8PathOf(own)});
    platform.clipboardBitmap = RgbRaster(4, 4);
    form.job().Image1Click();
    const fs::path captured = folder.path() / "bildheber_tmp.jpg";
    ASSERT_EQ(queuedPaths(), (std::vector<std::string>{utf8PathOf(own), utf8PathOf(captured)}));
    test::writeJpegFile(elsewhere / "x.jpg");
    test::writeJpegFile(elsewhere / L"\u00DCber.jpg");

    EXPECT_EQ(runWhileWindowAnswers(form, program, L"x.jpg \"\u00DCber.jpg\"", elsewhere), 0u);

    form.processPendingEvents();  // the files wait for the message loop
    EXPECT_EQ(queuedPaths(), (std::vector<std::string>{utf8PathOf(own), utf8PathOf(captured),
                                                       utf8PathOf(elsewhere / "x.jpg"),
                                                       utf8PathOf(elsewhere / L"\u00DCber.jpg")}));
    EXPECT_TRUE(fs::exists(captured));
}

TEST_F(Win32HandOverTest, AClosingWindowTakesNothingAndTheStartOpensItsOwn) {
    form.FormCreate({});
    PostMessageW(form.window(), WM_CLOSE, 0, 0);
    form.processPendingEvents();
    test::writeJpegFile(elsewhere / "x.jpg");

    // The start does not end: it shows a window of its own (ended here after 5 s).
    EXPECT_EQ(runWhileWindowAnswers(form, program, L"x.jpg", elsewhere, std::chrono::seconds(5)),
              std::nullopt);
    EXPECT_TRUE(form.job().queue().empty());
    MSG quit;
    PeekMessageW(&quit, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE);  // the closed window's, for no loop
}

}  // namespace
}  // namespace bildheber
