#include "platform/HeldFile.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>

#ifndef _WIN32
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include "platform/SystemFiles.h"
#include "support/TempDir.h"

namespace bildheber {
namespace {

TEST(HeldFileTest, IsHeldWhileItLivesAndGoneAfterwards) {
    test::TempDir folder;
    const std::string path = (folder.path() / "claim.lock").string();
    EXPECT_FALSE(isHeldFile(path));  // no such file
    {
        HeldFile held(path);
        held.appendLine("a.jpg");
        held.appendLine("b \xC3\xA4.jpg");
        EXPECT_TRUE(isHeldFile(path));
        EXPECT_THROW(HeldFile second(path), FileError);  // one holder at a time
        EXPECT_EQ(heldFileLines(path), (std::vector<std::string>{"a.jpg", "b \xC3\xA4.jpg"}));
    }
    EXPECT_FALSE(isHeldFile(path));
    EXPECT_FALSE(std::filesystem::exists(path));
    EXPECT_TRUE(heldFileLines(path).empty());  // gone: it names nothing
}

// What a program that ended without releasing its file leaves is an ordinary file: not held,
// readable, and a new holder takes it over empty.
TEST(HeldFileTest, AFileLeftBehindIsNotHeldAndCanBeTakenOver) {
    test::TempDir folder;
    const std::string path = (folder.path() / "claim.lock").string();
    std::ofstream(path, std::ios::binary) << "old.jpg\n";
    EXPECT_FALSE(isHeldFile(path));
    EXPECT_EQ(heldFileLines(path), (std::vector<std::string>{"old.jpg"}));
    HeldFile taken(path);
    EXPECT_TRUE(heldFileLines(path).empty());
    EXPECT_TRUE(isHeldFile(path));
}

#ifndef _WIN32
// Another program holds it; when that program is killed, the file stays but is held no more.
TEST(HeldFileTest, AKilledHoldersFileIsLeftBehindUnheld) {
    test::TempDir folder;
    const std::string path = (folder.path() / "claim.lock").string();
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    const pid_t holder = fork();
    if (holder == 0) {
        HeldFile held(path);
        held.appendLine("a.jpg");
        (void)!write(ready[1], "!", 1);
        pause();
        _exit(0);
    }
    char signal = 0;
    ASSERT_EQ(read(ready[0], &signal, 1), 1);
    EXPECT_TRUE(isHeldFile(path));
    EXPECT_EQ(heldFileLines(path), (std::vector<std::string>{"a.jpg"}));
    kill(holder, SIGKILL);
    waitpid(holder, nullptr, 0);
    close(ready[0]);
    close(ready[1]);
    EXPECT_TRUE(std::filesystem::exists(path));
    EXPECT_FALSE(isHeldFile(path));
}
#endif

}  // namespace
}  // namespace bildheber
