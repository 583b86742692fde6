// The application's home is its owner's alone: every folder it makes, the folders above them,
// and, once the program made the process private, every file and folder anything makes in it.

#include <gtest/gtest.h>

#include <fstream>

#include "Platform/Foundation/ApplicationHome.h"
#include "Platform/Foundation/PrivateFiles.h"
#include "TestSupport/FileModes.h"
#include "TestSupport/VeltraTest.h"

namespace fs = std::filesystem;

namespace {

class ApplicationHomeTest : public VeltraTest {
  protected:
    ~ApplicationHomeTest() override { ApplicationHome::setRoot(home().root()); }

    // The mask most users have: folders 0755 and files 0644 unless the code says otherwise.
    ScopedUmask usual{022};
};

TEST_F(ApplicationHomeTest, EveryFolderAndEveryFolderAboveItIsTheOwnersAlone) {
    const fs::path parent = home().root() / "qx-first-start";
    ApplicationHome::setRoot(parent / "veltra");
    for (const auto& folder :
         {ApplicationHome::documentsDirectory(), ApplicationHome::applicationSupportDirectory(),
          ApplicationHome::cachesDirectory(), ApplicationHome::preferencesDirectory(),
          ApplicationHome::temporaryDirectory()})
        EXPECT_TRUE(fs::is_directory(folder)) << folder;
    EXPECT_FALSE(ApplicationHome::check());
    std::error_code error;
    ASSERT_TRUE(createPrivateDirectories(ApplicationHome::cachesDirectory() / "a" / "b", error));
    ASSERT_TRUE(createPrivateFile(ApplicationHome::cachesDirectory() / "a" / "b" / "c", error));
    EXPECT_EQ(notPrivate(parent), std::vector<std::string>{});
    // A file that is there keeps its content.
    std::ofstream(ApplicationHome::cachesDirectory() / "kept") << "kept";
    ASSERT_TRUE(createPrivateFile(ApplicationHome::cachesDirectory() / "kept", error));
    std::ifstream in(ApplicationHome::cachesDirectory() / "kept");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "kept");
    EXPECT_FALSE(createPrivateDirectories(ApplicationHome::cachesDirectory() / "kept", error));
    EXPECT_EQ(error, std::errc::not_a_directory);
    fs::remove(ApplicationHome::cachesDirectory() / "kept");  // the test's, 0644

    // A copy of anybody's file is the application's alone; a plain copy would keep 0644.
    const auto theirs = home().root() / "qx-theirs.txt";
    std::ofstream(theirs) << "theirs";
    fs::permissions(theirs, fs::perms(0644));
    const auto copy = ApplicationHome::cachesDirectory() / "a" / "copy.txt";
    ASSERT_TRUE(copyFilePrivately(theirs, copy, error));
    EXPECT_FALSE(copyFilePrivately(theirs, copy, error)) << "replaced only when asked";
    ASSERT_TRUE(copyFilePrivately(theirs, copy, error, /*replace:*/ true));
    EXPECT_EQ(notPrivate(parent), std::vector<std::string>{});
    EXPECT_EQ(fs::status(theirs).permissions(), fs::perms(0644));
}

TEST_F(ApplicationHomeTest, AHomeOpenToOthersIsClosedAndWhatTheProcessMakesThenIsPrivate) {
    const fs::path root = home().root() / "qx-shared";
    fs::create_directories(root);
    fs::permissions(root, fs::perms(0755));
    ApplicationHome::setRoot(root);
    const auto mode = ApplicationHome::makePrivate();
    ASSERT_TRUE(mode);
    EXPECT_EQ(*mode, fs::perms(0755));
    EXPECT_EQ(fs::status(root).permissions(), fs::perms(0700));
    EXPECT_FALSE(ApplicationHome::makePrivate()) << "private already";

    // What libraries make with the modes they like.
    fs::create_directories(root / "Library" / "Caches" / "qx-library" / "inner");
    std::ofstream(root / "Library" / "Caches" / "qx-library" / "inner" / "file") << "x";
    std::ofstream(root / "Documents.txt") << "x";
    EXPECT_EQ(notPrivate(root), std::vector<std::string>{});
}

}  // namespace
