#include "ui/win32/TForm1.h"

#include <commctrl.h>
#include <commdlg.h>
#include <shellapi.h>

#include <stdexcept>
#include <string_view>
#include <utility>

#include "imaging/JpegCodec.h"
#include "platform/Paths.h"
#include "platform/SystemFiles.h"
#include "platform/WindowsText.h"
#include "ui/form/FormActions.h"
#include "ui/form/PreviewPlacement.h"
#include "ui/form/QueueListRow.h"
#include "ui/win32/WindowClass.h"

namespace bildheber::win32 {

namespace {

constexpr const wchar_t* kWindowClass = L"BildheberTForm1";
// Asks the window to run the oldest of its posted tasks.
constexpr UINT kRunPostedTask = WM_APP + 1;

// Hands a message to its window; Tab and the arrow keys move between the controls first.
void dispatch(MSG& message) {
    const HWND top = GetAncestor(message.hwnd, GA_ROOT);
    if (top == nullptr || !IsDialogMessageW(top, &message)) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
}

std::wstring wide(std::string_view text) {
    return windows::wideFromUtf8(text);
}

// The open dialog's filter as Windows spells it: "name\0pattern;pattern\0\0".
std::wstring fileFilter(const OpenDialog& dialog) {
    std::wstring filter = wide(dialog.filterName) + L'\0';
    for (std::size_t i = 0; i < dialog.patterns.size(); ++i) {
        filter += (i > 0 ? L";" : L"") + wide(dialog.patterns[i]);
    }
    return filter + L'\0' + L'\0';
}

// The files an open dialog with several files chosen returns: the folder, then the names, each
// ended by NUL; a single file comes as its full path.
std::vector<std::string> chosenFiles(const std::wstring& buffer) {
    std::vector<std::wstring> parts;
    for (std::size_t start = 0; start < buffer.size() && buffer[start] != L'\0';) {
        const std::size_t end = buffer.find(L'\0', start);
        parts.push_back(buffer.substr(start, end - start));
        start = end + 1;
    }
    std::vector<std::string> files;
    if (parts.size() == 1) {
        files.push_back(windows::utf8FromWide(parts[0]));
    }
    for (std::size_t i = 1; i < parts.size(); ++i) {
        files.push_back(joinPath(windows::utf8FromWide(parts[0]), windows::utf8FromWide(parts[i])));
    }
    return files;
}

}  // namespace

TForm1::TForm1(Platform& platform, Uploader uploader) : exchange_(std::move(uploader)) {
    registerWindowClass(kWindowClass, &TForm1::procedure,
                        {LoadCursorW(nullptr, IDC_ARROW), GetSysColorBrush(COLOR_BTNFACE)});
    window_ = CreateWindowExW(0, kWindowClass, L"", WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN,
                              CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, nullptr,
                              nullptr, GetModuleHandleW(nullptr), this);
    if (window_ == nullptr) {
        throw std::runtime_error("cannot create the window");
    }
    form_ = std::make_unique<Win32Form>(window_, kMainForm);
    findControls();
    setPreviewContent(controls_.preview, this);
    controller_ = std::make_unique<FormController>(*this, platform, exchange_.uploader(),
                                                   [this] { return chooseFiles(); });
    exchange_.postKeptInputOn(*this);
}

TForm1::~TForm1() {
    if (window_ != nullptr && IsWindow(window_)) {
        SetWindowLongPtrW(window_, GWLP_USERDATA, 0);
        DestroyWindow(window_);
    }
}

void TForm1::findControls() {
    controls_.dropPanel = form_->control("Panel1");
    controls_.preview = form_->control("Image1");
    controls_.status = form_->control("Label1");
    controls_.logLabel = form_->control("LabelLogfile");
    controls_.expiryGroup = form_->control("RadioGroupVerfall");
    controls_.list = form_->control("ListView1");
    for (const Button which : {Button::Send, Button::ClearList, Button::DeleteSingle}) {
        controls_.buttons.at(static_cast<std::size_t>(which)) = form_->control(controlOf(which));
    }
}

void TForm1::FormCreate(const std::vector<std::string>& arguments) {
    controller_->start(arguments);
}

void TForm1::show(int how) {
    form_->fitToMonitor();
    ShowWindow(window_, how);
    UpdateWindow(window_);
}

int TForm1::runMessageLoop() {
    MSG message{};
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
        dispatch(message);
    }
    return static_cast<int>(message.wParam);
}

LRESULT CALLBACK TForm1::procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_NCCREATE) {
        const auto* creation = reinterpret_cast<const CREATESTRUCTW*>(lParam);
        SetWindowLongPtrW(window, GWLP_USERDATA,
                          reinterpret_cast<LONG_PTR>(creation->lpCreateParams));
    }
    auto* form = reinterpret_cast<TForm1*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (form == nullptr || form->controller_ == nullptr) {  // still being made
        return DefWindowProcW(window, message, wParam, lParam);
    }
    return form->handle(message, wParam, lParam);
}

