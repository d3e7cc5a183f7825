#include "ui/qt/DropPanel.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QMimeData>
#include <QPainter>
#include <QUrl>

namespace bildheber {

std::vector<std::string> localFilesOf(const QMimeData* data) {
    std::vector<std::string> paths;
    if (data == nullptr) {
        return paths;
    }
    for (const QUrl& url : data->urls()) {
        if (url.isLocalFile()) {
            paths.push_back(QFile::encodeName(url.toLocalFile()).toStdString());
        }
    }
    return paths;
}

DropPanel::DropPanel(QWidget* parent) : QFrame(parent) {
    setAcceptDrops(true);
}

void DropPanel::setCaption(const QString& caption) {
    caption_ = caption;
    update();
}

void DropPanel::paintEvent(QPaintEvent* event) {
    QFrame::paintEvent(event);
    QPainter painter(this);
    painter.setPen(palette().color(QPalette::WindowText));
    QString drawn = caption_;
    drawn.replace("&&", "&");  // a caption's doubled "&" is drawn as one
    painter.drawText(contentsRect(), Qt::AlignCenter | Qt::TextSingleLine, drawn);
}

namespace {

// Whether a drag offers a URL list, judged by the types it names, without reading its data.
// Reading it while the drag hovers breaks drops on Wayland: the read is a blocking round trip
// to the source with a 1 s limit, and Qt 6.4's Wayland plugin keeps a failed read as the
// offer's data for the rest of the drag (QWaylandMimeData::retrieveData_sys caches the empty
// result). A source slower than that, as Xwayland's proxy for an X11 program can be, is then
// answered "not accepted" at every position and the drag ends without a drop. Its files are
// read once, at the drop.
bool offersUrls(const QMimeData* data) {
    return data != nullptr && data->hasUrls();
}

}  // namespace

void DropPanel::dragEnterEvent(QDragEnterEvent* event) {
    if (offersUrls(event->mimeData())) {
        event->acceptProposedAction();
    }
}

void DropPanel::dragMoveEvent(QDragMoveEvent* event) {
    if (offersUrls(event->mimeData())) {
        event->acceptProposedAction();
    }
}

void DropPanel::dropEvent(QDropEvent* event) {
    const std::vector<std::string> paths = localFilesOf(event->mimeData());
    if (paths.empty()) {
        return;
    }
    event->acceptProposedAction();
    emit filesDropped(paths);
}

}  // namespace bildheber
