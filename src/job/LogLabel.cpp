#include "job/LogLabel.h"

namespace bildheber {

std::string logLabelText(const LogLabel& label) {
    return label.logWorks ? "Logfile: " + label.logfilename : "Logfile: I/O-Fehler";
}

}  // namespace bildheber