LRESULT TForm1::handle(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_COMMAND:
            command(reinterpret_cast<HWND>(lParam), LOWORD(wParam), HIWORD(wParam));
            return 0;
        case WM_NOTIFY: {
            const auto* note = reinterpret_cast<const NMHDR*>(lParam);
            if (note->code == NM_CLICK) {
                controller_->click(form_->nameOf(note->hwndFrom));
            }
            return 0;
        }
        case WM_DROPFILES:
            dropped(reinterpret_cast<HDROP>(wParam));
            return 0;
        case kRunPostedTask:
            runPostedTask();
            return 0;
        case WM_SIZE:
            form_->layOut();
            return 0;
        case WM_DPICHANGED:
            form_->rescale(HIWORD(wParam), *reinterpret_cast<const RECT*>(lParam));
            InvalidateRect(window_, nullptr, TRUE);
            return 0;
        case WM_CLOSE:
            close();
            return 0;
        case WM_ACTIVATE:
            if (LOWORD(wParam) != WA_INACTIVE) {
                controller_->windowActivated();
            }
            return DefWindowProcW(window_, message, wParam, lParam);
        case WM_DESTROY:
            PostQuitMessage(0);
            return 0;
        default:
            return DefWindowProcW(window_, message, wParam, lParam);
    }
}

void TForm1::command(HWND from, UINT id, UINT code) {
    if (from == nullptr) {  // the menu
        controller_->click(form_->menuCommand(id));
    } else if (code == BN_CLICKED) {  // STN_CLICKED of a label is the same code
        controller_->click(form_->nameOf(from));
    }
}

void TForm1::dropped(HDROP drop) {
    std::vector<std::string> paths;
    const UINT count = DragQueryFileW(drop, 0xFFFFFFFF, nullptr, 0);
    for (UINT i = 0; i < count; ++i) {
        std::wstring path(DragQueryFileW(drop, i, nullptr, 0) + 1, L'\0');
        DragQueryFileW(drop, i, path.data(), static_cast<UINT>(path.size()));
        path.resize(path.size() - 1);
        paths.push_back(windows::utf8FromWide(path));
    }
    DragFinish(drop);
    exchange_.deliver([this, paths] { controller_->filesDropped(paths); });
}

bool TForm1::takeHandOver(const HandOver& handOver) {
    if (!controller_->takesFiles()) {
        return false;
    }
    if (IsIconic(window_)) {
        ShowWindow(window_, SW_RESTORE);
    }
    SetForegroundWindow(window_);  // allowed by the start that handed the files over
    post([this, paths = handOver.paths] {
        exchange_.deliver([this, paths] { controller_->filesHandedOver(paths); });
    });
    return true;
}

void TForm1::close() {
    controller_->closeOnce();
    ShowWindow(window_, SW_HIDE);
    PostQuitMessage(0);
}

std::vector<std::string> TForm1::chooseFiles() {
    const OpenDialog& dialog = kMainForm.openDialog;
    const std::wstring filter = fileFilter(dialog);
    const std::wstring title = wide(dialog.title);
    std::wstring buffer(32768, L'\0');
    OPENFILENAMEW open{};
    open.lStructSize = sizeof open;
    open.hwndOwner = window_;
    open.lpstrFilter = filter.c_str();
    open.lpstrFile = buffer.data();
    open.nMaxFile = static_cast<DWORD>(buffer.size());
    open.lpstrTitle = title.c_str();
    // Nothing more: a typed name of no file is the job's to check and to report, as on Linux.
    open.Flags = OFN_ALLOWMULTISELECT | OFN_EXPLORER;
    return GetOpenFileNameW(&open) ? chosenFiles(buffer) : std::vector<std::string>{};
}

// WindowOperations

void TForm1::initListView() {
    form_->addListColumns(controls_.list, kMainForm.listColumns);
}

void TForm1::setExpiryHint(const std::string& hint) {
    // The group's frame and each of its choices, which lie over the frame.
    form_->setHint(controls_.expiryGroup, hint);
    for (const HWND choice : form_->radioItems()) {
        form_->setHint(choice, hint);
    }
}

void TForm1::setHintHidePause(int milliseconds) {
    SendMessageW(form_->hints(), TTM_SETDELAYTIME, TTDT_AUTOPOP, milliseconds);
}

void TForm1::acceptDrops(bool accept) {
    DragAcceptFiles(controls_.dropPanel, accept);
}

void TForm1::setStatusText(const std::string& status) {
    SetWindowTextW(controls_.status, wide(status).c_str());
}

void TForm1::showLogLabel(const LogLabel& label) {
    SetWindowTextW(controls_.logLabel, wide(logLabelText(label)).c_str());
}

void TForm1::showEntry(std::size_t row, const UploadEntry& entry) {
    const HWND list = controls_.list;
    const int r = static_cast<int>(row);
    const QueueListRow texts = queueListRow(entry);
    std::wstring first = wide(texts[0]);
    if (r >= ListView_GetItemCount(list)) {
        LVITEMW item{};
        item.mask = LVIF_TEXT;
        item.iItem = r;
        item.pszText = first.data();
        ListView_InsertItem(list, &item);
    }
    for (std::size_t c = 0; c < texts.size(); ++c) {
        std::wstring text = wide(texts[c]);
        ListView_SetItemText(list, r, static_cast<int>(c), text.data());
    }
}

