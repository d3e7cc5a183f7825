#include "ui/win32/Win32Form.h"

#include <commctrl.h>

#include <algorithm>
#include <climits>
#include <stdexcept>
#include <utility>

#include "platform/WindowsText.h"
#include "ui/form/DockLayout.h"
#include "ui/form/ScreenFit.h"
#include "ui/win32/WindowClass.h"

namespace bildheber {

namespace {

constexpr const wchar_t* kPanelClass = L"BildheberPanel";
constexpr const wchar_t* kPreviewClass = L"BildheberPreview";
constexpr const wchar_t* kTextColour = L"BildheberTextColour";  // a label's colour + 1
// A label that links: its colour + 1 while the pointer is over it, and whether it is.
constexpr const wchar_t* kPointerTextColour = L"BildheberPointerTextColour";
constexpr const wchar_t* kPointerOver = L"BildheberPointerOver";
constexpr UINT kFirstMenuCommand = 100;

std::wstring wide(std::string_view text) {
    return windows::wideFromUtf8(text);
}

COLORREF colourOf(const Rgb& rgb) {
    return RGB(rgb.red, rgb.green, rgb.blue);
}

struct BrushDeleter {
    void operator()(HBRUSH brush) const { DeleteObject(brush); }
};
using OwnedBrush = std::unique_ptr<std::remove_pointer_t<HBRUSH>, BrushDeleter>;

// How a panel looks; owned by the panel's window from its creation to its destruction.
struct PanelLook {
    OwnedBrush background;  // none: the dialog colour
    bool bevel = false;
    std::wstring caption;  // the drop panel's, drawn centred where nothing covers it
};

PanelLook* lookOf(HWND panel) {
    return reinterpret_cast<PanelLook*>(GetWindowLongPtrW(panel, GWLP_USERDATA));
}

HBRUSH backgroundOf(HWND panel) {
    const PanelLook* look = lookOf(panel);
    return look != nullptr && look->background ? look->background.get()
                                               : GetSysColorBrush(COLOR_BTNFACE);
}

// The caption of a drop panel, centred on one line; "&&" shows one "&".
void drawCaption(HWND panel, HDC dc, RECT area) {
    const PanelLook* look = lookOf(panel);
    if (look == nullptr || look->caption.empty()) {
        return;
    }
    SetBkMode(dc, TRANSPARENT);
    const auto font = reinterpret_cast<HFONT>(SendMessageW(panel, WM_GETFONT, 0, 0));
    const HGDIOBJ previous = SelectObject(dc, font);
    DrawTextW(dc, look->caption.c_str(), -1, &area, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    SelectObject(dc, previous);
}

// The property that holds the colour a label shows now.
const wchar_t* textColourNow(HWND label) {
    const bool pointed =
        GetPropW(label, kPointerOver) != nullptr && GetPropW(label, kPointerTextColour) != nullptr;
    return pointed ? kPointerTextColour : kTextColour;
}

// A label that links tracks the pointer, to show its pointer colour while the pointer is over it.
LRESULT CALLBACK linkLabelProcedure(HWND label, UINT message, WPARAM wParam, LPARAM lParam,
                                    UINT_PTR, DWORD_PTR) {
    switch (message) {
        case WM_MOUSEMOVE:
            if (GetPropW(label, kPointerOver) == nullptr) {
                SetPropW(label, kPointerOver, reinterpret_cast<HANDLE>(1));
                TRACKMOUSEEVENT leave{sizeof leave, TME_LEAVE, label, 0};
                TrackMouseEvent(&leave);
                InvalidateRect(label, nullptr, TRUE);
            }
            break;
        case WM_MOUSELEAVE:
            RemovePropW(label, kPointerOver);
            InvalidateRect(label, nullptr, TRUE);
            break;
        case WM_NCDESTROY:
            RemovePropW(label, kPointerOver);
            RemovePropW(label, kPointerTextColour);
            RemoveWindowSubclass(label, linkLabelProcedure, 0);
            break;
        default:
            break;
    }
    return DefSubclassProc(label, message, wParam, lParam);
}

void followPointer(HWND label, const Rgb& pointerColour) {
    SetPropW(label, kPointerTextColour,
             reinterpret_cast<HANDLE>(static_cast<std::uintptr_t>(colourOf(pointerColour)) + 1));
    SetWindowSubclass(label, linkLabelProcedure, 0, 0);
}

LRESULT CALLBACK panelProcedure(HWND panel, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_NCCREATE: {
            const auto* creation = reinterpret_cast<const CREATESTRUCTW*>(lParam);
            SetWindowLongPtrW(panel, GWLP_USERDATA,
                              reinterpret_cast<LONG_PTR>(creation->lpCreateParams));
            break;
        }
        case WM_NCDESTROY:
            delete lookOf(panel);
            SetWindowLongPtrW(panel, GWLP_USERDATA, 0);
            break;
        case WM_ERASEBKGND: {
            RECT area{};
            GetClientRect(panel, &area);
            const auto dc = reinterpret_cast<HDC>(wParam);
            FillRect(dc, &area, backgroundOf(panel));
            const PanelLook* look = lookOf(panel);
            if (look != nullptr && look->bevel) {
                DrawEdge(dc, &area, BDR_RAISEDINNER, BF_RECT);
            }
            drawCaption(panel, dc, area);
            return 1;
        }
        case WM_CTLCOLORSTATIC:
        case WM_CTLCOLORBTN: {
            const auto dc = reinterpret_cast<HDC>(wParam);
            const auto child = reinterpret_cast<HWND>(lParam);
            if (const auto colour =
                    reinterpret_cast<std::uintptr_t>(GetPropW(child, textColourNow(child)))) {
                SetTextColor(dc, static_cast<COLORREF>(colour - 1));
            }
            SetBkMode(dc, TRANSPARENT);
            return reinterpret_cast<LRESULT>(backgroundOf(panel));
        }
        case WM_COMMAND:
        case WM_NOTIFY:
        case WM_DROPFILES:
            return SendMessageW(GetParent(panel), message, wParam, lParam);
        default:
            break;
    }
    return DefWindowProcW(panel, message, wParam, lParam);
}

PreviewContent* contentOf(HWND preview) {
    return reinterpret_cast<PreviewContent*>(GetWindowLongPtrW(preview, GWLP_USERDATA));
}

// The preview shows what lies under it, the drop panel and its caption, with the picture over it.
LRESULT CALLBACK previewProcedure(HWND preview, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_ERASEBKGND:
            return 1;  // all of it is drawn in WM_PAINT, without flicker
        case WM_PAINT: {
            PAINTSTRUCT paint{};
            const HDC dc = BeginPaint(preview, &paint);
            RECT area{};
            GetClientRect(preview, &area);
            const HWND panel = GetParent(preview);
            FillRect(dc, &area, backgroundOf(panel));
            drawCaption(panel, dc, area);
            if (PreviewContent* content = contentOf(preview)) {
                content->paint(dc, area);
            }
            EndPaint(preview, &paint);
            return 0;
        }
        case WM_LBUTTONUP:
            if (PreviewContent* content = contentOf(preview)) {
                content->clicked();
            }
            return 0;
        default:
            break;
    }
    return DefWindowProcW(preview, message, wParam, lParam);
}

void registerClasses() {
    static const bool registered = [] {
        // A new size repaints all of it: the caption is centred and the picture scaled in it.
        const win32::WindowClassLook look{LoadCursorW(nullptr, IDC_ARROW), nullptr,
                                          CS_HREDRAW | CS_VREDRAW};
        win32::registerWindowClass(kPanelClass, panelProcedure, look);
        win32::registerWindowClass(kPreviewClass, previewProcedure, look);
        INITCOMMONCONTROLSEX controls{sizeof controls, ICC_LISTVIEW_CLASSES | ICC_BAR_CLASSES |
                                                           ICC_TAB_CLASSES | ICC_STANDARD_CLASSES};
        InitCommonControlsEx(&controls);
        return true;
    }();
    (void)registered;
}

// Tahoma 8 pt, the form's font, at `dpi`.
OwnedFont formFont(UINT dpi) {
    const int height = -MulDiv(8, static_cast<int>(dpi), 72);
    return OwnedFont(CreateFontW(height, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET,
                                 OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                                 DEFAULT_PITCH | FF_DONTCARE, L"Tahoma"));
}

OwnedFont italicOf(HFONT font) {
    LOGFONTW italic{};
    GetObjectW(font, sizeof italic, &italic);
    italic.lfItalic = TRUE;
    return OwnedFont(CreateFontIndirectW(&italic));
}

SIZE textExtent(HWND control, HFONT font, const std::wstring& text) {
    const HDC dc = GetDC(control);
    const HGDIOBJ previous = SelectObject(dc, font);
    SIZE size{};
    GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &size);
    SelectObject(dc, previous);
    ReleaseDC(control, dc);
    return size;
}

