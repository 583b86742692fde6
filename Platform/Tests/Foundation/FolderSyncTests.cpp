// A folder's entries reach the disk, or the caller hears why not: the files written whole and
// renamed in are reported safe only once the folder holding their names is synced.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "LoopbackServer/TemporaryDirectory.h"
#include "Platform/Foundation/AtomicFile.h"
#include "Platform/Foundation/FolderSync.h"
#include "TestSupport/FileModes.h"

namespace {

namespace fs = std::filesystem;

std::string contentOf(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Device and inode together identify a file, so a descriptor and a path can be compared without
// knowing how the descriptor was opened. If either lookup fails, the answer is false.
bool sameFile(int fd, const fs::path& path) {
    struct stat opened {
    }, named{};
    return ::fstat(fd, &opened) == 0 && ::stat(path.c_str(), &named) == 0 &&
           opened.st_dev == named.st_dev && opened.st_ino == named.st_ino;
}

class FolderSyncTest : public ::testing::Test {
  protected:
    // The replaced call outlives a test body and may hold references to its locals. The destructor
    // puts the real one back even when an ASSERT left the body early.
    ~FolderSyncTest() override { setFolderSyncCallForTesting(nullptr); }

    TemporaryDirectory folder{"folder-sync"};
    fs::path file = folder.path() / "qx-settings.json";
};

TEST_F(FolderSyncTest, SyncsTheFolderOrSaysWhyNot) {
    EXPECT_EQ(syncFolderToDisk(folder.path()), 0);
    EXPECT_EQ(syncFolderToDisk(folder.path() / "missing"), ENOENT);
    std::ofstream(file) << "qx";
    EXPECT_EQ(syncFolderToDisk(file), ENOTDIR);

    // Fails the way fsync does, with -1 and the reason in errno. The caller must get that errno
    // value back, not the -1.
    setFolderSyncCallForTesting([](int) {
        errno = EIO;
        return -1;
    });
    EXPECT_EQ(syncFolderToDisk(folder.path()), EIO);
}

TEST_F(FolderSyncTest, AnAtomicWriteSyncsTheFolderAfterTheRename) {
    std::vector<std::string> seenAtTheSync;
    setFolderSyncCallForTesting([&](int fd) {
        EXPECT_TRUE(sameFile(fd, folder.path()));
        // Records what the name holds at the moment of the sync. Were the folder synced before the
        // rename, the first write would record an empty text and the second "old", instead of
        // "old" and "new".
        seenAtTheSync.push_back(contentOf(file));
        return ::fsync(fd);
    });
    ASSERT_EQ(writeFileAtomically(file, "old"), 0);
    ASSERT_EQ(writeFileAtomically(file, "new"), 0);
    EXPECT_EQ(seenAtTheSync, (std::vector<std::string>{"old", "new"}));
    EXPECT_EQ(entryNamesIn(folder.path()), std::vector<std::string>{"qx-settings.json"});
}

TEST_F(FolderSyncTest, AnAtomicWriteWhoseFolderCannotBeSyncedIsReportedAsFailed) {
    // The first write runs with the real sync, so there is a whole old content before the failing
    // call is put in.
    ASSERT_EQ(writeFileAtomically(file, "old"), 0);
    setFolderSyncCallForTesting([](int) {
        errno = EIO;
        return -1;
    });
    EXPECT_EQ(writeFileAtomically(file, "new"), EIO);
    // No temporary file stays behind; the name holds one whole content or the other.
    EXPECT_EQ(entryNamesIn(folder.path()), std::vector<std::string>{"qx-settings.json"});
    const std::string content = contentOf(file);
    EXPECT_TRUE(content == "old" || content == "new") << content;
}

}  // namespace