void TForm1::removeRow(std::size_t row) {
    ListView_DeleteItem(controls_.list, static_cast<int>(row));
    selectRow(std::nullopt);
}

void TForm1::removeAllRows() {
    ListView_DeleteAllItems(controls_.list);
}

std::optional<std::size_t> TForm1::selectedRow() {
    const int row = ListView_GetNextItem(controls_.list, -1, LVNI_SELECTED);
    return row < 0 ? std::nullopt : std::optional<std::size_t>(static_cast<std::size_t>(row));
}

void TForm1::selectRow(std::optional<std::size_t> row) {
    // Select without focusing: the list does not scroll to the row.
    const HWND list = controls_.list;
    ListView_SetItemState(list, -1, 0, LVIS_SELECTED);
    if (row) {
        ListView_SetItemState(list, static_cast<int>(*row), LVIS_SELECTED, LVIS_SELECTED);
    }
}

void TForm1::setButtonEnabled(Button which, bool enabled) {
    EnableWindow(controls_.buttons.at(static_cast<std::size_t>(which)), enabled);
}

ExpiryChoice TForm1::expiryChoice() {
    const std::vector<HWND>& items = form_->radioItems();
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (SendMessageW(items[i], BM_GETCHECK, 0, 0) == BST_CHECKED) {
            return static_cast<ExpiryChoice>(i);
        }
    }
    return ExpiryChoice::Never;
}

void TForm1::processPendingEvents() {
    dispatchPending(0);  // everything
}

void TForm1::processAllButUserInput() {
    dispatchPending(PM_QS_PAINT | PM_QS_POSTMESSAGE | PM_QS_SENDMESSAGE);
}

void TForm1::post(std::function<void()> task) {
    postedTasks_.push_back(std::move(task));
    PostMessageW(window_, kRunPostedTask, 0, 0);
}

void TForm1::runPostedTask() {
    if (postedTasks_.empty()) {
        return;
    }
    std::function<void()> task = std::move(postedTasks_.front());
    postedTasks_.pop_front();
    task();
}

void TForm1::dispatchPending(UINT filter) {
    MSG message{};
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE | filter)) {
        if (message.message == WM_QUIT) {
            PostQuitMessage(static_cast<int>(message.wParam));  // for the loop that ends it
            return;
        }
        dispatch(message);
    }
}

void TForm1::showNotice(const std::string& notice) {
    MessageBoxW(window_, wide(notice).c_str(), L"Bildheber", MB_OK);
}

void TForm1::showError(const std::string& error) {
    MessageBoxW(window_, wide(error).c_str(), L"Bildheber", MB_OK | MB_ICONERROR);
}

PixelSize TForm1::clientSize() {
    RECT client{};
    GetClientRect(window_, &client);
    // In the form's units, as the rules that compare it with a picture's size expect.
    return PixelSize{form_->scale().unscaled(client.right), form_->scale().unscaled(client.bottom)};
}

// Only the header is read now; the picture is decoded when the preview is painted.
PixelSize TForm1::loadPreview(const std::string& path) {
    std::string bytes = readFileBytes(path);
    const JpegHeader header = readJpegHeader(bytes);  // throws: the preview keeps its picture
    preview_.setJpegFile(std::move(bytes));
    previewWidth_ = header.seenWidth();
    previewHeight_ = header.seenHeight();
    InvalidateRect(controls_.preview, nullptr, TRUE);
    return PixelSize{previewWidth_, previewHeight_};
}

void TForm1::setPreviewStretch(bool stretch) {
    stretch_ = stretch;
    InvalidateRect(controls_.preview, nullptr, TRUE);
}

void TForm1::setPreviewPicture(const RgbRaster& picture) {
    preview_.setPicture(picture);
    previewWidth_ = picture.width;
    previewHeight_ = picture.height;
    InvalidateRect(controls_.preview, nullptr, TRUE);
}

void TForm1::requestAttention() {
    FLASHWINFO flash{};
    flash.cbSize = sizeof flash;
    flash.hwnd = window_;
    flash.dwFlags = FLASHW_TRAY | FLASHW_TIMERNOFG;  // until the user comes to the window
    FlashWindowEx(&flash);
}

void TForm1::clearPreview() {
    preview_.clear();
    previewWidth_ = previewHeight_ = 0;
    InvalidateRect(controls_.preview, nullptr, TRUE);
}

// The picture, point-sampled into the place the placement rule gives it.
void TForm1::paint(HDC dc, const RECT& area) {
    if (previewWidth_ <= 0 || previewHeight_ <= 0) {
        return;
    }
    const Bounds placed =
        placePreview(form_->scale()(previewWidth_), form_->scale()(previewHeight_), area.right,
                     area.bottom, stretch_);
    preview_.draw(dc, placed);
}

void TForm1::clicked() {
    controller_->click("Image1");
}

}  // namespace bildheber::win32