// A label's text as Win32 static controls show it: no "&" marks an access key there.
std::wstring labelText(std::string_view text) {
    return wide(text);
}

int listFormat(Alignment alignment) {
    switch (alignment) {
        case Alignment::Left:
            return LVCFMT_LEFT;
        case Alignment::Centre:
            return LVCFMT_CENTER;
        case Alignment::Right:
            return LVCFMT_RIGHT;
    }
    return LVCFMT_LEFT;
}

DWORD labelStyle(Alignment alignment) {
    switch (alignment) {
        case Alignment::Left:
            return SS_LEFT;
        case Alignment::Centre:
            return SS_CENTER;
        case Alignment::Right:
            return SS_RIGHT;
    }
    return SS_LEFT;
}

}  // namespace

Win32Form::Win32Form(HWND window, const FormLayout& form)
    : window_(window), scale_(dpiScaleOf(window)), font_(formFont(scale_.dpi)) {
    registerClasses();
    SetWindowTextW(window, wide(form.caption).c_str());
    hints_ = CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr, WS_POPUP | TTS_ALWAYSTIP,
                             CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, window,
                             nullptr, GetModuleHandleW(nullptr), nullptr);
    SendMessageW(hints_, TTM_SETDELAYTIME, TTDT_INITIAL, 500);
    // Lines break where the text breaks them, never for want of width.
    SendMessageW(hints_, TTM_SETMAXTIPWIDTH, 0, SHRT_MAX);
    createMenu(form.menu);
    containers_.add(form.name, Container{window, Insets{}, {}});
    containerOrder_.emplace_back(form.name);
    for (const Control& control : form.controls) {
        createControl(control, containers_.parentOf(control));
    }
    chainTabOrder(form);
    setFonts();
    for (const auto& [made, control] : made_) {
        placeControl(made, *control);
    }
    const SIZE size = windowSizeForClient(window, scale_(form.clientWidth),
                                          scale_(form.clientHeight), scale_.dpi);
    SetWindowPos(window, nullptr, 0, 0, size.cx, size.cy, SWP_NOMOVE | SWP_NOZORDER);
    layOut();
}

