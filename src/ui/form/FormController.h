#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "job/Platform.h"
#include "job/UploadJob.h"
#include "job/WindowOperations.h"
#include "ui/form/FormActions.h"
#include "ui/form/GuardedHandler.h"

namespace bildheber {

// What every toolkit's window does with the job, written once: it owns the job, runs a click
// through the click routes, guards each user action and runs the close steps only once. The
// window supplies its toolkit's file dialog.
class FormController {
  public:
    // The file dialog: the chosen paths, none when the user cancelled it.
    using FileChooser = std::function<std::vector<std::string>()>;

    FormController(WindowOperations& window, Platform& platform, Uploader uploader,
                   FileChooser chooseFiles);
    FormController(const FormController&) = delete;
    FormController& operator=(const FormController&) = delete;

    UploadJob& job() { return job_; }

    // A click on the control or menu command of that name; names without a route do nothing.
    void click(std::string_view control);
    void run(FormAction action);
    // Files dropped on the window, handed on by the exchange.
    void filesDropped(const std::vector<std::string>& paths);
    // Whether the window still takes input from outside: not once it is closing.
    bool takesFiles() const { return !closed_; }
    // Files another start of the window handed over, queued like this window's own arguments.
    void filesHandedOver(const std::vector<std::string>& paths);
    // The window became the active one.
    void windowActivated();
    // Start-up before the window is first shown; `arguments` are the command-line paths.
    void start(const std::vector<std::string>& arguments);
    // The close steps, the first time the window is closed. During a run this comes at one of
    // its event points: the run goes on, and the program ends once it has returned.
    void closeOnce();

    // Runs one user action; a failure nobody expected ends in the general error report.
    template <typename Handler>
    void guarded(Handler handler) {
        runGuarded(window_, handler);
    }

  private:
    WindowOperations& window_;
    Platform& platform_;
    FileChooser chooseFiles_;
    UploadJob job_;
    bool closed_ = false;
};

}  // namespace bildheber
