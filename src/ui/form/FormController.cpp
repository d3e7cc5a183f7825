#include "ui/form/FormController.h"

#include <utility>

namespace bildheber {

FormController::FormController(WindowOperations& window, Platform& platform, Uploader uploader,
                               FileChooser chooseFiles)
    : window_(window),
      platform_(platform),
      chooseFiles_(std::move(chooseFiles)),
      job_(window, platform, std::move(uploader)) {}

void FormController::click(std::string_view control) {
    if (const auto action = actionOnClick(control)) {
        run(*action);
    }
}

void FormController::run(FormAction action) {
    guarded([&] {
        switch (action) {
            case FormAction::Send:
                job_.ButtonsendClick();
                break;
            case FormAction::DeleteSingle:
                job_.ButtonDeleteSingleClick();
                break;
            case FormAction::ClearList:
                job_.ButtonClearListClick();
                break;
            case FormAction::SelectRow:
                job_.ListView1Click();
                break;
            case FormAction::CaptureClipboard:
                job_.Image1Click();
                break;
            case FormAction::ChooseFiles:
                job_.Dateiladen1Click(chooseFiles_());
                break;
            case FormAction::OpenLog:
                job_.LabelLogfileClick();
                break;
            case FormAction::CopyCodesAgain:
                job_.NochmalinZwischenablagekopieren1Click();
                break;
            case FormAction::OpenHomepage:
                platform_.openWithDefaultHandler(std::string(kHomepage));
                break;
        }
    });
}

void FormController::filesDropped(const std::vector<std::string>& paths) {
    guarded([&] { job_.handleDroppedFiles(paths); });
}

void FormController::filesHandedOver(const std::vector<std::string>& paths) {
    if (!closed_) {
        guarded([&] { job_.queueCommandLineFiles(paths); });
    }
}

void FormController::windowActivated() {
    guarded([&] { job_.windowActivated(); });
}

void FormController::start(const std::vector<std::string>& arguments) {
    guarded([&] { job_.FormCreate(arguments); });
}

void FormController::closeOnce() {
    if (!closed_) {
        closed_ = true;
        guarded([&] { job_.FormClose(); });
    }
}

}  // namespace bildheber