std::string_view Win32Form::menuCommand(UINT id) const {
    const auto found = menuCommands_.find(id);
    return found == menuCommands_.end() ? std::string_view() : std::string_view(found->second);
}

void Win32Form::createControl(const Control& control, Container& parent) {
    const HINSTANCE instance = GetModuleHandleW(nullptr);
    const std::wstring text = wide(control.text);
    DWORD style = WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS;
    DWORD extended = 0;
    const wchar_t* windowClass = kPanelClass;
    void* creationData = nullptr;
    HWND owner = parent.window;
    if (control.tabPosition) {
        style |= WS_TABSTOP;
    }
    if (control.kind != ControlKind::RadioItem) {
        style |= WS_GROUP;  // the arrow keys go round the choices between two group starts
    }
    switch (control.kind) {
        case ControlKind::Panel:
        case ControlKind::DropPanel: {
            auto look = std::make_unique<PanelLook>();
            if (control.background) {
                look->background.reset(CreateSolidBrush(colourOf(*control.background)));
            }
            look->bevel = control.border == Border::RaisedBevel;
            if (control.kind == ControlKind::DropPanel) {
                look->caption = text;
            }
            creationData = look.release();  // the panel's window owns it from here
            // A group frame draws no background of its own: the panel paints under it too.
            if (control.kind == ControlKind::DropPanel) {
                style |= WS_CLIPCHILDREN;
            }
            extended |= WS_EX_CONTROLPARENT;
            break;
        }
        case ControlKind::Preview:
            windowClass = kPreviewClass;
            break;
        case ControlKind::Button:
            windowClass = WC_BUTTONW;
            style |= BS_PUSHBUTTON;
            break;
        case ControlKind::Label:
            windowClass = WC_STATICW;
            // SS_CENTERIMAGE keeps the text on one line: a long path in the right-aligned log
            // label shows its end, the file's name, as the Qt window's label does.
            style |= labelStyle(control.alignment) | SS_NOPREFIX | SS_NOTIFY | SS_CENTERIMAGE;
            break;
        case ControlKind::RadioGroup:
            windowClass = WC_BUTTONW;
            // A frame around its choices, which lie above it; it must not clip them away.
            style |= BS_GROUPBOX;
            style &= ~static_cast<DWORD>(WS_TABSTOP | WS_CLIPSIBLINGS);
            break;
        case ControlKind::RadioItem: {
            // The choices are the group's siblings, so that their clicks reach the window.
            windowClass = WC_BUTTONW;
            style |= BS_AUTORADIOBUTTON;
            if (radioItems_.empty()) {
                style |= WS_GROUP | WS_TABSTOP;
            }
            owner = GetParent(parent.window);
            break;
        }
        case ControlKind::QueueList:
            windowClass = WC_LISTVIEWW;
            style |= LVS_REPORT | LVS_SINGLESEL | LVS_SHOWSELALWAYS;
            extended |= WS_EX_CLIENTEDGE;
            break;
    }
    const HWND made = CreateWindowExW(extended, windowClass,
                                      control.kind == ControlKind::QueueList ? L"" : text.c_str(),
                                      style, 0, 0, 0, 0, owner, nullptr, instance, creationData);
    if (made == nullptr) {
        throw std::runtime_error("cannot create the control " + std::string(control.name));
    }
    made_.emplace_back(made, &control);
    if (control.kind == ControlKind::QueueList) {
        ListView_SetExtendedListViewStyle(made, LVS_EX_GRIDLINES | LVS_EX_FULLROWSELECT |
                                                    LVS_EX_HEADERDRAGDROP | LVS_EX_DOUBLEBUFFER);
    }
    if (control.kind == ControlKind::RadioItem) {
        radioItems_.push_back(made);
        if (control.checked) {
            SendMessageW(made, BM_SETCHECK, BST_CHECKED, 0);
        }
    }
    if (control.textColour) {
        SetPropW(made, kTextColour,
                 reinterpret_cast<HANDLE>(
                     static_cast<std::uintptr_t>(colourOf(*control.textColour)) + 1));
    }
    if (control.pointerTextColour) {
        followPointer(made, *control.pointerTextColour);
    }
    EnableWindow(made, control.enabled);
    if (!control.hint.empty()) {
        setHint(made, control.hint);
    }
    if (control.dock != Dock::None) {
        parent.docked.emplace_back(made, &control);
    }
    if (!control.name.empty()) {
        controls_.add(control.name, made);
        Insets padding = control.padding;
        if (control.border == Border::RaisedBevel) {  // docked children lie inside the bevel
            padding =
                Insets{padding.left + 1, padding.top + 1, padding.right + 1, padding.bottom + 1};
        }
        containers_.add(control.name, Container{made, padding, {}});
        containerOrder_.emplace_back(control.name);
    }
}

