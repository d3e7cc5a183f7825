#pragma once

#include <iostream>
#include <string>

#include "imaging/JpegCodec.h"
#include "job/Platform.h"
#include "job/WindowOperations.h"
#include "platform/SystemFiles.h"

namespace bildheber {

// The window operations for a terminal: status lines and notices go to standard error, the
// expiry comes from the command line, and there is nothing to draw.
class ConsoleWindow : public WindowOperations {
  public:
    explicit ConsoleWindow(ExpiryChoice expiry) : expiry_(expiry) {}

    void initListView() override {}
    void setExpiryHint(const std::string&) override {}
    void setHintHidePause(int) override {}
    void acceptDrops(bool) override {}

    void setStatusText(const std::string& text) override {
        if (text != lastStatus_) {
            std::cerr << text << '\n';
            lastStatus_ = text;
        }
    }
    // Only a log that fails is worth a line; the file's name is in the usage text.
    void showLogLabel(const LogLabel& label) override {
        if (!label.logWorks) {
            std::cerr << "Bildheber: " << logLabelText(label) << '\n';
        }
    }
    void showEntry(std::size_t, const UploadEntry&) override {}
    void removeRow(std::size_t) override {}
    void removeAllRows() override {}
    std::optional<std::size_t> selectedRow() override { return std::nullopt; }
    void selectRow(std::optional<std::size_t>) override {}
    void setButtonEnabled(Button, bool) override {}
    ExpiryChoice expiryChoice() override { return expiry_; }
    void processPendingEvents() override {}
    void showNotice(const std::string& text) override {
        std::cerr << "Bildheber: " << text << '\n';
    }
    void showError(const std::string& text) override { std::cerr << "Bildheber: " << text << '\n'; }
    void requestAttention() override {}
    // Large enough that the preview's stretching, which nobody sees here, does not matter.
    PixelSize clientSize() override { return PixelSize{802, 851}; }
    PixelSize loadPreview(const std::string& path) override {
        const JpegHeader header = readJpegHeader(readFileBytes(path));
        return PixelSize{header.seenWidth(), header.seenHeight()};
    }
    void setPreviewStretch(bool) override {}
    void setPreviewPicture(const RgbRaster&) override {}
    void clearPreview() override {}

  private:
    ExpiryChoice expiry_;
    std::string lastStatus_;
};

// No desktop: nothing is put on the clipboard (the codes go to standard output instead, and the
// last status line says so), and there is no sound and no clipboard picture.
class ConsolePlatform : public Platform {
  public:
    bool hasClipboard() override { return false; }
    bool setClipboardText(const std::string&) override { return true; }
    bool clipboardHasBitmap() override { return false; }
    RgbRaster readClipboardBitmap() override { return RgbRaster(); }
    void playSoundAsync(const std::string&) override {}
    void beep() override {}
    void openWithDefaultHandler(const std::string&) override {}
    std::string programPath() override { return programFilePath(); }
};

}  // namespace bildheber
