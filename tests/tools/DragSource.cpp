// Another program for tools/test-wayland.sh: a magenta window that starts a drag of the files
// named on its command line (text/uri-list; copy, move or link offered, as a file manager offers
// them) when the mouse is pressed on it, and prints how the drag ended.
// Usage: bildheber-drag-source [--late MS] [FILE...]
//        bildheber-drag-source --copy-text TEXT | --copy-picture FILE
// --late: the files are ready only MS milliseconds after the drag started.
// Without FILE it starts no drag: a window of another program that a click gives the focus.
// --copy-text, --copy-picture: a click on the window puts TEXT, or the picture in FILE, on the
// clipboard (once the click has given the window the keyboard focus, which mutter asks of a
// program that sets the clipboard) and prints "copied".
// On X11 it answers every request for the dragged files, as GTK's X11 programs do (see
// XdndSelectionAnswer).
#include <xcb/xcb.h>
#include <QAbstractNativeEventFilter>
#include <QApplication>
#include <QClipboard>
#include <QDeadlineTimer>
#include <QDrag>
#include <QFileInfo>
#include <QImage>
#include <QMimeData>
#include <QMouseEvent>
#include <QThread>
#include <QUrl>
#include <QWidget>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <utility>

namespace {

const char* actionName(Qt::DropAction action) {
    switch (action) {
        case Qt::CopyAction:
            return "copy";
        case Qt::MoveAction:
            return "move";
        case Qt::LinkAction:
            return "link";
        default:
            return "none";
    }
}

// File URLs that are ready only some time after the drag started: an earlier request is
// answered then, as a source that must first fetch them from elsewhere (Xwayland's proxy asks
// its X11 program) answers it.
class LateUrls : public QMimeData {
  public:
    explicit LateUrls(int readyAfterMs) : ready_(readyAfterMs) {}

  protected:
    QVariant retrieveData(const QString& type, QMetaType wanted) const override {
        if (type == "text/uri-list") {
            QThread::msleep(static_cast<unsigned long>(ready_.remainingTime()));
        }
        return QMimeData::retrieveData(type, wanted);
    }

  private:
    QDeadlineTimer ready_;
};

// Answers the drop target's requests for the dragged files on X11, whichever window and time
// they name. Qt's X11 drag source answers only requests that name its drop's time or the window
// it sent the drop to, and never one for the list of types (QXcbDrag::handleSelectionRequest).
// GNOME's mutter, which passes an X11 program's drop on to a Wayland window, first asks for that
// list from a window of its own, and so gets nothing from a Qt program. GTK's source, that of the
// X11 file managers and browsers users drag from, answers it; so does this one.
class XdndSelectionAnswer : public QAbstractNativeEventFilter {
  public:
    XdndSelectionAnswer(xcb_connection_t* connection, QByteArray uriList)
        : connection_(connection),
          uriList_(std::move(uriList)),
          selection_(atom("XdndSelection")),
          targets_(atom("TARGETS")),
          uriListType_(atom("text/uri-list")) {}

    bool nativeEventFilter(const QByteArray& type, void* message, qintptr* /*result*/) override {
        if (type != "xcb_generic_event_t") {
            return false;
        }
        const auto* event = static_cast<const xcb_generic_event_t*>(message);
        if ((event->response_type & 0x7f) != XCB_SELECTION_REQUEST) {
            return false;
        }
        const auto* request = reinterpret_cast<const xcb_selection_request_event_t*>(event);
        if (request->selection != selection_) {
            return false;
        }
        xcb_selection_notify_event_t notify{};
        notify.response_type = XCB_SELECTION_NOTIFY;
        notify.time = request->time;
        notify.requestor = request->requestor;
        notify.selection = request->selection;
        if (request->target == targets_) {  // what it may ask for: asked first
            const std::array<xcb_atom_t, 2> offered{targets_, uriListType_};
            xcb_change_property(connection_, XCB_PROP_MODE_REPLACE, request->requestor,
                                request->property, XCB_ATOM_ATOM, 32, offered.size(),
                                offered.data());
            notify.target = request->target;
            notify.property = request->property;
        } else if (request->target == uriListType_) {
            xcb_change_property(connection_, XCB_PROP_MODE_REPLACE, request->requestor,
                                request->property, uriListType_, 8,
                                static_cast<uint32_t>(uriList_.size()), uriList_.constData());
            notify.target = request->target;
            notify.property = request->property;
        }
        xcb_send_event(connection_, 0, request->requestor, XCB_EVENT_MASK_NO_EVENT,
                       reinterpret_cast<const char*>(&notify));
        xcb_flush(connection_);
        return true;
    }