void Win32Form::placeControl(HWND made, const Control& control) {
    Bounds bounds = scale_(control.bounds);
    if (control.widthFromText != WidthFromText::No) {
        Control scaled = control;
        scaled.bounds = bounds;
        bounds =
            boundsFittedToText(scaled, textExtent(made, font_.get(), labelText(control.text)).cx);
    }
    MoveWindow(made, bounds.left, bounds.top, bounds.width, bounds.height, FALSE);
}

// The form's font, or an italic form of it where the table says so; the fonts are the form's.
void Win32Form::setFonts() {
    std::vector<OwnedFont> italics;
    for (const auto& [made, control] : made_) {
        HFONT font = font_.get();
        if (control->italic) {
            italics.push_back(italicOf(font_.get()));
            font = italics.back().get();
        }
        SendMessageW(made, WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE);
    }
    italicFonts_ = std::move(italics);  // the earlier ones are no longer in use
}

void Win32Form::fitToMonitor() {
    RECT window{};
    GetWindowRect(window_, &window);
    MONITORINFO monitor{};
    monitor.cbSize = sizeof monitor;
    GetMonitorInfoW(MonitorFromWindow(window_, MONITOR_DEFAULTTONEAREST), &monitor);
    const RECT& work = monitor.rcWork;
    const Bounds wanted{window.left, window.top, window.right - window.left,
                        window.bottom - window.top};
    const Bounds fitted = fittedWindowBounds(
        wanted, Bounds{work.left, work.top, work.right - work.left, work.bottom - work.top});
    if (fitted != wanted) {
        SetWindowPos(window_, nullptr, fitted.left, fitted.top, fitted.width, fitted.height,
                     SWP_NOZORDER | SWP_NOACTIVATE);
    }
}

