#include "job/UploadJob.h"

#include <algorithm>
#include <exception>

#include "imaging/JpegCodec.h"
#include "job/TempPictures.h"
#include "platform/Paths.h"
#include "platform/SystemFiles.h"
#include "upload/ForumCode.h"

namespace bildheber {

namespace {

constexpr const char* kWaiting = "Warte auf ein oder mehrere Bilder.";
constexpr const char* kCodesOnClipboard =
    "Forumscode in Zwischenablage. Mit [Strg v] in Forumstext einfügen.";
// The desktop copies only for the active window (Wayland); the status says what happens instead.
constexpr const char* kCodesWaitForWindow =
    "Forumscode fertig. Zum Kopieren in die Zwischenablage ins Fenster klicken.";
constexpr const char* kExpiryHint =
    "Deine Daten gehören Dir.\n\rWenn Du nicht willst, dass sie unbegrenzt gespeichert "
    "bleiben, kannst Du hier einen Löschzeitpunkt angeben.";

// Sets a flag for the lifetime of the object, also when the scope is left by an exception.
class FlagGuard {
  public:
    explicit FlagGuard(bool& flag) : flag_(flag) { flag_ = true; }
    ~FlagGuard() { flag_ = false; }
    FlagGuard(const FlagGuard&) = delete;
    FlagGuard& operator=(const FlagGuard&) = delete;

  private:
    bool& flag_;
};

ProgramFiles filesOf(const std::string& programPath) {
    return ProgramFiles::derivedFrom(programPath, programFoldersFor(folderPart(programPath)));
}

// A claim file of this window's own: the first of name, name-1, ... that nobody holds (one left
// by a window that ended without closing is taken over). None when none can be held.
std::unique_ptr<HeldFile> holdPictureClaim(const std::string& name) {
    constexpr int kAttempts = 3;  // another start may take the same name at the same moment
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        try {
            return std::make_unique<HeldFile>(uniqueFileName(name, &isHeldFile));
        } catch (const FileError&) {
        }
    }
    return nullptr;
}

}  // namespace

ProgramFiles ProgramFiles::derivedFrom(const std::string& programPath,
                                       const ProgramFolders& folders) {
    const std::string program = fileNamePart(programPath);
    return ProgramFiles{joinPath(folders.log, replaceExtension(program, "_log.txt")),
                        joinPath(folders.temporary, replaceExtension(program, "_tmp.jpg")),
                        joinPath(folders.temporary, replaceExtension(program, "_tmp*.jpg")),
                        replaceExtension(program, ".wav"),
                        joinPath(folders.temporary, replaceExtension(program, "_window.lock")),
                        joinPath(folders.temporary, replaceExtension(program, "_window*.lock"))};
}

UploadJob::UploadJob(WindowOperations& window, Platform& platform, Uploader uploader)
    : window_(window),
      platform_(platform),
      uploader_(std::move(uploader)),
      files_(filesOf(platform.programPath())),
      log_(files_.logfilename) {}

void UploadJob::FormCreate(const std::vector<std::string>& arguments) {
    window_.setHintHidePause(10000);
    window_.setExpiryHint(kExpiryHint);
    window_.initListView();
    pictureClaim_ = holdPictureClaim(files_.claimName);
    deleteTmpFiles(files_.tmpPattern, pictureClaims());
    all_bbcCodes_.clear();
    // Without a log the program still works; the user is told once and the label says so.
    bool logReady = true;
    try {
        log_.initLogfile();
    } catch (const std::exception& failure) {
        logReady = false;
        window_.showError(failure.what());
    }
    window_.showLogLabel(LogLabel{files_.logfilename, logReady});
    window_.setStatusText(kWaiting);
    window_.acceptDrops(true);
    ok_ = false;
    queueCommandLineFiles(arguments);
}

void UploadJob::queueCommandLineFiles(const std::vector<std::string>& arguments) {
    for (const std::string& argument : arguments) {
        // The command-line rule never makes an empty argument; an empty one names no file.
        if (!argument.empty()) {
            AddToFileList(argument);
        }
    }
}

void UploadJob::FormClose() {
    window_.acceptDrops(false);
    deleteTmpFiles(files_.tmpPattern, pictureClaims());
    pictureClaim_.reset();
}

PictureClaims UploadJob::pictureClaims() const {
    return PictureClaims{files_.claimPattern, pictureClaim_ ? pictureClaim_->path() : ""};
}