  private:
    xcb_atom_t atom(const char* name) {
        const xcb_intern_atom_cookie_t cookie =
            xcb_intern_atom(connection_, 0, static_cast<uint16_t>(std::strlen(name)), name);
        xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(connection_, cookie, nullptr);
        const xcb_atom_t found = reply != nullptr ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
        std::free(reply);
        return found;
    }

    xcb_connection_t* connection_;
    QByteArray uriList_;
    xcb_atom_t selection_;
    xcb_atom_t targets_;
    xcb_atom_t uriListType_;
};

// What a click puts on the clipboard, if anything.
struct ToCopy {
    QString text;
    QImage picture;
};

class DragSource : public QWidget {
  public:
    DragSource(QList<QUrl> files, int lateMs, ToCopy toCopy)
        : files_(std::move(files)), lateMs_(lateMs), toCopy_(std::move(toCopy)) {
        setWindowTitle("DragSource");
        setAutoFillBackground(true);
        QPalette magenta = palette();
        magenta.setColor(QPalette::Window, QColor(255, 0, 255));  // found on screen by colour
        setPalette(magenta);
        resize(240, 160);
    }

  protected:
    void mousePressEvent(QMouseEvent* event) override {
        if (event->button() != Qt::LeftButton || files_.isEmpty()) {
            return;
        }
        auto* data = new LateUrls(lateMs_);  // owned by the drag
        data->setUrls(files_);
        // Qt ends the drag when it has sent the drop, yet on X11 the target asks for the files
        // only afterwards: the drag, and with it its files, must outlive this call, so it is left
        // to Qt (which deletes it once the target is done with it) and to this window.
        auto* drag = new QDrag(this);
        drag->setMimeData(data);
        const Qt::DropAction result =
            drag->exec(Qt::CopyAction | Qt::MoveAction | Qt::LinkAction, Qt::CopyAction);
        std::printf("drag ended: %s\n", actionName(result));
        std::fflush(stdout);
    }

    void mouseReleaseEvent(QMouseEvent* event) override {
        if (event->button() != Qt::LeftButton ||
            (toCopy_.text.isEmpty() && toCopy_.picture.isNull())) {
            return;
        }
        if (toCopy_.picture.isNull()) {
            QApplication::clipboard()->setText(toCopy_.text);
        } else {
            QApplication::clipboard()->setImage(toCopy_.picture);
        }
        std::printf("copied\n");
        std::fflush(stdout);
    }

  private:
    QList<QUrl> files_;
    int lateMs_;
    ToCopy toCopy_;
};

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QStringList names = QApplication::arguments().mid(1);
    int lateMs = 0;
    ToCopy toCopy;
    if (names.size() >= 2 && names.first() == "--late") {
        lateMs = names.at(1).toInt();
        names = names.mid(2);
    } else if (names.size() == 2 && names.first() == "--copy-text") {
        toCopy.text = names.at(1);
        names.clear();
    } else if (names.size() == 2 && names.first() == "--copy-picture") {
        toCopy.picture = QImage(names.at(1));
        if (toCopy.picture.isNull()) {
            std::fprintf(stderr, "cannot read the picture %s\n", qPrintable(names.at(1)));
            return 2;
        }
        names.clear();
    }
    QList<QUrl> files;
    for (const QString& name : names) {
        files.append(QUrl::fromLocalFile(QFileInfo(name).absoluteFilePath()));
    }
    QByteArray uriList;
    for (const QUrl& file : files) {
        uriList += file.toEncoded() + "\r\n";
    }
    std::unique_ptr<XdndSelectionAnswer> answer;
    if (auto* x11 = app.nativeInterface<QNativeInterface::QX11Application>()) {
        answer = std::make_unique<XdndSelectionAnswer>(x11->connection(), uriList);
        app.installNativeEventFilter(answer.get());
    }
    DragSource window(files, lateMs, toCopy);
    window.show();
    std::printf("ready\n");
    std::fflush(stdout);
    return QApplication::exec();
}