void Win32Form::rescale(UINT dpi, const RECT& suggested) {
    const DpiScale before = scale_;
    scale_ = DpiScale{dpi};
    const OwnedFont earlier = std::exchange(font_, formFont(dpi));  // in use until replaced
    setFonts();
    for (const auto& [made, control] : made_) {
        placeControl(made, *control);
        if (control->kind == ControlKind::QueueList) {
            // The user may have widened columns: each keeps its width on the new scale.
            const HWND header = ListView_GetHeader(made);
            for (int i = 0; i < Header_GetItemCount(header); ++i) {
                ListView_SetColumnWidth(
                    made, i,
                    MulDiv(ListView_GetColumnWidth(made, i), static_cast<int>(dpi),
                           static_cast<int>(before.dpi)));
            }
        }
    }
    SetWindowPos(window_, nullptr, suggested.left, suggested.top, suggested.right - suggested.left,
                 suggested.bottom - suggested.top, SWP_NOZORDER | SWP_NOACTIVATE);
    layOut();
}

void Win32Form::createMenu(std::span<const MenuItem> menu) {
    const HMENU bar = CreateMenu();
    std::map<std::string_view, HMENU> menus;
    for (std::size_t i = 0; i < menu.size(); ++i) {
        const MenuItem& item = menu[i];
        const HMENU parent = item.parent.empty() ? bar : menus.at(item.parent);
        const UINT id = kFirstMenuCommand + static_cast<UINT>(i);
        if (opensMenu(item, menu)) {
            const HMENU opened = CreatePopupMenu();
            AppendMenuW(parent, MF_POPUP | MF_STRING, reinterpret_cast<UINT_PTR>(opened),
                        wide(item.caption).c_str());
            menus.emplace(item.name, opened);
        } else {
            AppendMenuW(parent, MF_STRING, id, wide(item.caption).c_str());
        }
        menuCommands_.emplace(id, std::string(item.name));
    }
    SetMenu(window_, bar);  // the window destroys its menu with itself
}

void Win32Form::setHint(HWND control, std::string_view hint) {
    const auto known = std::find_if(hinted_.begin(), hinted_.end(),
                                    [control](const auto& each) { return each.first == control; });
    if (known != hinted_.end()) {
        known->second = hint;
    } else {
        hinted_.emplace_back(control, hint);
    }
    addHintTools(control, hint);
}

