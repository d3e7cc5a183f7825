#include "ui/qt/TForm1.h"

#include <QApplication>
#include <QCloseEvent>
#include <QEventLoop>
#include <QFile>
#include <QFileDialog>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QMessageBox>
#include <QMetaObject>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QStyle>
#include <QWindow>
#include <algorithm>
#include <cstring>
#include <iterator>
#include <span>
#include <string_view>
#include <utility>

#include "imaging/JpegCodec.h"
#include "platform/SystemFiles.h"
#include "ui/form/FormActions.h"
#include "ui/form/QueueListRow.h"
#include "ui/form/ScreenFit.h"
#include "ui/form/WorkerThreadExchange.h"
#include "ui/qt/DropPanel.h"
#include "ui/qt/FormBuilder.h"
#include "ui/qt/PreviewView.h"
#include "ui/qt/QtFormValues.h"
#include "ui/qt/QueueList.h"

namespace bildheber {

namespace {

// The open dialog's filter as Qt spells it: "name (pattern pattern ...)".
QString fileFilter(const OpenDialog& dialog) {
    QStringList patterns;
    for (std::string_view pattern : dialog.patterns) {
        patterns << qtText(pattern);
    }
    return qtText(dialog.filterName) + " (" + patterns.join(' ') + ")";
}

}  // namespace

TForm1::TForm1(Platform& platform, WorkerThreadExchange& exchange)
    : exchange_(exchange),
      controller_(*this, platform, exchange.uploader(), [this] { return chooseFiles(); }) {
    buildForm(*this, kMainForm);
    findControls();
    connectHandlers();
}

TForm1::~TForm1() = default;

void TForm1::findControls() {
    Panel1_ = formPart<DropPanel>(*this, "Panel1");
    Image1_ = formPart<PreviewView>(*this, "Image1");
    for (const Button which : {Button::Send, Button::ClearList, Button::DeleteSingle}) {
        buttons_.at(static_cast<std::size_t>(which)) =
            formPart<QPushButton>(*this, controlOf(which));
    }
    Label1_ = formPart<QLabel>(*this, "Label1");
    LabelLogfile_ = formPart<QLabel>(*this, "LabelLogfile");
    RadioGroupVerfall_ = formPart<QGroupBox>(*this, "RadioGroupVerfall");
    expiryItems_ =
        RadioGroupVerfall_->findChildren<QRadioButton*>(QString(), Qt::FindDirectChildrenOnly);
    ListView1_ = formPart<QueueList>(*this, "ListView1");
}

void TForm1::processAllButUserInput() {
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void TForm1::post(std::function<void()> task) {
    QMetaObject::invokeMethod(this, std::move(task), Qt::QueuedConnection);
}

// Every control and menu command with a click route runs it through the controller; each kind of
// Qt object reports its click its own way, labels through the event filter.
void TForm1::connectHandlers() {
    for (const ClickRoute& route : kClickRoutes) {
        auto* part = formPart<QObject>(*this, route.control);
        const auto click = [this, action = route.action] { controller_.run(action); };
        if (auto* button = qobject_cast<QPushButton*>(part)) {
            connect(button, &QPushButton::clicked, this, click);
        } else if (auto* command = qobject_cast<QAction*>(part)) {
            connect(command, &QAction::triggered, this, click);
        } else if (auto* list = qobject_cast<QueueList*>(part)) {
            connect(list, &QueueList::leftClicked, this, click);
        } else if (auto* preview = qobject_cast<PreviewView*>(part)) {
            connect(preview, &PreviewView::clicked, this, click);
        } else if (auto* label = qobject_cast<QLabel*>(part)) {
            label->installEventFilter(this);
            linkLabels_.push_back(label);
        } else {
            throw std::logic_error("No click of " + std::string(route.control) + " is known.");
        }
    }
    exchange_.postKeptInputOn(*this);
    connect(Panel1_, &DropPanel::filesDropped, this, [this](const std::vector<std::string>& paths) {
        exchange_.deliver([this, paths] { controller_.filesDropped(paths); });
    });
}

void TForm1::FormCreate(const std::vector<std::string>& arguments) {
    controller_.start(arguments);
}

void TForm1::showFittedToScreen() {
    create();  // the native window, whose frame the platform may know already
    QMargins frame = windowHandle()->frameMargins();
    if (frame.isNull()) {
        // A window manager frames the window only once it is shown: allow for its title bar.
        frame = QMargins(0, std::max(style()->pixelMetric(QStyle::PM_TitleBarHeight), 32), 0, 0);
    }
    const QRect screenArea = screen()->availableGeometry();
    const Bounds wanted{x(), y(), width() + frame.left() + frame.right(),
                        height() + frame.top() + frame.bottom()};
    if (QGuiApplication::platformName() == "wayland") {
        // A Wayland client learns neither the desktop's panels nor where it is placed; a window
        // that might not fit asks for the largest size the desktop gives: maximized.
        constexpr int kPanelAllowance = 48;
        const bool fits = wanted.width <= screenArea.width() &&
                          wanted.height + kPanelAllowance <= screenArea.height();
        fits ? show() : showMaximized();
        return;
    }
    const Bounds fitted = fittedWindowBounds(
        wanted, Bounds{screenArea.x(), screenArea.y(), screenArea.width(), screenArea.height()});
    if (fitted != wanted) {
        resize(fitted.width - frame.left() - frame.right(),
               fitted.height - frame.top() - frame.bottom());
        move(fitted.left, fitted.top);
    }
    show();
}

bool TForm1::takeHandOver(const HandOver& handOver) {
    if (!controller_.takesFiles()) {
        return false;
    }
    // On Wayland a window may take the focus only with a token the desktop gave the start.
    if (!handOver.activationToken.empty()) {
        qputenv("XDG_ACTIVATION_TOKEN", QByteArray::fromStdString(handOver.activationToken));
    }
    if (isMinimized()) {
        showNormal();
    }
    raise();
    activateWindow();
    post([this, paths = handOver.paths] {
        exchange_.deliver([this, paths] { controller_.filesHandedOver(paths); });
    });
    return true;
}

std::vector<std::string> TForm1::chooseFiles() {
    const OpenDialog& dialog = kMainForm.openDialog;
    const QStringList chosen =
        QFileDialog::getOpenFileNames(this, qtText(dialog.title), QString(), fileFilter(dialog),
                                      nullptr, QFileDialog::HideNameFilterDetails);
    std::vector<std::string> paths;
    for (const QString& path : chosen) {
        paths.push_back(QFile::encodeName(path).toStdString());
    }
    return paths;
}

bool TForm1::eventFilter(QObject* watched, QEvent* event) {
    auto* label = qobject_cast<QLabel*>(watched);
    if (label != nullptr && linkLabels_.contains(label) &&
        event->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        controller_.click(label->objectName().toStdString());
    }
    return QMainWindow::eventFilter(watched, event);
}

void TForm1::changeEvent(QEvent* event) {
    if (event->type() == QEvent::ActivationChange && isActiveWindow()) {
        controller_.windowActivated();
    }
    QMainWindow::changeEvent(event);
}

void TForm1::requestAttention() {
    QApplication::alert(this);
}

void TForm1::closeEvent(QCloseEvent* event) {
    controller_.closeOnce();
    event->accept();
}

// WindowOperations

void TForm1::initListView() {
    const std::span<const ListColumn> columns = kMainForm.listColumns;
    ListView1_->setColumnCount(static_cast<int>(columns.size()));
    QStringList headers;
    for (const ListColumn& column : columns) {
        headers << qtText(column.header);
    }
    ListView1_->setHorizontalHeaderLabels(headers);
    for (int i = 0; i < ListView1_->columnCount(); ++i) {
        const ListColumn& column = columns[static_cast<std::size_t>(i)];
        ListView1_->horizontalHeaderItem(i)->setTextAlignment(qtAlignment(column.alignment) |
                                                              Qt::AlignVCenter);
        ListView1_->horizontalHeader()->resizeSection(i, column.width);
    }
}

void TForm1::setExpiryHint(const std::string& hint) {
    RadioGroupVerfall_->setToolTip(qtText(hintText(hint, "\n")));
}

void TForm1::setHintHidePause(int milliseconds) {
    for (QWidget* widget : {static_cast<QWidget*>(RadioGroupVerfall_),
                            static_cast<QWidget*>(button(Button::DeleteSingle)),
                            static_cast<QWidget*>(button(Button::ClearList))}) {
        widget->setToolTipDuration(milliseconds);
    }
}

void TForm1::acceptDrops(bool accept) {
    Panel1_->setAcceptDrops(accept);
}

void TForm1::setStatusText(const std::string& status) {
    Label1_->setText(qtText(status));
}

void TForm1::showLogLabel(const LogLabel& label) {
    LabelLogfile_->setText(qtText(logLabelText(label)));
}

void TForm1::showEntry(std::size_t row, const UploadEntry& entry) {
    const int r = static_cast<int>(row);
    if (r >= ListView1_->rowCount()) {
        ListView1_->insertRow(r);
    }
    const QueueListRow texts = queueListRow(entry);
    for (std::size_t c = 0; c < texts.size(); ++c) {
        auto* item = new QTableWidgetItem(qtText(texts[c]));
        item->setTextAlignment(qtAlignment(kMainForm.listColumns[c].alignment) | Qt::AlignVCenter);
        ListView1_->setItem(r, static_cast<int>(c), item);
    }
}

void TForm1::removeRow(std::size_t row) {
    ListView1_->removeRow(static_cast<int>(row));
    ListView1_->clearSelection();
}

void TForm1::removeAllRows() {
    ListView1_->setRowCount(0);
}

std::optional<std::size_t> TForm1::selectedRow() {
    const QModelIndexList rows = ListView1_->selectionModel()->selectedRows();
    if (rows.isEmpty()) {
        return std::nullopt;
    }
    return static_cast<std::size_t>(rows.first().row());
}

void TForm1::selectRow(std::optional<std::size_t> row) {
    // Select without making it current: the list does not scroll to the row.
    ListView1_->clearSelection();
    if (row) {
        const QModelIndex index = ListView1_->model()->index(static_cast<int>(*row), 0);
        ListView1_->selectionModel()->select(
            index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    }
}

void TForm1::setButtonEnabled(Button which, bool enabled) {
    button(which)->setEnabled(enabled);
}

ExpiryChoice TForm1::expiryChoice() {
    for (qsizetype i = 0; i < expiryItems_.size(); ++i) {
        if (expiryItems_[i]->isChecked()) {
            return static_cast<ExpiryChoice>(i);
        }
    }
    return ExpiryChoice::Never;
}

void TForm1::processPendingEvents() {
    QCoreApplication::processEvents();
}

void TForm1::showNotice(const std::string& notice) {
    QMessageBox box(QMessageBox::NoIcon, "Bildheber", qtText(notice), QMessageBox::Ok, this);
    box.setTextFormat(Qt::PlainText);  // a file name is shown as it is, never as markup
    box.exec();
}

void TForm1::showError(const std::string& error) {
    QMessageBox box(QMessageBox::Critical, "Bildheber", qtText(error), QMessageBox::Ok, this);
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

PixelSize TForm1::clientSize() {
    return PixelSize{centralWidget()->width(), centralWidget()->height()};
}

PixelSize TForm1::loadPreview(const std::string& path) {
    std::string bytes = readFileBytes(path);
    const JpegHeader header = readJpegHeader(bytes);
    if (bytes.empty()) {
        Image1_->clear();
    } else {
        Image1_->setJpegFile(std::move(bytes), header.seenWidth(), header.seenHeight());
    }
    return PixelSize{header.seenWidth(), header.seenHeight()};
}

void TForm1::setPreviewStretch(bool stretch) {
    Image1_->setStretch(stretch);
}

void TForm1::setPreviewPicture(const RgbRaster& picture) {
    QImage image(picture.width, picture.height, QImage::Format_RGB888);
    for (int y = 0; y < picture.height; ++y) {
        std::memcpy(image.scanLine(y), picture.row(y), picture.rowBytes());
    }
    Image1_->setPicture(std::move(image));
}

void TForm1::clearPreview() {
    Image1_->clear();
}

}  // namespace bildheber
