#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "job/WindowOperations.h"

namespace bildheber {

// What a click on one of the window's controls or menu commands does.
enum class FormAction : std::uint8_t {
    Send,              // UploadJob::ButtonsendClick
    DeleteSingle,      // UploadJob::ButtonDeleteSingleClick
    ClearList,         // UploadJob::ButtonClearListClick
    SelectRow,         // UploadJob::ListView1Click
    CaptureClipboard,  // UploadJob::Image1Click
    ChooseFiles,       // the file dialog, then UploadJob::Dateiladen1Click
    OpenLog,           // UploadJob::LabelLogfileClick
    CopyCodesAgain,    // UploadJob::NochmalinZwischenablagekopieren1Click
    OpenHomepage,      // the maker's web page
};

struct ClickRoute {
    std::string_view control;  // a control's or menu command's name in the form table
    FormAction action;
};

// The one table of which handler a click runs, for every toolkit's window.
inline constexpr ClickRoute kClickRoutes[] = {
    {"Buttonsend", FormAction::Send},
    {"ButtonDeleteSingle", FormAction::DeleteSingle},
    {"ButtonClearList", FormAction::ClearList},
    {"ListView1", FormAction::SelectRow},
    {"Image1", FormAction::CaptureClipboard},
    {"LabelLogfile", FormAction::OpenLog},
    {"LabelHomepage", FormAction::OpenHomepage},
    {"Dateiladen1", FormAction::ChooseFiles},
    {"Logfile1", FormAction::OpenLog},
    {"NochmalinZwischenablagekopieren1", FormAction::CopyCodesAgain},
};

// The action a click on the control or menu command of that name runs; none for the others.
std::optional<FormAction> actionOnClick(std::string_view control);

// The control in the form table that the job's button is.
std::string_view controlOf(Button button);

// The maker's web page, opened by the version label.
inline constexpr std::string_view kHomepage = "https://korvan.example/bildheber/";

}  // namespace bildheber
