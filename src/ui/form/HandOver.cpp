#include "ui/form/HandOver.h"

#include <algorithm>
#include <charconv>

namespace bildheber {

namespace {

constexpr std::string_view kHeader = "bildheber hand-over 1 ";
constexpr std::size_t kMaxDigits = 8;  // 99 999 999 exceeds kMaxHandOverBytes

// Reads bytes from the front of a hand-over; `complete` is false when they end too early.
class FieldReader {
  public:
    explicit FieldReader(std::string_view bytes) : rest_(bytes) {}

    bool complete() const { return complete_; }
    bool atEnd() const { return rest_.empty(); }

    // A decimal number ended by `end`.
    std::size_t number(char end) {
        const std::size_t stop = rest_.find(end);
        const std::string_view digits = rest_.substr(0, std::min(stop, kMaxDigits + 1));
        for (const char c : digits) {
            if (c < '0' || c > '9') {
                throw HandOverError("The hand-over holds no number where one belongs.");
            }
        }
        // One spelling per number: none empty, none with a leading zero, none too long.
        const bool complete = stop != std::string_view::npos;
        if (digits.size() > kMaxDigits || (complete && digits.empty()) ||
            (digits.size() > 1 && digits.front() == '0')) {
            throw HandOverError("The hand-over holds a number out of range.");
        }
        if (!complete) {
            complete_ = false;
            return 0;
        }
        std::size_t value = 0;
        std::from_chars(digits.data(), digits.data() + digits.size(), value);
        rest_.remove_prefix(stop + 1);
        return value;
    }

    // A field "<length>:<bytes>,".
    std::string field() {
        const std::size_t length = number(':');
        if (!complete_) {
            return {};
        }
        if (length > kMaxHandOverBytes) {
            throw HandOverError("The hand-over holds a name too long.");
        }
        if (rest_.size() < length + 1) {
            complete_ = false;
            return {};
        }
        std::string value(rest_.substr(0, length));
        if (rest_[length] != ',') {
            throw HandOverError("The hand-over holds a damaged name.");
        }
        if (value.find('\0') != std::string::npos) {
            throw HandOverError("The hand-over holds a name with a NUL byte.");
        }
        rest_.remove_prefix(length + 1);
        return value;
    }

    // The fixed text `expected`.
    void text(std::string_view expected) {
        const std::string_view present = rest_.substr(0, expected.size());
        if (present != expected.substr(0, present.size())) {
            throw HandOverError("This is not a hand-over of Bildheber.");
        }
        if (present.size() < expected.size()) {
            complete_ = false;
            return;
        }
        rest_.remove_prefix(expected.size());
    }

  private:
    std::string_view rest_;
    bool complete_ = true;
};

void appendField(std::string& bytes, std::string_view value) {
    bytes += std::to_string(value.size());
    bytes += ':';
    bytes += value;
    bytes += ',';
}

}  // namespace

std::string encodeHandOver(const HandOver& handOver) {
    std::string bytes(kHeader);
    bytes += std::to_string(handOver.paths.size());
    bytes += '\n';
    appendField(bytes, handOver.activationToken);
    for (const std::string& path : handOver.paths) {
        appendField(bytes, path);
    }
    return bytes;
}

std::optional<HandOver> decodeHandOver(std::string_view bytes) {
    if (bytes.size() > kMaxHandOverBytes) {
        throw HandOverError("The hand-over is too large.");
    }
    FieldReader reader(bytes);
    reader.text(kHeader);
    const std::size_t count = reader.complete() ? reader.number('\n') : 0;
    HandOver handOver;
    if (reader.complete()) {
        handOver.activationToken = reader.field();
    }
    // Every path takes at least the three bytes "0:,"; a count beyond that can never complete.
    if (count > kMaxHandOverBytes / 3) {
        throw HandOverError("The hand-over names too many files.");
    }
    for (std::size_t i = 0; i < count && reader.complete(); ++i) {
        std::string path = reader.field();
        if (reader.complete()) {
            handOver.paths.push_back(std::move(path));
        }
    }
    if (!reader.complete()) {
        return std::nullopt;
    }
    if (!reader.atEnd()) {
        throw HandOverError("The hand-over goes on after its last name.");
    }
    return handOver;
}

}  // namespace bildheber
