// Where the window opens on a screen smaller than the form.

#include "ui/form/ScreenFit.h"

#include <gtest/gtest.h>

#include <vector>

namespace bildheber {
namespace {

TEST(ScreenFitTest, AWindowTooLargeForTheScreenTakesWhatItHasAndStaysOnIt) {
    struct Case {
        const char* what;
        Bounds window;
        Bounds screen;
        Bounds fitted;
    };
    const std::vector<Case> cases = {
        {"fits: kept", {100, 50, 818, 910}, {0, 0, 1920, 1080}, {100, 50, 818, 910}},
        {"1280 x 800 below a 32 px panel",
         {200, 100, 818, 910},
         {0, 32, 1280, 768},
         {200, 32, 818, 768}},
        {"1280 x 720 at 150 %", {0, 0, 818, 910}, {0, 0, 1280, 720}, {0, 0, 818, 720}},
        {"placed partly off the right and bottom",
         {900, 500, 818, 600},
         {0, 0, 1280, 1024},
         {462, 424, 818, 600}},
        {"a second screen left of the first",
         {-100, 0, 818, 910},
         {-1024, 0, 1024, 768},
         {-818, 0, 818, 768}},
        {"narrower than the form", {0, 0, 818, 910}, {0, 0, 640, 480}, {0, 0, 640, 480}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(fittedWindowBounds(c.window, c.screen), c.fitted) << c.what;
    }
}

}  // namespace
}  // namespace bildheber
