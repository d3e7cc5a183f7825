// One window per user and desktop session: real starts of the program (under an X server when
// the test runs on one, else on the offscreen platform) against a running window, which is either
// this test's own or another real start.

#include <signal.h>

#include <gtest/gtest.h>

#include <QApplication>
#include <QPushButton>
#include <QTest>
#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "WindowFixture.h"
#include "platform/HeldFile.h"
#include "platform/SystemFiles.h"
#include "support/ChildProcess.h"
#include "support/TempDir.h"
#include "support/TestPictures.h"
#include "ui/qt/LocalHandOver.h"
#include "ui/qt/TForm1.h"

namespace bildheber::test {
namespace {

namespace fs = std::filesystem;
using std::chrono::milliseconds;
using std::chrono::seconds;

std::string environmentValue(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr ? value : "";
}

// The program copied into a folder of its own, which keeps its claims and pictures; every start
// shares the test's runtime folder and display, as the starts of one desktop session do.
class SingleWindowTest : public ::testing::Test {
  protected:
    SingleWindowTest() {
        fs::create_directories(program.parent_path());
        fs::create_directories(elsewhere);
        fs::create_directories(runtime);
        fs::permissions(runtime, fs::perms::owner_all);
        fs::copy_file(BILDHEBER_GUI_BINARY, program);
    }

    // A start of the program in the folder `elsewhere`, with `arguments`.
    std::unique_ptr<ChildProcess> start(const std::vector<std::string>& arguments,
                                        const fs::path& runtimeFolder) const {
        ChildProcess::Options options;
        options.arguments = arguments;
        options.environment = {{"XDG_RUNTIME_DIR", runtimeFolder.string()},
                               {"WAYLAND_DISPLAY", std::nullopt},
                               {"XDG_ACTIVATION_TOKEN", std::nullopt},
                               {"DESKTOP_STARTUP_ID", std::nullopt},
                               {"QT_QPA_PLATFORM", display.empty() ? "offscreen" : "xcb"}};
        options.folder = elsewhere;
        options.err = folder.path() / "stderr";
        return std::make_unique<ChildProcess>(program, options);
    }
    std::unique_ptr<ChildProcess> start(const std::vector<std::string>& arguments) const {
        return start(arguments, runtime);
    }

    // The windows that run now: each holds its claim on its temporary pictures.
    int runningWindows() const {
        int held = 0;
        for (const auto& entry : fs::directory_iterator(program.parent_path())) {
            const std::string name = entry.path().filename().string();
            held += name.starts_with("bildheber_window") && isHeldFile(entry.path().string());
        }
        return held;
    }

    // Waits (at most 20 s, for slow sanitizer builds) until `count` windows run.
    bool waitForWindows(int count, const std::function<void()>& meanwhile = {}) const {
        const auto giveUp = std::chrono::steady_clock::now() + seconds(20);
        while (runningWindows() != count) {
            if (std::chrono::steady_clock::now() > giveUp) {
                return false;
            }
            if (meanwhile) {
                meanwhile();
            }
            std::this_thread::sleep_for(milliseconds(10));
        }
        return true;
    }

    std::string picture(const fs::path& where) const { return writeJpegFile(where, 16, 12); }

    std::string socketPath() const {
        XdgEnvironment environment;
        environment.runtimeDir = runtime.string();
        return localHandOverPath(environment, "bildheber", "", display);
    }

    TempDir folder;
    fs::path program = folder.path() / "bin" / "bildheber";
    fs::path elsewhere = folder.path() / "elsewhere";
    fs::path runtime = folder.path() / "run";
    std::string display = environmentValue("DISPLAY");
};

long long millisecondsSince(std::chrono::steady_clock::time_point begin) {
    return std::chrono::duration_cast<milliseconds>(std::chrono::steady_clock::now() - begin)
        .count();
}

// The running window is this test's own, serving the channel as the program does.
class HandOverToThisWindowTest : public SingleWindowTest {
  protected:
    explicit HandOverToThisWindowTest(Uploader uploader = failingUploader())
        : exchange(std::move(uploader)), form(desktop, exchange) {
        channel.serve([this](const HandOver& handOver) { return form.takeHandOver(handOver); });
    }

