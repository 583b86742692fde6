// The room kept for a full disk is whole or not there: a reserve that has its name holds all its
// bytes on the disk, and one cut short, with holes or never synced is made again.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

#include "LoopbackServer/TemporaryDirectory.h"
#include "Platform/Foundation/FileDescriptor.h"
#include "TestSupport/FileModes.h"
#include "TestSupport/ScriptedFileSystemCalls.h"
#include "VeltraOffline/Sources/Database/VKDSpaceReserve.h"

namespace {

namespace fs = std::filesystem;

class VKDSpaceReserveTest : public ::testing::Test {
  protected:
    TemporaryDirectory folder{"space-reserve"};
    VKDSpaceReserve reserve{folder.path()};

    // The bytes the disk holds for the reserve (holes hold none).
    std::uint64_t allocatedBytes() const {
        struct stat info {};
        return ::stat(reserve.path().c_str(), &info) == 0
                   ? static_cast<std::uint64_t>(info.st_blocks) * 512
                   : 0;
    }
};

// A reserve that is not whole counts as none: the next keep makes it again, whole.
TEST_F(VKDSpaceReserveTest, AReserveThatIsNotWholeIsMadeAgain) {
    constexpr auto size = static_cast<off_t>(VKDSpaceReserve::reserveBytes);
    struct Case {
        const char* name;
        // Leaves the reserve's file as it was found.
        void (*make)(int fd);
    } cases[] = {
        // A write cut by a crash: what reached the disk.
        {"cut short", [](int fd) { ASSERT_EQ(::ftruncate(fd, size / 2), 0); }},
        // Its size given before its bytes, as a file system that allocates late may leave it.
        {"of its size, but with holes", [](int fd) { ASSERT_EQ(::ftruncate(fd, size), 0); }},
        {"longer", [](int fd) { ASSERT_EQ(::ftruncate(fd, size + 4096), 0); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        {
            const FileDescriptor fd(
                ::open(reserve.path().c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600));
            ASSERT_TRUE(fd);
            c.make(fd.get());
        }
        ASSERT_TRUE(reserve.keep());
        EXPECT_EQ(fs::file_size(reserve.path()), VKDSpaceReserve::reserveBytes);
        EXPECT_GE(allocatedBytes(), VKDSpaceReserve::reserveBytes);
        EXPECT_EQ(entryNamesIn(folder.path()), std::vector<std::string>{VKDSpaceReserve::fileName});
    }
}

// The reserve has its name only once its bytes are synced, and its folder is synced after: a
// power cut leaves it whole or leaves none.
TEST_F(VKDSpaceReserveTest, TheReserveIsNamedOnlyOnceItsBytesAreOnTheDisk) {
    std::vector<std::string> steps;
    {
        const ScriptedFileSystemCalls watching([&](auto& calls) {
            calls.onFdatasync = [&](int fd) {
                steps.push_back(std::string("bytes synced, named: ") +
                                (fs::exists(reserve.path()) ? "yes" : "no"));
                return ::fdatasync(fd);
            };
            calls.onRename = [&](const char* from, const char* to) {
                steps.push_back("renamed to " + fs::path(to).filename().string());
                return ::rename(from, to);
            };
            calls.onFsync = [&](int fd) {
                steps.push_back("folder synced");
                return ::fsync(fd);
            };
        });
        ASSERT_TRUE(reserve.keep());
    }
    EXPECT_EQ(steps, (std::vector<std::string>{
                         "bytes synced, named: no",
                         std::string("renamed to ") + VKDSpaceReserve::fileName, "folder synced"}));
    // Whole, it is kept as it is.
    steps.clear();
    ASSERT_TRUE(reserve.keep());
    EXPECT_EQ(steps, std::vector<std::string>{});
}

// A step the disk refuses leaves no reserve and no temporary file.
TEST_F(VKDSpaceReserveTest, ARefusedStepLeavesNoReserve) {
    struct Case {
        const char* name;
        std::function<void(ScriptedFileSystemCalls::Calls&)> script;
    } cases[] = {
        {"a write", [](auto& c) { c.onWrite = writesFailingWith(ENOSPC); }},
        {"the sync", [](auto& c) { c.onFdatasync = failingWith(EIO); }},
        {"the rename",
         [](auto& c) {
             c.onRename = [](const char*, const char*) {
                 errno = EIO;
                 return -1;
             };
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove(reserve.path());
        {
            const ScriptedFileSystemCalls refusing(c.script);
            EXPECT_FALSE(reserve.keep());
        }
        EXPECT_EQ(entryNamesIn(folder.path()), std::vector<std::string>{});
    }
}

// The reserve is made only on a disk with room for it and for the run that follows, 5 MiB: one
// block less is refused, and nothing is written.
TEST_F(VKDSpaceReserveTest, TheReserveIsMadeWithFiveMebibytesFreeAndNotWithABlockLess) {
    constexpr std::uint64_t roomToStart = 5 * 1024 * 1024;
    struct Case {
        const char* name;
        std::uint64_t freeBytes;
        bool kept;
    } cases[] = {
        {"a block less", roomToStart - 4096, false},
        {"exactly", roomToStart, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove(reserve.path());
        {
            const ScriptedFileSystemCalls disk(
                [&](auto& calls) { calls.onStatvfs = freeBytesOf(c.freeBytes); });
            EXPECT_EQ(reserve.freeBytes(), c.freeBytes);
            EXPECT_EQ(reserve.keep(), c.kept);
        }
        EXPECT_EQ(reserve.isWhole(), c.kept);
        EXPECT_EQ(entryNamesIn(folder.path()),
                  c.kept ? std::vector<std::string>{VKDSpaceReserve::fileName}
                         : std::vector<std::string>{});
    }
}

}  // namespace
