// The drop panel on its own: what it takes while a drag hovers, and when it reads the files.

#include <gtest/gtest.h>

#include <QApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QUrl>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "ui/qt/DropPanel.h"

namespace bildheber::test {
namespace {

// A drag's data as a Wayland offer holds it: the types it names are known at once, the data
// only when someone reads it. Counts the reads.
class OfferedData : public QMimeData {
  public:
    OfferedData(QString type, QByteArray bytes)
        : type_(std::move(type)), bytes_(std::move(bytes)) {}
    QStringList formats() const override { return {type_}; }
    int reads() const { return reads_; }

  protected:
    QVariant retrieveData(const QString& type, QMetaType /*wanted*/) const override {
        if (type != type_) {
            return {};
        }
        ++reads_;
        return bytes_;
    }

  private:
    QString type_;
    QByteArray bytes_;
    mutable int reads_ = 0;
};

class DropPanelTest : public ::testing::Test {
  protected:
    DropPanelTest() {
        panel.resize(200, 100);
        QObject::connect(
            &panel, &DropPanel::filesDropped,
            [this](const std::vector<std::string>& paths) { dropped.push_back(paths); });
    }

    // A drag entering the panel and moving on it: true when the panel takes it at both.
    bool hover(const QMimeData& data) {
        QDragEnterEvent enter(QPoint(50, 50), Qt::CopyAction | Qt::MoveAction, &data,
                              Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&panel, &enter);
        QDragMoveEvent move(QPoint(60, 50), Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton,
                            Qt::NoModifier);
        QApplication::sendEvent(&panel, &move);
        return enter.isAccepted() && move.isAccepted();
    }
    bool drop(const QMimeData& data) {
        QDropEvent event(QPointF(60, 50), Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton,
                         Qt::NoModifier);
        QApplication::sendEvent(&panel, &event);
        return event.isAccepted();
    }

    DropPanel panel{nullptr};
    std::vector<std::vector<std::string>> dropped;
};

// Reading the files while the drag hovers would be a blocking round trip to its source on
// Wayland, and a read that fails there would refuse the whole drag.
TEST_F(DropPanelTest, TakesAFileListByItsTypeAndReadsItOnlyAtTheDrop) {
    const OfferedData files("text/uri-list",
                            "file:///photos/a%20b.jpg\r\nfile:///photos/c.jpg\r\n");
    EXPECT_TRUE(hover(files));
    EXPECT_EQ(files.reads(), 0);

    EXPECT_TRUE(drop(files));
    EXPECT_EQ(files.reads(), 1);
    ASSERT_EQ(dropped.size(), 1u);
    EXPECT_EQ(dropped[0], (std::vector<std::string>{"/photos/a b.jpg", "/photos/c.jpg"}));
}

TEST_F(DropPanelTest, RefusesADragThatOffersNoFileList) {
    const OfferedData text("text/plain", "/photos/a.jpg");
    EXPECT_FALSE(hover(text));
    EXPECT_FALSE(drop(text));
    EXPECT_TRUE(dropped.empty());
}

// Web links are URLs too: taken while hovering, but their drop brings no file and is refused.
TEST_F(DropPanelTest, ADropOfWebLinksBringsNoFiles) {
    const OfferedData links("text/uri-list", "https://example.org/a.jpg\r\n");
    EXPECT_TRUE(hover(links));
    EXPECT_FALSE(drop(links));
    EXPECT_TRUE(dropped.empty());
}

}  // namespace
}  // namespace bildheber::test
