// bildheber: the window a forum member starts.

#include <QApplication>
#include <QFile>
#include <QFontDatabase>
#include <QProxyStyle>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/Paths.h"
#include "platform/SystemFiles.h"
#include "platform/XdgFolders.h"
#include "ui/form/SingleWindow.h"
#include "ui/form/WorkerThreadExchange.h"
#include "ui/qt/GermanTranslations.h"
#include "ui/qt/LocalHandOver.h"
#include "ui/qt/QtDesktop.h"
#include "ui/qt/TForm1.h"
#include "upload/PostImage.h"

namespace {

// Hints appear after the pointer has rested for half a second.
class HintTiming : public QProxyStyle {
  public:
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* returned) const override {
        if (hint == QStyle::SH_ToolTip_WakeUpDelay) {
            return 500;
        }
        return QProxyStyle::styleHint(hint, option, widget, returned);
    }
};

// The window's font is Tahoma 8 pt; Wine's Tahoma stands in where it is installed.
void useTahoma(QApplication& app) {
    for (const char* file :
         {"/usr/share/wine/fonts/tahoma.ttf", "/usr/share/wine/fonts/tahomabd.ttf"}) {
        if (QFile::exists(file)) {
            QFontDatabase::addApplicationFont(file);
        }
    }
    QFont font("Tahoma");
    font.setPointSize(8);
    app.setFont(font);
}

// The token the desktop gave this start for bringing a window to the front, if any.
std::string activationToken() {
    for (const char* name : {"XDG_ACTIVATION_TOKEN", "DESKTOP_STARTUP_ID"}) {
        if (const char* token = std::getenv(name); token != nullptr && *token != '\0') {
            return token;
        }
    }
    return {};
}

std::string environmentValue(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr ? value : "";
}

}  // namespace

int main(int argc, char** argv) {
    // Every argument is a picture to queue, so Qt sees none of them (QT_QPA_PLATFORM and the
    // other environment variables still configure it). Qt keeps a reference to the count.
    static int qtArgumentCount = 1;
    QApplication app(qtArgumentCount, argv);
    QApplication::setApplicationName("Bildheber");
    // Lets the desktop match the window to its installed entry (name and icon, on Wayland too).
    QGuiApplication::setDesktopFileName("example.korvan.Bildheber");
    QApplication::setStyle(new HintTiming);
    bildheber::useGermanTranslations(app);
    useTahoma(app);

    // One window per user and desktop session: a start that finds one running hands its files
    // to it and ends.
    const std::vector<std::string> arguments = bildheber::programArguments(argc, argv);
    bildheber::LocalHandOver channel(bildheber::localHandOverPath(
        bildheber::XdgEnvironment::ofThisProcess(),
        bildheber::replaceExtension(bildheber::fileNamePart(bildheber::programFilePath()), ""),
        environmentValue("WAYLAND_DISPLAY"), environmentValue("DISPLAY")));
    bildheber::StartOfWindow start =
        bildheber::handOverToRunningWindow(channel, arguments, activationToken());
    if (start.handedOver) {
        return 0;
    }

    bildheber::QtDesktop desktop;
    // One upload: postImage sends the picture; the exchange runs it on a worker thread while the
    // window keeps painting and keeps drops for the next event point; the window's job calls it.
    bildheber::WorkerThreadExchange exchange(
        [](std::string_view path, std::string_view jpeg, bildheber::ExpiryChoice expiry) {
            return bildheber::postImage(path, jpeg, expiry);
        });
    bildheber::TForm1 form(desktop, exchange);
    if (start.mayServe) {
        channel.serve(
            [&form](const bildheber::HandOver& handOver) { return form.takeHandOver(handOver); });
    }
    start.turn.reset();
    form.FormCreate(arguments);
    form.showFittedToScreen();
    return QApplication::exec();
}
