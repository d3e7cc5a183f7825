#pragma once

#include <QLocalServer>
#include <QObject>
#include <QString>
#include <functional>
#include <string>
#include <string_view>

#include "platform/XdgFolders.h"
#include "ui/form/HandOver.h"
#include "ui/form/SingleWindow.h"

namespace bildheber {

// The local socket of `program`'s window for this user and desktop session: in the user's runtime
// folder, named after the desktop's display (Wayland's, else X11's).
std::string localHandOverPath(const XdgEnvironment& environment, std::string_view program,
                              std::string_view waylandDisplay, std::string_view x11Display);

// The hand-over channel of the Linux window: a local socket only its user may connect to. A start
// connects and hands over; the running window serves it.
class LocalHandOver : public QObject, public HandOverChannel {
    Q_OBJECT
  public:
    explicit LocalHandOver(std::string socketPath);

    Outcome handOver(std::string_view bytes, std::chrono::milliseconds patience) override;
    std::string startTurnPath() const override { return socketPath_ + ".lock"; }

    // Serves the channel, first removing one left by a window that crashed; each hand-over read
    // whole goes to `receiver`, and its sender is told it was taken when the receiver says so
    // (it must not wait for anything itself). False when it cannot listen.
    bool serve(HandOverReceiver receiver);

  private:
    void take(QLocalSocket* connection);

    std::string socketPath_;
    QLocalServer server_;
    HandOverReceiver receiver_;
};

}  // namespace bildheber