void Win32Form::addHintTools(HWND control, std::string_view hint) {
    std::wstring text = wide(hintText(hint, "\r\n"));
    // Two tools with the same text: one for the pointer messages the control gets itself, one
    // for those its parent gets in the control's place, as it does while the control is disabled
    // or, for a group frame, always.
    TOOLINFOW own{};
    own.cbSize = sizeof own;
    own.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
    own.hwnd = GetParent(control);
    own.uId = reinterpret_cast<UINT_PTR>(control);
    own.lpszText = text.data();
    TOOLINFOW inParent = own;
    inParent.uFlags = TTF_SUBCLASS;
    inParent.uId = reinterpret_cast<UINT_PTR>(control) + 1;  // any id unique in the parent
    GetWindowRect(control, &inParent.rect);
    MapWindowPoints(nullptr, inParent.hwnd, reinterpret_cast<POINT*>(&inParent.rect), 2);
    for (TOOLINFOW* tool : {&own, &inParent}) {
        SendMessageW(hints_, TTM_DELTOOLW, 0, reinterpret_cast<LPARAM>(tool));
        SendMessageW(hints_, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(tool));
    }
}

// Tab walks the stops in the table's order: the system follows the controls' z-order.
void Win32Form::chainTabOrder(const FormLayout& form) {
    HWND previous = HWND_TOP;
    for (const Control* control : controlsInTabOrder(form)) {
        const HWND stop = controls_.at(control->name);
        SetWindowPos(stop, previous, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
        previous = stop;
    }
    // Group frames lowest, so that the choices inside them are drawn over them.
    for (const auto& [name, control] : controls_) {
        wchar_t windowClass[16] = {};
        GetClassNameW(control, windowClass, 16);
        if (std::wstring_view(windowClass) == WC_BUTTONW &&
            (GetWindowLongPtrW(control, GWL_STYLE) & BS_TYPEMASK) == BS_GROUPBOX) {
            SetWindowPos(control, HWND_BOTTOM, 0, 0, 0, 0,
                         SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
        }
    }
}

void Win32Form::layOut() {
    for (const std::string& name : containerOrder_) {
        Container& container = containers_.at(name);
        if (container.docked.empty()) {
            continue;
        }
        RECT client{};
        GetClientRect(container.window, &client);
        Insets padding = scale_(container.padding);
        const bool group = std::any_of(
            container.docked.begin(), container.docked.end(),
            [](const auto& child) { return child.second->kind == ControlKind::RadioItem; });
        POINT offset{0, 0};
        if (group) {
            // The choices lie in the group's parent, below the group's title.
            padding.top += textExtent(container.window, font_.get(), L"Ag").cy;
            MapWindowPoints(container.window, GetParent(container.window), &offset, 1);
        }
        std::vector<DockedChild> children;
        for (const auto& [child, control] : container.docked) {
            children.push_back(DockedChild{control->dock, scale_(control->bounds.height)});
        }
        const std::vector<Bounds> placed =
            dockedBounds(client.right, client.bottom, padding, children);
        for (std::size_t i = 0; i < placed.size(); ++i) {
            MoveWindow(container.docked[i].first, offset.x + placed[i].left,
                       offset.y + placed[i].top, placed[i].width, placed[i].height, TRUE);
        }
    }
    // The hints' places in the parents moved with the controls.
    for (const auto& [control, hint] : hinted_) {
        addHintTools(control, hint);
    }
}

void setPreviewContent(HWND preview, PreviewContent* content) {
    SetWindowLongPtrW(preview, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(content));
    InvalidateRect(preview, nullptr, TRUE);
}

void Win32Form::addListColumns(HWND list, std::span<const ListColumn> columns) const {
    for (std::size_t i = 0; i < columns.size(); ++i) {
        std::wstring header = wide(columns[i].header);
        LVCOLUMNW column{};
        column.mask = LVCF_TEXT | LVCF_WIDTH | LVCF_FMT;
        column.fmt = listFormat(columns[i].alignment);
        column.cx = scale_(columns[i].width);
        column.pszText = header.data();
        ListView_InsertColumn(list, static_cast<int>(i), &column);
    }
}

}  // namespace bildheber
