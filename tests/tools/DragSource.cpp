// A drag source for tools/test-wayland.sh: a magenta window that starts a drag
// of the files named on its command line (text/uri-list; copy, move or link offered, as a file
// manager offers them) when the mouse is pressed on it, and prints how the drag ended.
// Usage: bildheber-drag-source [--late MS] [FILE...]
// --late: the files are ready only MS milliseconds after the drag started.
// Without FILE it starts no drag: a window of another program that a click gives the focus.
#include <QApplication>
#include <QDeadlineTimer>
#include <QDrag>
#include <QFileInfo>
#include <QMimeData>
#include <QMouseEvent>
#include <QThread>
#include <QUrl>
#include <QWidget>
#include <cstdio>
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

class DragSource : public QWidget {
  public:
    DragSource(QList<QUrl> files, int lateMs) : files_(std::move(files)), lateMs_(lateMs) {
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
        QDrag drag(this);
        drag.setMimeData(data);
        const Qt::DropAction result =
            drag.exec(Qt::CopyAction | Qt::MoveAction | Qt::LinkAction, Qt::CopyAction);
        std::printf("drag ended: %s\n", actionName(result));
        std::fflush(stdout);
    }

  private:
    QList<QUrl> files_;
    int lateMs_;
};

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QStringList names = QApplication::arguments().mid(1);
    int lateMs = 0;
    if (names.size() >= 2 && names.first() == "--late") {
        lateMs = names.at(1).toInt();
        names = names.mid(2);
    }
    QList<QUrl> files;
    for (const QString& name : names) {
        files.append(QUrl::fromLocalFile(QFileInfo(name).absoluteFilePath()));
    }
    DragSource window(files, lateMs);
    window.show();
    std::printf("ready\n");
    std::fflush(stdout);
    return QApplication::exec();
}
