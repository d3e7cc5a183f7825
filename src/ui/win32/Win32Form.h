#pragma once

#include <windows.h>

#include <map>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "ui/form/FormLayout.h"
#include "ui/form/NamedParts.h"
#include "ui/win32/DpiScale.h"

namespace bildheber {

struct FontDeleter {
    void operator()(HFONT font) const { DeleteObject(font); }
};
using OwnedFont = std::unique_ptr<std::remove_pointer_t<HFONT>, FontDeleter>;

// The form's controls as real Win32 controls, made from the form table: panels, push buttons,
// labels, the radio group, the report list, the drop panel and the preview, the menu, the hints.
// Panels hand their children's notifications (WM_COMMAND, WM_NOTIFY) on to the window. Every
// length of the table is scaled to the window's DPI, and scaled again when it changes.
class Win32Form {
  public:
    // Creates the controls in `window` (a top-level window of the caller's class, whose client
    // area gets the form's size at the window's DPI).
    Win32Form(HWND window, const FormLayout& form);
    Win32Form(const Win32Form&) = delete;
    Win32Form& operator=(const Win32Form&) = delete;

    HWND window() const { return window_; }
    // The control of that name; throws for a name the form table lacks.
    HWND control(std::string_view name) const { return controls_.at(name); }
    // The name of a control in the form table; empty for a window that is none of them.
    std::string_view nameOf(HWND control) const { return controls_.nameOf(control); }
    // The radio group's choices, in the table's order.
    const std::vector<HWND>& radioItems() const { return radioItems_; }
    // The menu item a WM_COMMAND identifier belongs to; empty for none.
    std::string_view menuCommand(UINT id) const;
    HWND hints() const { return hints_; }
    // Shows `hint` when the pointer rests on `control`, also while it is disabled.
    void setHint(HWND control, std::string_view hint);
    HFONT font() const { return font_.get(); }
    const DpiScale& scale() const { return scale_; }

    // Places the docked controls for the window's size now (after WM_SIZE).
    void layOut();
    // Makes the window as large as fits the free area of its monitor, if the form is larger, and
    // keeps it on that monitor.
    void fitToMonitor();
    // The window moved to a monitor of another DPI (WM_DPICHANGED): fonts, controls, columns and
    // hints at `dpi`, the window at the rectangle the system suggests.
    void rescale(UINT dpi, const RECT& suggested);
    // Adds the report list's columns from the table (header, width, alignment).
    void addListColumns(HWND list, std::span<const ListColumn> columns) const;

  private:
    struct Container {
        HWND window;
        Insets padding;
        std::vector<std::pair<HWND, const Control*>> docked;
    };
    void createControl(const Control& control, Container& parent);
    // Puts a control at its place in the table at the window's DPI, sized to its text where the
    // table says so, in the font it has.
    void placeControl(HWND made, const Control& control);
    void setFonts();
    void addHintTools(HWND control, std::string_view hint);
    void createMenu(std::span<const MenuItem> menu);
    void chainTabOrder(const FormLayout& form);

    HWND window_;
    DpiScale scale_;
    OwnedFont font_;
    std::vector<OwnedFont> italicFonts_;
    HWND hints_ = nullptr;
    NamedParts<HWND> controls_;
    NamedParts<Container> containers_;
    std::vector<std::string> containerOrder_;  // parents before children, for the layout
    std::vector<HWND> radioItems_;
    std::vector<std::pair<HWND, const Control*>> made_;  // every control, in creation order
    std::vector<std::pair<HWND, std::string>> hinted_;
    std::map<UINT, std::string> menuCommands_;
};

// What the preview shows and does; the window that owns the form provides it.
class PreviewContent {
  public:
    virtual ~PreviewContent() = default;
    // Draws the picture, if there is one, into the preview's `area`, over the drop panel's
    // background and caption.
    virtual void paint(HDC dc, const RECT& area) = 0;
    virtual void clicked() = 0;
};
void setPreviewContent(HWND preview, PreviewContent* content);

}  // namespace bildheber
