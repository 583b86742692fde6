// A file made whole before it is named, and a folder's entries on the disk before a file named
// in it is reported safe: every step of the one durable write (write, sync, rename, the folder's
// sync) is checked, in that order, and a refused step leaves the old content or none, never a
// part, and no temporary file.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "LoopbackServer/TemporaryDirectory.h"
#include "Platform/Foundation/AtomicFile.h"
#include "Platform/Foundation/DurableFile.h"
#include "Platform/Foundation/FolderSync.h"
#include "TestSupport/FileModes.h"
#include "TestSupport/ScriptedFileSystemCalls.h"

namespace {

namespace fs = std::filesystem;

std::string contentOf(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

bool sameFile(int fd, const fs::path& path) {
    struct stat opened {
    }, named{};
    return ::fstat(fd, &opened) == 0 && ::stat(path.c_str(), &named) == 0 &&
           opened.st_dev == named.st_dev && opened.st_ino == named.st_ino;
}

class DurableFileTest : public ::testing::Test {
  protected:
    TemporaryDirectory folder{"durable-file"};
    fs::path file = folder.path() / "qx-settings.json";
};

TEST_F(DurableFileTest, SyncsTheFolderOrSaysWhyNot) {
    EXPECT_EQ(syncFolderToDisk(folder.path()), 0);
    EXPECT_EQ(syncFolderToDisk(folder.path() / "missing"), ENOENT);
    std::ofstream(file) << "qx";
    EXPECT_EQ(syncFolderToDisk(file), ENOTDIR);

    const ScriptedFileSystemCalls failing([](auto& calls) { calls.onFsync = failingWith(EIO); });
    EXPECT_EQ(syncFolderToDisk(folder.path()), EIO);
}

// The steps in order: the bytes synced before the name is given, the folder synced after it.
TEST_F(DurableFileTest, TheBytesAreSyncedBeforeTheRenameAndTheFolderAfterIt) {
    std::vector<std::string> steps;
    const ScriptedFileSystemCalls watching([&](auto& calls) {
        calls.onFdatasync = [&](int fd) {
            steps.push_back("file synced, named: " +
                            std::string(fs::exists(file) ? contentOf(file) : "nothing"));
            return ::fdatasync(fd);
        };
        calls.onRename = [&](const char* from, const char* to) {
            steps.push_back("renamed");
            return ::rename(from, to);
        };
        calls.onFsync = [&](int fd) {
            EXPECT_TRUE(sameFile(fd, folder.path()));
            steps.push_back("folder synced, named: " + contentOf(file));
            return ::fsync(fd);
        };
    });
    ASSERT_EQ(writeFileAtomically(file, "old"), 0);
    ASSERT_EQ(writeFileAtomically(file, "new"), 0);
    EXPECT_EQ(steps, (std::vector<std::string>{
                         "file synced, named: nothing", "renamed", "folder synced, named: old",
                         "file synced, named: old", "renamed", "folder synced, named: new"}));
    EXPECT_EQ(entryNamesIn(folder.path()), std::vector<std::string>{"qx-settings.json"});
    EXPECT_EQ(notPrivate(folder.path()), std::vector<std::string>{});
}

// Each step the disk refuses fails the write with its errno: the name holds the old content
// (or, once only the folder's sync failed, the new one that may not survive a crash), and no
// temporary file stays behind.
TEST_F(DurableFileTest, EachRefusedStepFailsTheWriteAndLeavesNoTemporaryFile) {
    struct Case {
        const char* name;
        std::function<void(ScriptedFileSystemCalls::Calls&)> script;
        int error;
        std::vector<std::string> contents;
    } cases[] = {
        {"a write", [](auto& c) { c.onWrite = writesFailingWith(ENOSPC); }, ENOSPC, {"old"}},
        {"a write of nothing",
         [](auto& c) { c.onWrite = [](int, const void*, std::size_t) { return ssize_t{0}; }; },
         ENOSPC,
         {"old"}},
        {"the file's sync", [](auto& c) { c.onFdatasync = failingWith(EIO); }, EIO, {"old"}},
        {"the rename",
         [](auto& c) {
             c.onRename = [](const char*, const char*) {
                 errno = EROFS;
                 return -1;
             };
         },
         EROFS,
         {"old"}},
        {"the folder's sync", [](auto& c) { c.onFsync = failingWith(EIO); }, EIO, {"new"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(writeFileAtomically(file, "old"), 0);
        {
            const ScriptedFileSystemCalls refusing(c.script);
            EXPECT_EQ(writeFileAtomically(file, "new"), c.error);
        }
        EXPECT_EQ(entryNamesIn(folder.path()), std::vector<std::string>{"qx-settings.json"});
        EXPECT_EQ(std::vector<std::string>{contentOf(file)}, c.contents);
    }
}

// A disk that takes a few bytes a call: each write goes on where the last one stopped, at the
// end or at an offset.
TEST_F(DurableFileTest, AShortWriteGoesOnWhereItStopped) {
    const ScriptedFileSystemCalls short3([](auto& calls) {
        calls.onWrite = [](int fd, const void* data, std::size_t size) {
            return ::write(fd, data, std::min<std::size_t>(size, 3));
        };
        calls.onPwrite = [](int fd, const void* data, std::size_t size, off_t offset) {
            return ::pwrite(fd, data, std::min<std::size_t>(size, 3), offset);
        };
    });
    int error = 0;
    auto made = DurableFile::createUnique((folder.path() / ".qx-").string(), error);
    ASSERT_TRUE(made) << error;
    ASSERT_EQ(made->append("0123456789"), 0);
    ASSERT_EQ(made->writeAt("abcdefgh", 8, 1), 0);
    ASSERT_EQ(made->name(file, DurableFile::Naming::replace).error, 0);
    EXPECT_EQ(contentOf(file), "0abcdefgh9");

    // In place too.
    auto opened = DurableFile::openInPlace(file, O_WRONLY, error);
    ASSERT_TRUE(opened) << error;
    ASSERT_EQ(opened->writeAt("XYZWV", 5, 4), 0);
    ASSERT_EQ(opened->truncate(9), 0);
    ASSERT_EQ(opened->sync(), 0);
    ASSERT_EQ(opened->close(), 0);
    opened.reset();
    EXPECT_EQ(contentOf(file), "0abcXYZWV");
}

// A file another writer made (a download the browser finished) is synced before it takes its
// name: its writer may never have synced it.
TEST_F(DurableFileTest, AnAdoptedFileIsSyncedBeforeItsName) {
    const fs::path source = folder.path() / "browser-download";
    std::ofstream(source) << "pdf";
    std::vector<std::string> steps;
    const ScriptedFileSystemCalls watching([&](auto& calls) {
        calls.onFdatasync = [&](int fd) {
            steps.push_back(std::string("synced ") + (sameFile(fd, file) ? "named" : "unnamed"));
            return ::fdatasync(fd);
        };
        calls.onRenameNoReplace = [&](const char* from, const char* to) {
            if (fs::path(to) == file)
                steps.push_back("named");
            return FileSystemCalls().renameNoReplace(from, to);
        };
    });
    int error = 0;
    auto made = DurableFile::createUnique((folder.path() / ".qx-").string(), error);
    ASSERT_TRUE(made) << error;
    ASSERT_EQ(made->adopt(source), 0);
    ASSERT_EQ(made->name(file, DurableFile::Naming::exclusive).error, 0);
    EXPECT_EQ(steps, (std::vector<std::string>{"synced unnamed", "named"}));
    EXPECT_EQ(contentOf(file), "pdf");
    EXPECT_EQ(entryNamesIn(folder.path()), std::vector<std::string>{"qx-settings.json"});
}

// Exclusive naming never replaces a file that is there, whoever put it there meanwhile.
TEST_F(DurableFileTest, AnExclusiveNameNeverReplacesAFileThatAppearedMeanwhile) {
    int error = 0;
    auto made = DurableFile::createUnique((folder.path() / ".qx-").string(), error);
    ASSERT_TRUE(made) << error;
    ASSERT_EQ(made->append("mine"), 0);
    std::ofstream(file) << "theirs";
    const auto named = made->name(file, DurableFile::Naming::exclusive);
    EXPECT_EQ(named.error, EEXIST);
    EXPECT_EQ(named.failed, DurableFile::Step::rename);
    EXPECT_FALSE(named.named);
    made.reset();
    EXPECT_EQ(contentOf(file), "theirs");
    EXPECT_EQ(entryNamesIn(folder.path()), std::vector<std::string>{"qx-settings.json"});

    // Where no file is, the name is given.
    fs::remove(file);
    EXPECT_EQ(writeFileDurably(file, "mine", DurableFile::Naming::exclusive), 0);
    EXPECT_EQ(contentOf(file), "mine");
    EXPECT_EQ(writeFileDurably(file, "again", DurableFile::Naming::exclusive), EEXIST);
    EXPECT_EQ(contentOf(file), "mine");
    EXPECT_EQ(entryNamesIn(folder.path()), std::vector<std::string>{"qx-settings.json"});
}

// A change made after the file was synced (a cut, a write at a place, more bytes) is synced
// again before the file takes its name: what was synced before it is not what is named.
TEST_F(DurableFileTest, AChangeAfterASyncIsSyncedAgainBeforeTheName) {
    struct Case {
        const char* name;
        int (*change)(DurableFile& file);
        const char* named;
    } cases[] = {
        {"a truncate", [](DurableFile& f) { return f.truncate(3); }, "abc"},
        {"a write at a place", [](DurableFile& f) { return f.writeAt("XY", 2, 1); }, "aXYdef"},
        {"an append", [](DurableFile& f) { return f.append("gh"); }, "abcdefgh"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> steps;
        const ScriptedFileSystemCalls watching([&](auto& calls) {
            calls.onFdatasync = [&](int fd) {
                steps.push_back("synced");
                return ::fdatasync(fd);
            };
            calls.onRename = [&](const char* from, const char* to) {
                steps.push_back("named");
                return ::rename(from, to);
            };
        });
        int error = 0;
        auto made = DurableFile::createUnique((folder.path() / ".qx-").string(), error);
        ASSERT_TRUE(made) << error;
        ASSERT_EQ(made->append("abcdef"), 0);
        ASSERT_EQ(made->sync(), 0);
        ASSERT_EQ(c.change(*made), 0);
        ASSERT_EQ(made->name(file, DurableFile::Naming::replace).error, 0);
        EXPECT_EQ(steps, (std::vector<std::string>{"synced", "synced", "named"}));
        EXPECT_EQ(contentOf(file), c.named);
    }
}

}  // namespace