void UploadJob::ButtonsendClick() {
    if (running_) {
        return;  // pressed again while the run waited for events: one run at a time
    }
    const FlagGuard running(running_);
    window_.setButtonEnabled(Button::Send, false);
    window_.setButtonEnabled(Button::ClearList, false);
    window_.setButtonEnabled(Button::DeleteSingle, false);
    window_.processPendingEvents();

    all_bbcCodes_.clear();
    codesWaitForWindow_ = false;  // a new run collects new codes
    runCount_ = queue_.size();    // pictures added during the run wait for the next
    for (std::size_t position = 0; position < runCount_; ++position) {
        const std::string line = uploadEntry(position);
        if (line.size() > 1 && line.front() != '-') {
            all_bbcCodes_ += line;
        }
    }
    runCount_ = 0;
    reEncodeAhead_.discard();  // one nobody took (a drop stopped the uploads) is not waited for
    if (!all_bbcCodes_.empty()) {
        window_.setStatusText(platform_.hasClipboard() ? kCodesOnClipboard
                                                       : "Forumscode auf der Standardausgabe.");
        copyToClipboard(all_bbcCodes_);
    }
    completionSignal();
    window_.setButtonEnabled(Button::ClearList, true);
    window_.setButtonEnabled(Button::DeleteSingle, true);
    window_.setButtonEnabled(Button::Send, true);
}

std::string UploadJob::uploadEntry(std::size_t position) {
    std::string line = "- Error!\r\n";
    if (!ok_) {
        return line;
    }
    if (queue_[position].state == EntryState::Done) {
        return queue_[position].forumCode + "\r\n";
    }
    // The queue may grow at every event-processing point: address the entry by position only.
    const std::string path = queue_[position].path;
    std::string code;
    std::string jpeg;
    try {
        const ExpiryChoice expiry = window_.expiryChoice();
        jpeg = reEncodeAhead_.take(position, path);
        window_.setStatusText("Sende Nr." + std::to_string(position + 1) + " von " +
                              std::to_string(queue_.size()) + ": " + path);
        queue_[position].state = EntryState::Sending;
        window_.showEntry(position, queue_[position]);
        window_.processPendingEvents();

        if (const auto next = nextToSend(position)) {
            reEncodeAhead_.start(*next, queue_[*next].path);  // while this one is being sent
        }
        const std::string reply = uploader_(path, jpeg, expiry);
        const ForumCodeResult result = extractForumCode(reply);
        window_.setStatusText(std::string(result.statusText()));
        code = result.text;
        queue_[position].forumCode = code;
        queue_[position].state = result.failed() ? EntryState::Failed : EntryState::Done;
        window_.showEntry(position, queue_[position]);
        window_.processPendingEvents();
        line = code + "\r\n";
    } catch (const std::exception&) {
        // The reason is not shown: the entry and the status line say that it failed.
        queue_[position].state = EntryState::Failed;
        window_.showEntry(position, queue_[position]);
        window_.setStatusText("Sendefehler." + path);
    }
    appendLogEntry(path, code);
    return line;
}

void UploadJob::appendLogEntry(const std::string& path, const std::string& code) {
    // A lost entry is not written again; the label tells the user that the log is incomplete.
    if (!log_.appendToLogfile(formatLogEntry(LocalTime::now(), path, code))) {
        window_.showLogLabel(LogLabel{files_.logfilename, false});
    }
}

std::optional<std::size_t> UploadJob::nextToSend(std::size_t position) const {
    if (!ok_) {
        return std::nullopt;
    }
    const std::size_t end = std::min(runCount_, queue_.size());
    for (std::size_t next = position + 1; next < end; ++next) {
        if (queue_[next].state != EntryState::Done) {
            return next;
        }
    }
    return std::nullopt;
}

void UploadJob::updateStatusLabel() {
    const std::size_t count = queue_.size();
    if (count == 0) {
        window_.setStatusText(kWaiting);
    } else if (count == 1) {
        window_.setStatusText("Habe 1 Bild. Bitte auf Hochladen klicken.");
    } else {
        window_.setStatusText("Habe " + std::to_string(count) +
                              " Bilder. Bitte auf Hochladen klicken.");
    }
}

void UploadJob::NochmalinZwischenablagekopieren1Click() {
    copyToClipboard(all_bbcCodes_);
}

void UploadJob::copyToClipboard(const std::string& text) {
    codesWaitForWindow_ = false;
    // A clipboard held by another program is reported; the codes stay in all_bbcCodes.
    try {
        if (!platform_.setClipboardText(text)) {
            // Not copied, and nobody would know: the status says so, and the window asks for
            // the user's attention; the copy is made once the window is active again.
            codesWaitForWindow_ = true;
            window_.setStatusText(kCodesWaitForWindow);
            window_.requestAttention();
        }
    } catch (const std::exception& failure) {
        window_.showError(failure.what());
    }
}

void UploadJob::windowActivated() {
    if (codesWaitForWindow_) {
        window_.setStatusText(kCodesOnClipboard);
        copyToClipboard(all_bbcCodes_);
    }
}

void UploadJob::completionSignal() {
    if (isExistingFile(files_.soundName)) {
        platform_.playSoundAsync(files_.soundName);
    } else {
        platform_.beep();
    }
}

