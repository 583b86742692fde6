// The machine's set-up as the run and test commands call it (scripts/setup): on a machine that
// has every package, what running needs asks nothing of npm and its registry; the tests' peers
// come with `--peers` only. The script runs in a copy of the tree, with stand-ins for dpkg, node
// and npm, so that nothing is installed and npm's calls are counted.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "FENROCCaptureAppModule/Tests/DemoRun.h"
#include "LoopbackServer/TemporaryDirectory.h"
#include "TestSupport/ProgramProcess.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

class SetupScriptTest : public ::testing::Test {
  protected:
    void SetUp() override {
        const auto root = directory_.path() / "tree";
        fs::create_directories(root / "scripts");
        fs::create_directories(root / "TestSupport/Peers");
        for (const char* script : {"scripts/setup", "scripts/setup-peers"})
            fs::copy_file(sourceTree() / script, root / script);
        for (const char* file : {"package.json", "package-lock.json"})
            fs::copy_file(sourceTree() / "TestSupport/Peers" / file,
                          root / "TestSupport/Peers" / file);
        const auto tools = directory_.path() / "tools";
        fs::create_directories(tools);
        // Every package is installed, SQLCipher new enough; apt must not be needed.
        writeScript(tools / "dpkg-query",
                    "case \"$*\" in *Version*) echo 4.6.1 ;; *) echo 'install ok installed' ;; "
                    "esac\n");
        writeScript(tools / "dpkg", "exit 0\n");
        writeScript(tools / "apt-get", "echo apt-get was asked for \"$*\" >&2; exit 1\n");
        writeScript(tools / "sudo", "echo sudo was asked for \"$*\" >&2; exit 1\n");
        writeScript(tools / "node", "exit 0\n");
        writeScript(tools / "npm",
                    "echo \"$*\" >> '" + calls().string() + "'; mkdir -p node_modules\n");
    }

    // The script's exit status, 0 when it ran through.
    int setUp(std::vector<std::string> arguments) const {
        arguments.insert(arguments.begin(), (directory_.path() / "tree/scripts/setup").string());
        ProgramProcess setup("/bin/bash", arguments,
                             {{"PATH", (directory_.path() / "tools").string() + ":/usr/bin:/bin"}});
        const auto status = setup.wait(60s);
        EXPECT_TRUE(status) << setup.output();
        EXPECT_EQ(status.value_or(-1), 0) << setup.output();
        return status.value_or(-1);
    }

    fs::path calls() const { return directory_.path() / "npm-calls"; }

  private:
    TemporaryDirectory directory_;
};

TEST_F(SetupScriptTest, TheRunCommandsSetUpInstallsNoTestPeers) {
    ASSERT_EQ(setUp({}), 0);
    EXPECT_FALSE(fs::exists(calls())) << readFile(calls());
}

TEST_F(SetupScriptTest, TheTestCommandsSetUpInstallsThePeersOnce) {
    ASSERT_EQ(setUp({"--peers"}), 0);
    EXPECT_EQ(readFile(calls()), "ci --no-audit --no-fund --ignore-scripts --loglevel=error\n");
    // Installed: the next set-up asks npm nothing.
    ASSERT_EQ(setUp({"--peers"}), 0);
    EXPECT_EQ(readFile(calls()), "ci --no-audit --no-fund --ignore-scripts --loglevel=error\n");
}

}  // namespace
