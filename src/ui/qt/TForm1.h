#pragma once

#include <QList>
#include <QMainWindow>
#include <array>
#include <string>
#include <vector>

#include "job/Platform.h"
#include "job/UploadJob.h"
#include "job/WindowOperations.h"
#include "ui/form/FormController.h"
#include "ui/form/HandOver.h"
#include "ui/form/WorkerThreadExchange.h"

class QAction;
class QGroupBox;
class QLabel;
class QPushButton;
class QRadioButton;

namespace bildheber {

class DropPanel;
class PreviewView;
class QueueList;

// The main window: the form of FormLayout.h, wired to the job. It is the job's window: the job
// changes what the window shows only through the WindowOperations below.
class TForm1 : public QMainWindow, public WindowOperations, private WindowEventLoop {
    Q_OBJECT
  public:
    // The job sends each picture through `exchange`, which also gets the panel's drops.
    TForm1(Platform& platform, WorkerThreadExchange& exchange);
    ~TForm1() override;

    // Start-up before the window is first shown; `arguments` are the command-line paths.
    void FormCreate(const std::vector<std::string>& arguments);
    // Shows the window for the first time, as large as fits the free area of its screen if the
    // form is larger, and on that screen.
    void showFittedToScreen();

    // Files another start handed over: queued at the next chance, and the window comes to the
    // front. False once the window is closing.
    bool takeHandOver(const HandOver& handOver);

    UploadJob& job() { return controller_.job(); }
    PreviewView& preview() { return *Image1_; }

    // WindowOperations
    void initListView() override;
    void setExpiryHint(const std::string& text) override;
    void setHintHidePause(int milliseconds) override;
    void acceptDrops(bool accept) override;
    void setStatusText(const std::string& text) override;
    void showLogLabel(const LogLabel& label) override;
    void showEntry(std::size_t row, const UploadEntry& entry) override;
    void removeRow(std::size_t row) override;
    void removeAllRows() override;
    std::optional<std::size_t> selectedRow() override;
    void selectRow(std::optional<std::size_t> row) override;
    void setButtonEnabled(Button button, bool enabled) override;
    ExpiryChoice expiryChoice() override;
    void processPendingEvents() override;
    void showNotice(const std::string& text) override;
    void showError(const std::string& text) override;
    PixelSize clientSize() override;
    PixelSize loadPreview(const std::string& path) override;
    void setPreviewStretch(bool stretch) override;
    void setPreviewPicture(const RgbRaster& picture) override;
    void clearPreview() override;
    void requestAttention() override;

  protected:
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void findControls();
    void connectHandlers();
    // The file dialog: the chosen files, none when cancelled.
    std::vector<std::string> chooseFiles();
    QPushButton* button(Button which) { return buttons_.at(static_cast<std::size_t>(which)); }

    // WindowEventLoop
    void processAllButUserInput() override;
    void post(std::function<void()> task) override;

    WorkerThreadExchange& exchange_;
    FormController controller_;

    DropPanel* Panel1_ = nullptr;
    PreviewView* Image1_ = nullptr;
    std::array<QPushButton*, 3> buttons_{};  // in the order of Button
    QLabel* Label1_ = nullptr;
    QLabel* LabelLogfile_ = nullptr;
    QGroupBox* RadioGroupVerfall_ = nullptr;
    QList<QRadioButton*> expiryItems_;  // in the order of ExpiryChoice
    QueueList* ListView1_ = nullptr;
    QList<QLabel*> linkLabels_;  // labels whose click has a route
};

}  // namespace bildheber