    static Uploader failingUploader() {
        return [](std::string_view, std::string_view, ExpiryChoice) -> std::string {
            throw std::runtime_error("no image host in this test");
        };
    }
    static void keepEventLoopGoing() { QApplication::processEvents(); }

    std::vector<std::string> queuedPaths() {
        std::vector<std::string> paths;
        for (const UploadEntry& entry : form.job().queue()) {
            paths.push_back(entry.path);
        }
        return paths;
    }

    RecordingDesktop desktop{program.string()};
    MessageBoxCloser boxes;
    LocalHandOver channel{socketPath()};
    WorkerThreadExchange exchange;
    TForm1 form;
};

TEST_F(HandOverToThisWindowTest, ASecondStartHandsItsFilesOverAndEnds) {
    const std::string own = picture(folder.path() / "own.jpg");
    form.FormCreate({own});
    QGuiApplication::clipboard()->setImage(QImage(4, 4, QImage::Format_RGB32));
    QTest::mouseClick(form.findChild<QWidget*>("Image1"), Qt::LeftButton);
    const std::string captured = (program.parent_path() / "bildheber_tmp.jpg").string();
    ASSERT_EQ(queuedPaths(), (std::vector<std::string>{own, captured}));
    picture(elsewhere / "x.jpg");
    picture(elsewhere / "y.jpg");

    const auto begin = std::chrono::steady_clock::now();
    const auto second = start({"x.jpg", "y.jpg"});
    const std::optional<int> exitCode = second->waitFor(seconds(20), keepEventLoopGoing);
    RecordProperty("second_start_ms", std::to_string(millisecondsSince(begin)));

    EXPECT_EQ(exitCode, 0);
    QApplication::processEvents();  // the files wait for the event loop
    EXPECT_EQ(queuedPaths(),
              (std::vector<std::string>{own, captured, (elsewhere / "x.jpg").string(),
                                        (elsewhere / "y.jpg").string()}));
    EXPECT_TRUE(fs::exists(captured));
    EXPECT_EQ(runningWindows(), 1);
}

TEST_F(HandOverToThisWindowTest, ASecondWindowLeavesTheCapturedPictureAlone) {
    form.FormCreate({});
    QGuiApplication::clipboard()->setImage(QImage(4, 4, QImage::Format_RGB32));
    QTest::mouseClick(form.findChild<QWidget*>("Image1"), Qt::LeftButton);
    const fs::path captured = program.parent_path() / "bildheber_tmp.jpg";
    ASSERT_TRUE(fs::exists(captured));

    // Another session's start does not find this window and opens its own.
    const fs::path otherSession = folder.path() / "other-run";
    fs::create_directories(otherSession);
    const auto second = start({}, otherSession);
    ASSERT_TRUE(waitForWindows(2, keepEventLoopGoing));

    EXPECT_TRUE(fs::exists(captured));
}

TEST_F(HandOverToThisWindowTest, ClosingWindowTakesNothing) {
    form.FormCreate({});
    form.close();
    picture(elsewhere / "x.jpg");

    const auto second = start({"x.jpg"});
    // This window gave up its claim when it closed; the start opened a window of its own.
    ASSERT_TRUE(waitForWindows(1, keepEventLoopGoing));

    EXPECT_TRUE(form.job().queue().empty());
    EXPECT_EQ(second->waitFor(milliseconds(0)), std::nullopt);
}

// While a picture is being sent the window answers the start at once, but queues its files only
// at the run's next event point, as it does with a drop.
class HandOverDuringAnExchangeTest : public HandOverToThisWindowTest {
  protected:
    HandOverDuringAnExchangeTest()
        : HandOverToThisWindowTest([this](std::string_view, std::string_view, ExpiryChoice) {
              secondEndedDuringTheExchange = second->waitFor(seconds(20)) == 0;
              queuedDuringTheExchange = queuedCount.load();
              return std::string("<input id=\"codebbs\" value=\"[URL=a][IMG]b[/IMG][/URL]\">");
          }) {}

