#include "job/LogLabel.h"

#include <gtest/gtest.h>

namespace bildheber {
namespace {

TEST(LogLabelText, NamesTheLogFileOrThatItFailed) {
    struct Case {
        LogLabel label;
        const char* shown;
    } cases[] = {
        {{"/opt/werkzeuge/Bildheber_log.txt", true}, "Logfile: /opt/werkzeuge/Bildheber_log.txt"},
        {{"/opt/werkzeuge/Bildheber_log.txt", false}, "Logfile: I/O-Fehler"},
        {{"", false}, "Logfile: I/O-Fehler"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(logLabelText(c.label), c.shown) << c.label.logfilename;
    }
}

}  // namespace
}  // namespace bildheber
