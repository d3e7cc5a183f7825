// The run re-encodes its next picture while the current one is being sent; what it sends, and
// where a file that changed meanwhile fails, stay as if each step re-encoded its own picture.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#ifndef _WIN32
#include <unistd.h>
#endif

#include "imaging/JpegTestFiles.h"
#include "imaging/ResizeJpg.h"
#include "job/ReEncodeAhead.h"
#include "job/UploadJob.h"
#include "platform/SystemFiles.h"
#include "support/FakePlatform.h"
#include "support/FakeWindow.h"
#include "support/TempDir.h"
#include "support/TestPictures.h"

namespace bildheber::test {
namespace {

struct Sent {
    std::string path;
    std::string jpeg;
};

std::string reEncoded(const std::string& path) {
    std::string jpeg;
    resizeJpg(path, jpeg);
    return jpeg;
}

std::string pageWithCode(std::size_t n) {
    return "<input id=\"codebbs\" value=\"[URL=https://x/" + std::to_string(n) +
           "][IMG]https://x/i.jpg[/IMG][/URL]\">";
}

// A job whose uploader records what it is given and, while the first picture is being sent,
// does what the test asks (the time in which the next picture is re-encoded ahead).
class ReEncodeAheadTest : public ::testing::Test {
  protected:
    using FileChange = std::function<void(const std::filesystem::path& file)>;

    std::string picture(const std::string& name, int width, int height) const {
        return writeJpegFile(folder.path() / name, width, height);
    }

    // Queues three pictures, does `beforeTheRun` to the second one's file, and runs them; while
    // the first is being sent, after the second one's head start was made (or not), it does
    // `whileTheFirstIsSent` to that file.
    void runChangingTheNext(const FileChange& change, const FileChange& beforeTheRun = {}) {
        for (const auto& path : {first, next, last}) {
            job.AddToFileList(path);
        }
        if (beforeTheRun) {
            beforeTheRun(next);
        }
        whileTheFirstIsSent = [&] { change(next); };
        window.calls.clear();
        job.ButtonsendClick();
    }

    bool nextAnnounced() const {
        const std::vector<std::string> lines = window.statusLines();
        return std::find(lines.begin(), lines.end(), "Sende Nr.2 von 3: " + next) != lines.end();
    }

    // The next entry was re-encoded from its file as it is now, and sent.
    void expectNextSentAsItIsNow() const {
        ASSERT_EQ(sent.size(), 3u);
        EXPECT_EQ(sent[1].jpeg, reEncoded(next)) << "the file as it is now";
        EXPECT_EQ(job.queue()[1].state, EntryState::Done);
        EXPECT_TRUE(nextAnnounced());
        EXPECT_EQ(sent.back().jpeg, reEncoded(last));
    }

    // The next entry failed at its step, as re-encoding its file there fails, and the run went on.
    void expectNextFailedAtItsStep() const {
        ASSERT_EQ(sent.size(), 2u);
        EXPECT_EQ(sent[1].path, last);
        EXPECT_EQ(job.queue()[1].state, EntryState::Failed);
        EXPECT_FALSE(nextAnnounced())
            << "a file that fails to re-encode fails before it is announced";
        const std::vector<std::string> lines = window.statusLines();
        EXPECT_NE(std::find(lines.begin(), lines.end(), "Sendefehler." + next), lines.end());
        EXPECT_EQ(sent.back().jpeg, reEncoded(last));
    }

