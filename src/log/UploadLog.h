#pragma once

#include <string>
#include <string_view>

#include "log/LogTimestamp.h"

namespace bildheber {

// time stamp + ": Upload File " + path + CR LF + code + CR LF.
std::string formatLogEntry(const LocalTime& time, std::string_view path, std::string_view code);

// The upload log (beside the program or in the user's state folder): a header written once,
// then one entry per upload attempt.
class UploadLog {
  public:
    explicit UploadLog(std::string filename);

    const std::string& filename() const { return filename_; }

    // Creates the file with its five header lines when it does not exist; an existing file is not
    // touched. Throws std::runtime_error (with the path and the system's reason) when the file
    // cannot be created or written.
    void initLogfile() const;

    // Appends `lines` and CR LF; false when the file could not be written, and the text is lost.
    // Never throws: a run goes on without its log.
    [[nodiscard]] bool appendToLogfile(std::string_view lines) const;

  private:
    std::string filename_;
};

}  // namespace bildheber