std::optional<UploadJob::Accepted> UploadJob::checkImage(const std::string& filename) {
    if (!hasJpegExtension(filename)) {
        window_.showNotice("Die Datei \"" + filename +
                           "\" endet nicht auf JPEG oder JPG. So wird das nix.");
        return std::nullopt;
    }
    PixelSize size;
    try {
        size = window_.loadPreview(filename);
    } catch (const std::exception&) {
        window_.showNotice("\"" + filename + "\"scheint kein JPEG-Bild zu sein. Schade.");
        return std::nullopt;
    }
    if (size.width < 1 || size.height < 1) {
        window_.showNotice("Das scheint kein JPEG-Bild zu sein. So wird das nix.");
        return std::nullopt;
    }
    const PixelSize client = window_.clientSize();
    window_.setPreviewStretch(size.width > client.width - 10 || size.height > client.height - 83);
    scale_ = fitScale(size.width, size.height);
    setButton(Button::Send, true);
    ok_ = true;
    return Accepted{size.width, size.height, scale_.fit()};
}

void UploadJob::AddToFileList(const std::string& filename) {
    if (const auto accepted = checkImage(filename)) {
        queue_.push_back(UploadEntry{filename, sizeText(getFileSize(filename)),
                                     pixelText(accepted->width, accepted->height),
                                     scaleText(accepted->fitScale), EntryState::Queued, ""});
        window_.showEntry(queue_.size() - 1, queue_.back());
        setButton(Button::ClearList, true);
        setButton(Button::DeleteSingle, true);
        window_.selectRow(queue_.size() - 1);
    }
    updateStatusLabel();
}

void UploadJob::showPreview(const std::string& filename) {
    if (!hasJpegExtension(filename)) {
        return;
    }
    try {
        window_.loadPreview(filename);
    } catch (const std::exception&) {
        // A file gone since it was queued: the preview keeps what it shows.
    }
}

void UploadJob::handleDroppedFiles(const std::vector<std::string>& paths) {
    ok_ = false;
    setButton(Button::Send, false);
    for (const std::string& path : paths) {
        AddToFileList(path);
    }
    setButton(Button::ClearList, !queue_.empty());
}

void UploadJob::Dateiladen1Click(const std::vector<std::string>& chosenFiles) {
    for (const std::string& path : chosenFiles) {
        AddToFileList(path);
    }
}

void UploadJob::ListView1Click() {
    const auto selected = window_.selectedRow();
    if (selected && *selected < queue_.size()) {
        showPreview(queue_[*selected].path);
        setButton(Button::DeleteSingle, true);
    } else {
        window_.clearPreview();
        setButton(Button::DeleteSingle, false);
    }
}

void UploadJob::ButtonDeleteSingleClick() {
    if (running_) {
        return;
    }
    const auto selected = window_.selectedRow();
    if (selected && *selected < queue_.size()) {
        const bool wasLast = *selected + 1 == queue_.size();
        queue_.erase(queue_.begin() + static_cast<std::ptrdiff_t>(*selected));
        window_.removeRow(*selected);
        setButton(Button::ClearList, !queue_.empty());
        const std::optional<std::size_t> next =
            (wasLast && !queue_.empty()) ? std::optional(queue_.size() - 1) : std::nullopt;
        window_.selectRow(next);
        if (next) {
            showPreview(queue_[*next].path);
        } else {
            window_.clearPreview();
        }
    }
    updateStatusLabel();
}

void UploadJob::ButtonClearListClick() {
    if (running_) {
        return;
    }
    queue_.clear();
    window_.removeAllRows();
    setButton(Button::DeleteSingle, false);
    setButton(Button::ClearList, false);
    window_.clearPreview();
    updateStatusLabel();
}

void UploadJob::Image1Click() {
    if (!platform_.clipboardHasBitmap()) {
        return;
    }
    std::string name;
    try {
        const RgbRaster picture = platform_.readClipboardBitmap();
        window_.setPreviewPicture(picture);
        const std::string jpeg = encodeJpeg(picture, false);
        name = uniqueFileName(files_.tmpPicture, &isExistingFile);
        claimPicture(name);
        writeWholeFile(name, jpeg, OutputFile::Mode::Replace);
    } catch (const std::exception& failure) {
        window_.showError(failure.what());
        return;
    }
    AddToFileList(name);
}

void UploadJob::claimPicture(const std::string& picture) {
    if (!pictureClaim_) {
        return;
    }
    try {
        pictureClaim_->appendLine(fileNamePart(picture));  // before the picture exists
    } catch (const FileError&) {
        // The picture is made all the same, unprotected from another window's clean-up.
    }
}

void UploadJob::LabelLogfileClick() {
    platform_.openWithDefaultHandler(files_.logfilename);
}

void UploadJob::setButton(Button button, bool enabled) {
    if (!running_) {
        window_.setButtonEnabled(button, enabled);
    }
}

}  // namespace bildheber