    TempDir folder;
    FakePlatform platform{(folder.path() / "Bildheber").string()};
    FakeWindow window;
    std::vector<Sent> sent;
    std::function<void()> whileTheFirstIsSent;
    const std::string first = picture("a.jpg", 800, 600);
    const std::string next = picture("b.jpg", 640, 480);
    const std::string last = picture("c.jpg", 320, 240);
    const std::string readAhead = reEncoded(next);  // what a head start of the next entry holds
    UploadJob job{window, platform,
                  [this](std::string_view path, std::string_view jpeg, ExpiryChoice) {
                      sent.push_back(Sent{std::string(path), std::string(jpeg)});
                      if (sent.size() == 1 && whileTheFirstIsSent) {
                          whileTheFirstIsSent();
                      }
                      return pageWithCode(sent.size());
                  }};
};

TEST_F(ReEncodeAheadTest, SendsEveryPictureInOrderAsItsOwnStepWouldHaveReEncodedIt) {
    const std::string landscape = picture("a.jpg", 2048, 1536);
    const std::string portrait = picture("b.jpg", 600, 900);
    const std::string small = picture("c.jpg", 40, 30);
    for (const auto& path : {landscape, portrait, small}) {
        job.AddToFileList(path);
    }
    job.ButtonsendClick();
    job.AddToFileList(portrait);  // the finished ones are skipped: only this one is sent
    job.ButtonsendClick();

    ASSERT_EQ(sent.size(), 4u);
    const std::vector<std::string> order = {landscape, portrait, small, portrait};
    for (std::size_t i = 0; i < sent.size(); ++i) {
        EXPECT_EQ(sent[i].path, order[i]);
        EXPECT_EQ(sent[i].jpeg, reEncoded(order[i])) << "upload " << i;
    }
    EXPECT_EQ(job.queue()[3].state, EntryState::Done);
}

// The same picture with its first quantisation step one larger: the same size, other pixels.
std::string withCoarserFirstStep(std::string jpeg) {
    for (const JpegSegment& segment : jpegSegments(jpeg)) {
        if (segment.marker == 0xDB) {
            char& step = jpeg[segment.offset + 5];  // after FF DB, the length and the table's id
            step = static_cast<char>(static_cast<unsigned char>(step) + 1);
            return jpeg;
        }
    }
    throw std::runtime_error("no quantisation table");
}

// Another file put in the place of `file`, as a program saving through a new file does: the same
// size and time of last writing, other content.
void replaceBySameSizeAndTime(const std::filesystem::path& file) {
    const auto lastWrite = std::filesystem::last_write_time(file);
    const auto size = std::filesystem::file_size(file);
    std::filesystem::path replacement = file;
    replacement += ".new";
    writeBinaryFile(replacement, withCoarserFirstStep(readBinaryFile(file)));
    std::filesystem::last_write_time(replacement, lastWrite);
    std::filesystem::remove(file);
    std::filesystem::rename(replacement, file);
    EXPECT_EQ(std::filesystem::file_size(file), size);
    EXPECT_EQ(std::filesystem::last_write_time(file), lastWrite);
}

// What happens to the next entry's file while the first picture is being sent; the next entry
// then fails or succeeds at its own step, with what the file holds by then.
struct ChangeCase {
    const char* name;
    std::function<void(const std::filesystem::path& file)> change;
    bool sentAfterwards;
};

class ReEncodeAheadChangeTest : public ReEncodeAheadTest,
                                public ::testing::WithParamInterface<ChangeCase> {};

TEST_P(ReEncodeAheadChangeTest, TheNextEntrySeesItsFileAsItIsAtItsOwnStep) {
    runChangingTheNext(GetParam().change);

    if (GetParam().sentAfterwards) {
        expectNextSentAsItIsNow();
        EXPECT_NE(sent[1].jpeg, readAhead) << "not the picture read ahead";
    } else {
        expectNextFailedAtItsStep();
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ReEncodeAheadChangeTest,
    ::testing::Values(ChangeCase{"Deleted", [](const auto& file) { std::filesystem::remove(file); },
                                 false},
                      ChangeCase{"ReplacedByAnotherPicture",
                                 [](const auto& file) { writeJpegFile(file, 300, 500); }, true},
                      ChangeCase{"ReplacedBySameSizeAndTime", replaceBySameSizeAndTime, true},
                      ChangeCase{"OverwrittenWithText",
                                 [](const auto& file) {
                                     std::ofstream(file, std::ios::binary | std::ios::trunc)
                                         << "no picture";
                                 },
                                 false},
                      ChangeCase{"ReplacedByAFolder",
                                 [](const auto& file) {
                                     std::filesystem::remove(file);
                                     std::filesystem::create_directory(file);
                                 },
                                 false}),
    [](const auto& info) { return std::string(info.param.name); });

// The file keeps its version but no longer opens for reading: the step fails where it would have
// without the head start, instead of sending what was read before.
TEST_F(ReEncodeAheadTest, AFileThatNoLongerOpensForReadingFailsAtItsStep) {
#ifdef _WIN32
    std::optional<OutputFile> writer;  // another program writing it keeps readers out
    runChangingTheNext(
        [&](const auto& file) { writer.emplace(file.string(), OutputFile::Mode::Append); });
    writer.reset();
#else
    if (::geteuid() == 0) {
        GTEST_SKIP() << "root reads files without read permission";
    }
    runChangingTheNext(
        [](const auto& file) { std::filesystem::permissions(file, std::filesystem::perms::none); });
#endif
    expectNextFailedAtItsStep();
}

// The next file cannot be read while the first picture is being sent, but is back by its step:
// without a head start, the step re-encodes it itself.
TEST_F(ReEncodeAheadTest, AHeadStartThatCannotBeMadeFailsNothing) {
    const std::filesystem::path away = folder.path() / "away.jpg";
    runChangingTheNext([&](const auto& file) { std::filesystem::rename(away, file); },
                       [&](const auto& file) { std::filesystem::rename(file, away); });

    expectNextSentAsItIsNow();
}

// Closing the window at an event point of the run deletes the temporary pictures; the one read
// ahead then fails at its own step, as it would have without the head start.
TEST_F(ReEncodeAheadTest, ATemporaryPictureDeletedByACloseDuringTheRunFailsAtItsStep) {
    platform.clipboardBitmap = RgbRaster(320, 200);
    job.Image1Click();
    job.Image1Click();
    ASSERT_EQ(job.queue().size(), 2u);
    int events = 0;
    window.onEvents = [&] {
        if (++events == 3) {  // after the first entry's result: a close request
            job.FormClose();
        }
    };

    job.ButtonsendClick();

    EXPECT_EQ(sent.size(), 1u);
    EXPECT_EQ(job.queue()[0].state, EntryState::Done);
    EXPECT_EQ(job.queue()[1].state, EntryState::Failed);
    EXPECT_EQ(window.statusText,
              "Forumscode in Zwischenablage. Mit [Strg v] in Forumstext einf\xC3\xBCgen.");
}

// A worker that cannot be started costs the head start, never the entry: the step re-encodes
// its picture itself, and the next head start tries again.
TEST(ReEncodeAheadAlone, AWorkerThatCannotStartFailsNothing) {
    const TempDir folder;
    const std::string path = writeJpegFile(folder.path() / "a.jpg", 640, 480);
    int attempts = 0;
    ReEncodeAhead ahead([&](std::function<void()> work) {
        if (++attempts == 1) {
            throw std::system_error(
                std::make_error_code(std::errc::resource_unavailable_try_again));
        }
        return std::thread(std::move(work));
    });

    ahead.start(0, path);
    EXPECT_EQ(ahead.take(0, path), reEncoded(path));
    ahead.start(1, path);
    EXPECT_EQ(ahead.take(1, path), reEncoded(path));
    EXPECT_EQ(attempts, 2);
}

// Discarding a head start does not wait for its re-encoding: here the worker has not even begun
// when the picture is asked for anew (a wait would never end); it runs once let go, and the
// destructor ends it.
TEST(ReEncodeAheadAlone, DiscardingDoesNotWaitForTheWorker) {
    const TempDir folder;
    const std::string path = writeJpegFile(folder.path() / "a.jpg", 640, 480);
    std::promise<void> letGo;
    std::shared_future<void> letGone = letGo.get_future().share();
    ReEncodeAhead ahead([letGone](std::function<void()> work) {
        return std::thread([letGone, work = std::move(work)] {
            letGone.wait();
            work();
        });
    });

    const std::unique_ptr<std::promise<void>, void (*)(std::promise<void>*)> letGoAtTheEnd(
        &letGo, [](std::promise<void>* promise) { promise->set_value(); });  // before the join

    ahead.start(0, path);
    ahead.discard();
    EXPECT_EQ(ahead.take(0, path), reEncoded(path));
}

}  // namespace
}  // namespace bildheber::test
