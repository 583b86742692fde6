// One process at a time in a folder: a second process learns who holds it and changes nothing;
// the lock goes with its process, however that ends.

#include "Platform/Foundation/FolderLock.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <thread>

#include "LoopbackServer/TemporaryDirectory.h"
#include "TestSupport/TestProcess.h"

namespace fs = std::filesystem;

namespace {

// The parent sets this variable for the child and the child reads it, so both sides name the same
// folder.
constexpr const char* folderVariable = "VELTRA_FOLDER_LOCK_TEST_FOLDER";

std::string readText(const fs::path& path) {
    std::ifstream in(path);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The child takes the lock, says so in a file beside it, and waits to be killed.
TEST(FolderLockChild, DISABLED_HoldsTheLockUntilKilled) {
    // Run directly with disabled tests enabled, the body would sleep forever, so it goes on only
    // in a process started as a child.
    if (!TestProcess::isChild())
        GTEST_SKIP();
    const fs::path folder = std::getenv(folderVariable);
    const auto outcome = FolderLock::take(folder);
    ASSERT_TRUE(outcome.taken) << outcome.error.message();
    // Written only after the lock is taken, and next to the folder rather than in it: once this
    // file exists, the parent knows the lock is held.
    std::ofstream(folder.parent_path() / "child-holds") << ::getpid();
    for (;;)
        std::this_thread::sleep_for(std::chrono::seconds(1));
}

TEST(FolderLockTest, ASecondProcessLearnsWhoHoldsTheFolderUntilThatOneEnds) {
    TemporaryDirectory directory("folder-lock");
    const auto folder = directory.path() / "home";
    TestProcess child("FolderLockChild.DISABLED_HoldsTheLockUntilKilled",
                      {{folderVariable, folder.string()}});
    const auto holds = directory.path() / "child-holds";
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    // The child sleeps on after its signal, so the parent polls for the file. A child that failed
    // early costs the full 60 seconds, then the assertion below reports it.
    while (!fs::exists(holds) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_TRUE(fs::exists(holds)) << "the child did not take the lock";
    // The lock file holds the holder's process id in decimal and a newline: process 4711 leaves
    // "4711\n".
    EXPECT_EQ(readText(folder / FolderLock::fileName), std::to_string(child.pid()) + "\n");
    struct stat before {};
    ASSERT_EQ(::stat((folder / FolderLock::fileName).c_str(), &before), 0);

    const auto refused = FolderLock::take(folder);
    EXPECT_FALSE(refused.taken);
    ASSERT_TRUE(refused.holder);
    EXPECT_EQ(refused.holder->pid, child.pid());
    EXPECT_FALSE(refused.holder->command.empty());
    struct stat after {};
    ASSERT_EQ(::stat((folder / FolderLock::fileName).c_str(), &after), 0);
    EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec) << "the refused one wrote to it";
    EXPECT_EQ(after.st_size, before.st_size);

    ::kill(child.pid(), SIGKILL);
    // A child ended by a signal is reported as 128 plus the signal, here 128 + 9 = 137. The wait
    // also comes before the next take because the lock is free only once its process has ended.
    EXPECT_EQ(child.wait(), 128 + SIGKILL);
    const auto taken = FolderLock::take(folder);
    EXPECT_TRUE(taken.taken) << taken.error.message();
    EXPECT_EQ(readText(folder / FolderLock::fileName), std::to_string(::getpid()) + "\n");
    // Taken again by the same process: still its own.
    EXPECT_TRUE(FolderLock::take(folder).taken);
}

TEST(FolderLockTest, AFolderThatCannotHoldTheLockIsAnError) {
    TemporaryDirectory directory("folder-lock");
    const auto file = directory.path() / "not-a-folder";
    std::ofstream(file) << "x";
    const auto outcome = FolderLock::take(file);
    EXPECT_FALSE(outcome.taken);
    // No holder is named here: a caller can tell a folder that cannot be used, which carries an
    // error, from one that another process holds.
    EXPECT_FALSE(outcome.holder);
    EXPECT_TRUE(outcome.error);
}

}  // namespace
