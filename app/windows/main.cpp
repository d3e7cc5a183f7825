// bildheber.exe: the window a forum member starts on Windows.

#include <windows.h>

#include <clocale>
#include <exception>
#include <string>
#include <vector>

#include "platform/Paths.h"
#include "platform/SystemFiles.h"
#include "platform/WindowsText.h"
#include "ui/form/SingleWindow.h"
#include "ui/win32/TForm1.h"
#include "ui/win32/WindowHandOver.h"
#include "ui/win32/WindowsDesktop.h"
#include "upload/PostImage.h"

int main(int argc, char** argv) {
    std::setlocale(LC_ALL, "");
    try {
        // One window per user and session: a start that finds one running hands its files to it
        // and ends.
        const std::vector<std::string> arguments = bildheber::programArguments(argc, argv);
        bildheber::win32::WindowHandOver channel(
            bildheber::replaceExtension(bildheber::fileNamePart(bildheber::programFilePath()), ""));
        bildheber::StartOfWindow start = bildheber::handOverToRunningWindow(channel, arguments, "");
        if (start.handedOver) {
            return 0;
        }

        bildheber::WindowsDesktop desktop;
        bildheber::win32::TForm1 form(desktop, [](std::string_view path, std::string_view jpeg,
                                                  bildheber::ExpiryChoice expiry) {
            return bildheber::postImage(path, jpeg, expiry);
        });
        desktop.setOwner(form.window());
        if (start.mayServe) {
            channel.serve([&form](const bildheber::HandOver& handOver) {
                return form.takeHandOver(handOver);
            });
        }
        start.turn.reset();
        form.FormCreate(arguments);
        form.show(SW_SHOWNORMAL);
        return bildheber::win32::TForm1::runMessageLoop();
    } catch (const std::exception& failure) {
        // The program's texts are UTF-8; the ANSI call would read them in the system code page.
        MessageBoxW(nullptr, bildheber::windows::wideFromUtf8(failure.what()).c_str(), L"Bildheber",
                    MB_OK | MB_ICONERROR);
        return 1;
    }
}
