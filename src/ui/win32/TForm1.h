#pragma once

#include <windows.h>

#include <array>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "job/Platform.h"
#include "job/UploadJob.h"
#include "job/WindowOperations.h"
#include "ui/form/FormController.h"
#include "ui/form/HandOver.h"
#include "ui/form/WorkerThreadExchange.h"
#include "ui/win32/PreviewPicture.h"
#include "ui/win32/Win32Form.h"

namespace bildheber::win32 {

// The main window on Windows: the form of FormLayout.h as Win32 controls, wired to the job, which
// changes what the window shows only through the WindowOperations below. The job's event points
// are a message pump; each picture is sent on a worker thread while the window keeps painting.
class TForm1 : public WindowOperations, private PreviewContent, private WindowEventLoop {
  public:
    // The job sends each picture with `uploader`, on a worker thread.
    TForm1(Platform& platform, Uploader uploader);
    ~TForm1() override;
    TForm1(const TForm1&) = delete;
    TForm1& operator=(const TForm1&) = delete;

    // Start-up before the window is first shown; `arguments` are the command-line paths.
    void FormCreate(const std::vector<std::string>& arguments);
    void show(int how);
    HWND window() const { return window_; }
    // Files another start handed over: queued at the next chance, and the window comes to the
    // front. False once the window is closing.
    bool takeHandOver(const HandOver& handOver);
    UploadJob& job() { return controller_->job(); }

    // Runs the message loop until the window is closed; the program's exit code.
    static int runMessageLoop();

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

  private:
    static LRESULT CALLBACK procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT handle(UINT message, WPARAM wParam, LPARAM lParam);
    void command(HWND from, UINT id, UINT code);
    void dropped(HDROP drop);
    void close();
    void findControls();
    // The file dialog: the chosen files, none when cancelled.
    std::vector<std::string> chooseFiles();

    // Dispatches what PeekMessage with `filter` finds pending, up to a WM_QUIT.
    static void dispatchPending(UINT filter);
    void runPostedTask();

    // PreviewContent
    void paint(HDC dc, const RECT& area) override;
    void clicked() override;

    // WindowEventLoop
    void processAllButUserInput() override;
    void post(std::function<void()> task) override;

    // The controls the window operations change, looked up once.
    struct Controls {
        HWND dropPanel = nullptr;
        HWND preview = nullptr;
        HWND status = nullptr;
        HWND logLabel = nullptr;
        HWND expiryGroup = nullptr;
        HWND list = nullptr;
        std::array<HWND, 3> buttons{};  // in the order of Button
    };

    HWND window_ = nullptr;
    std::unique_ptr<Win32Form> form_;
    Controls controls_;
    WorkerThreadExchange exchange_;
    std::unique_ptr<FormController> controller_;
    std::deque<std::function<void()>> postedTasks_;
    PreviewPicture preview_;
    int previewWidth_ = 0;  // the picture's own size as seen, which placement uses
    int previewHeight_ = 0;
    bool stretch_ = true;  // as in the Qt window, until the job decides for a picture
};

}  // namespace bildheber::win32
