#pragma once

#include <string>

namespace bildheber {

// What the window's log label tells the user: the log file, or that the log cannot be written.
struct LogLabel {
    std::string logfilename;
    bool logWorks = true;  // false once the log could not be created or an entry was lost
};

// "Logfile: " and the file's name while the log works, else the German for an I/O error.
std::string logLabelText(const LogLabel& label);

}  // namespace bildheber