    std::unique_ptr<ChildProcess> second;
    std::atomic<std::size_t> queuedCount = 0;
    bool secondEndedDuringTheExchange = false;
    std::size_t queuedDuringTheExchange = 0;
};

TEST_F(HandOverDuringAnExchangeTest, FilesWaitForTheNextEventPoint) {
    form.FormCreate({picture(folder.path() / "a.jpg")});
    form.show();
    picture(elsewhere / "x.jpg");
    second = start({"x.jpg"});
    queuedCount = form.job().queue().size();

    QTest::mouseClick(form.findChild<QPushButton*>("Buttonsend"), Qt::LeftButton);
    QApplication::processEvents();  // the event loop after the run

    EXPECT_TRUE(secondEndedDuringTheExchange);
    EXPECT_EQ(queuedDuringTheExchange, 1u);
    ASSERT_EQ(form.job().queue().size(), 2u);
    EXPECT_EQ(form.job().queue()[0].state, EntryState::Done);
    EXPECT_EQ(form.job().queue()[1].path, (elsewhere / "x.jpg").string());
    EXPECT_EQ(form.job().queue()[1].state, EntryState::Queued);
}

TEST_F(SingleWindowTest, AFrozenWindowLeavesANewStartItsOwnWindow) {
    const auto first = start({});
    ASSERT_TRUE(waitForWindows(1));
    ASSERT_TRUE(fs::exists(socketPath()));
    first->signal(SIGSTOP);

    const auto begin = std::chrono::steady_clock::now();
    const auto second = start({picture(elsewhere / "x.jpg")});
    ASSERT_TRUE(waitForWindows(2));
    RecordProperty("own_window_after_frozen_ms", std::to_string(millisecondsSince(begin)));

    EXPECT_EQ(second->waitFor(milliseconds(0)), std::nullopt);
    first->signal(SIGCONT);
}

TEST_F(SingleWindowTest, TheChannelOfAKilledWindowIsTakenOver) {
    const auto first = start({});
    ASSERT_TRUE(waitForWindows(1));
    first->signal(SIGKILL);
    ASSERT_EQ(first->waitFor(seconds(20)), -1);
    ASSERT_TRUE(fs::exists(socketPath()));  // left behind

    const auto second = start({});
    ASSERT_TRUE(waitForWindows(1)) << "the start opens its own window";
    const auto third = start({picture(elsewhere / "x.jpg")});

    EXPECT_EQ(third->waitFor(seconds(20)), 0) << "the second window serves the channel";
    EXPECT_EQ(runningWindows(), 1);
}

TEST_F(SingleWindowTest, StartsAtTheSameMomentShareOneWindow) {
    std::vector<std::unique_ptr<ChildProcess>> starts;
    for (const char* name : {"a.jpg", "b.jpg", "c.jpg"}) {
        starts.push_back(start({picture(elsewhere / name)}));
    }
    ASSERT_TRUE(waitForWindows(1));

    // Two hand over and end; the window stays.
    const auto giveUp = std::chrono::steady_clock::now() + seconds(20);
    int handedOver = 0;
    while (handedOver < 2 && std::chrono::steady_clock::now() < giveUp) {
        handedOver = 0;
        for (const auto& each : starts) {
            handedOver += each->waitFor(milliseconds(0)) == 0;
        }
        std::this_thread::sleep_for(milliseconds(10));
    }
    EXPECT_EQ(handedOver, 2);
    EXPECT_EQ(runningWindows(), 1);
}

}  // namespace
}  // namespace bildheber::test
