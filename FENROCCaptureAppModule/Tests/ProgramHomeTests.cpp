// The real `veltra` over a home that another process uses: it ends at once, says who holds the
// home, and changes nothing in it.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "FENROCCaptureAppModule/Tests/DemoRun.h"
#include "Platform/Foundation/FolderLock.h"

namespace {

namespace fs = std::filesystem;

class ProgramHomeTest : public ::testing::Test, protected DemoRun {};

// Every entry under `root` with its mode, size and modification time.
std::string snapshot(const fs::path& root) {
    std::ostringstream out;
    auto entry = [&](const fs::path& path) {
        struct stat info {};
        if (::lstat(path.c_str(), &info) != 0) {
            out << path.string() << " unreadable\n";
            return;
        }
        out << fs::relative(path, root.parent_path()).string() << " " << std::oct
            << (info.st_mode & 07777) << std::dec << " " << info.st_size << " "
            << info.st_mtim.tv_sec << "." << info.st_mtim.tv_nsec << "\n";
    };
    entry(root);
    std::vector<fs::path> paths;
    for (const auto& found : fs::recursive_directory_iterator(root))
        paths.push_back(found.path());
    std::sort(paths.begin(), paths.end());
    for (const auto& path : paths)
        entry(path);
    return out.str();
}

TEST_F(ProgramHomeTest, ASecondClientOverAHomeInUseEndsAtOnceAndChangesNothing) {
    // A home as a person may have left it: open to others, a file of the client in it.
    fs::create_directories(home() / "Documents");
    std::ofstream(home() / "Documents" / "qx-note.txt") << "kept";
    fs::permissions(home(), fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                fs::perms::others_read | fs::perms::others_exec);
    // This test's process holds the home, as a running client does.
    const auto lock = FolderLock::take(home());
    ASSERT_TRUE(lock.taken) << lock.error.message();
    const auto before = snapshot(home());

    auto program = startProgram();
    const auto status = program->wait(std::chrono::seconds(20));
    const auto output = program->output();
    EXPECT_EQ(status, 1) << output;
    const std::string line = "is in use by ";
    EXPECT_NE(output.find(line), std::string::npos) << output;
    EXPECT_EQ(output.find(line), output.rfind(line)) << "one line says so:\n" << output;
    EXPECT_NE(output.find("(process " + std::to_string(::getpid()) + ")"), std::string::npos)
        << output;
    EXPECT_EQ(snapshot(home()), before);
}

}  // namespace
