#include "log/UploadLog.h"

#include <gtest/gtest.h>

#include <clocale>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#ifdef _WIN32
#include <thread>
#else
#include <sys/wait.h>
#include <unistd.h>
#endif

#include "support/RegionalFormats.h"
#include "support/TempDir.h"

namespace bildheber {
namespace {

constexpr const char* kHeader =
    "Korvan Bildheber Logfile.\r\n"
    "======================\r\n"
    " \r\n"
    "Folgende Dateien wurden auf Trullers Forumsserver hochgeladen: \r\n"
    " \r\n";

std::string contentOf(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

LocalTime at(int year, int month, int day, int hour, int minute, int second, int millisecond) {
    return LocalTime{year, month, day, hour, minute, second, millisecond};
}

class UploadLogTest : public ::testing::Test {
  protected:
    test::TempDir folder;
    std::filesystem::path file = folder.path() / "Bildheber_log.txt";
    UploadLog log{file.string()};
};

TEST_F(UploadLogTest, WritesTheHeaderOnceAndAppendsEntriesAfterIt) {
    log.initLogfile();
    EXPECT_EQ(contentOf(file), kHeader);

    EXPECT_TRUE(log.appendToLogfile("stamp: Upload File /a.jpg\r\n[URL=x][IMG]y[/IMG][/URL]\r\n"));
    // a failed attempt: no code
    EXPECT_TRUE(log.appendToLogfile("stamp: Upload File /b.jpg\r\n\r\n"));
    UploadLog(file.string()).initLogfile();  // the next start
    EXPECT_EQ(contentOf(file), std::string(kHeader) +
                                   "stamp: Upload File /a.jpg\r\n[URL=x][IMG]y[/IMG][/URL]\r\n\r\n"
                                   "stamp: Upload File /b.jpg\r\n\r\n\r\n");
}

TEST_F(UploadLogTest, RecreatesADeletedFileWithoutHeader) {
    log.initLogfile();
    std::filesystem::remove(file);
    EXPECT_TRUE(log.appendToLogfile("entry\r\ncode\r\n"));
    EXPECT_EQ(contentOf(file), "entry\r\ncode\r\n\r\n");
}

// The caller tells the user (the job sets the log label to "Logfile: I/O-Fehler").
TEST_F(UploadLogTest, ReportsAFailedAppendOnlyThroughItsResult) {
    std::filesystem::create_directory(file);  // a folder where the file should be
    bool written = true;
    EXPECT_NO_THROW(written = log.appendToLogfile("entry\r\n"));
    EXPECT_FALSE(written);
}

TEST_F(UploadLogTest, FailsToCreateTheHeaderWithPathAndReason) {
    const UploadLog nowhere((folder.path() / "missing" / "log.txt").string());
    try {
        nowhere.initLogfile();
        FAIL() << "no failure";
    } catch (const std::runtime_error& failure) {
        // The reason is the system's own text, in the user's language on Windows.
        const std::string prefix = "Datei \"" + (folder.path() / "missing" / "log.txt").string() +
                                   "\" kann nicht erstellt werden. ";
        const std::string text = failure.what();
        EXPECT_EQ(text.rfind(prefix, 0), 0u) << text;
        EXPECT_GT(text.size(), prefix.size()) << text;
#ifndef _WIN32
        EXPECT_EQ(text.substr(prefix.size()), "No such file or directory");
#endif
    }
}

TEST_F(UploadLogTest, StoresWindows1252WithSimilarCharactersForTheRest) {
    EXPECT_TRUE(log.appendToLogfile("B\xC3\xA4r \xE2\x82\xAC \xC5\x82 \xE4\xB8\xAD \xFF.jpg"));
    const std::string stored = contentOf(file);
    // ä and € exist in Windows-1252; 中 and a byte that is not UTF-8 become "?"; what ł becomes
    // depends on the transliteration tables of the user's locale, but it is one plain character.
    ASSERT_EQ(stored.size(), 17u) << stored;
    EXPECT_EQ(stored.substr(0, 6), "B\xE4r \x80 ");
    EXPECT_TRUE(stored[6] >= 0x20 && stored[6] < 0x7F) << stored;
    EXPECT_EQ(stored.substr(7), " ? ?.jpg\r\n");
}

TEST(FormatLogEntry, StampsWithTheRegionalDateAndTimeAndTheDateAloneAtMidnight) {
    const test::GermanRegionalFormats german;
    if (!german.available()) {
        GTEST_SKIP() << "the system has no German regional formats";
    }
    struct Case {
        LocalTime time;
        const char* expected;
    } cases[] = {
        {at(2019, 3, 5, 14, 7, 33, 120), "05.03.2019 14:07:33: Upload File p.jpg\r\ncode\r\n"},
        {at(2019, 3, 5, 0, 0, 0, 0), "05.03.2019: Upload File p.jpg\r\ncode\r\n"},
        {at(2019, 3, 5, 0, 0, 0, 1), "05.03.2019 00:00:00: Upload File p.jpg\r\ncode\r\n"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(formatLogEntry(c.time, "p.jpg", "code"), c.expected);
    }
}

// Runs `write` twice at once, as two programs appending to one log: in a second process (on
// Windows in a second thread, where each open of the file counts alike). True when both wrote
// everything.
bool writeTwiceAtOnce(const std::function<bool(char writer)>& write) {
#ifdef _WIN32
    bool other = false;
    std::thread second([&] { other = write('b'); });
    const bool own = write('a');
    second.join();
    return own && other;
#else
    const pid_t child = fork();
    if (child == 0) {
        _exit(write('b') ? 0 : 1);
    }
    const bool own = write('a');
    int status = 0;
    return own && child > 0 && waitpid(child, &status, 0) == child && WIFEXITED(status) &&
           WEXITSTATUS(status) == 0;
#endif
}

std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> lines;
    for (std::size_t start = 0; start < text.size();) {
        const std::size_t end = text.find("\r\n", start);
        lines.push_back(text.substr(start, end - start));
        start = end == std::string::npos ? text.size() : end + 2;
    }
    return lines;
}

// The window and bildheber-cli may append to one log at once: each entry goes out in one piece,
// so none is lost and none is torn apart by the other's.
TEST_F(UploadLogTest, TwoWritersAtOnceLoseNoEntryAndTearNone) {
    log.initLogfile();
    constexpr int kEntries = 1500;
    const auto pathOf = [](char writer, int i) {
        return std::string(300, writer) + "/" + std::to_string(i) + ".jpg";
    };
    const LocalTime time = at(2026, 12, 13, 4, 20, 0, 0);
    ASSERT_TRUE(writeTwiceAtOnce([&](char writer) {
        const UploadLog own(file.string());  // each writer opens the file on its own
        for (int i = 0; i < kEntries; ++i) {
            const std::string code = "[URL=" + std::string(1, writer) + std::to_string(i) + "]";
            if (!own.appendToLogfile(formatLogEntry(time, pathOf(writer, i), code))) {
                return false;
            }
        }
        return true;
    }));

    const std::string content = contentOf(file);
    ASSERT_EQ(content.substr(0, std::string_view(kHeader).size()), kHeader);
    const std::vector<std::string> lines =
        linesOf(content.substr(std::string_view(kHeader).size()));
    ASSERT_EQ(lines.size(), std::size_t{3} * 2 * kEntries);
    int next[2] = {0, 0};  // each writer's entries come in its own order
    for (std::size_t line = 0; line < lines.size(); line += 3) {
        const char writer = lines[line + 1].at(5);
        ASSERT_TRUE(writer == 'a' || writer == 'b') << lines[line + 1];
        const int i = next[writer - 'a']++;
        EXPECT_TRUE(lines[line].ends_with(": Upload File " + pathOf(writer, i))) << line;
        EXPECT_EQ(lines[line + 1], "[URL=" + std::string(1, writer) + std::to_string(i) + "]");
        EXPECT_EQ(lines[line + 2], "");
    }
    EXPECT_EQ(next[0], kEntries);
    EXPECT_EQ(next[1], kEntries);
}

}  // namespace
}  // namespace bildheber
