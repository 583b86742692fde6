// The run command (scripts/run) as a person ends it: Ctrl-C, `kill`, `timeout` or a closed
// terminal. The script runs in a copy of the tree whose build holds the real client and demo
// server (the set-up and the build are stand-ins that do nothing), on a free port.

#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <system_error>
#include <utility>

#include "FENROCCaptureAppModule/Tests/DemoRun.h"
#include "LoopbackServer/LocalServer.h"
#include "LoopbackServer/TemporaryDirectory.h"
#include "TestSupport/ProgramProcess.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Whether the process runs (a zombie has ended).
bool runs(int pid) {
    if (::kill(pid, 0) != 0)
        return false;
    const auto stat = readFile("/proc/" + std::to_string(pid) + "/stat");
    const auto close = stat.rfind(')');
    return close == std::string::npos || stat.substr(close + 2, 1) != "Z";
}

// The processes holding a descriptor of `file`.
std::set<int> holdersOf(const fs::path& file) {
    std::set<int> holders;
    std::error_code error;
    for (const auto& process : fs::directory_iterator("/proc", error)) {
        const auto name = process.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos)
            continue;
        std::error_code unreadable;
        for (const auto& fd : fs::directory_iterator(process.path() / "fd", unreadable)) {
            std::error_code gone;
            if (fs::read_symlink(fd.path(), gone) == file)
                holders.insert(std::stoi(name));
        }
    }
    return holders;
}

class RunScriptBrowserTest : public ::testing::Test {
  protected:
    void SetUp() override {
        fs::create_directories(tree() / "scripts");
        fs::copy_file(sourceTree() / "scripts/run", tree() / "scripts/run");
        writeScript(tree() / "scripts/setup", "exit 0\n");
        writeScript(tree() / "scripts/build-jobs", "echo 1\n");
        writeScript(directory_.path() / "tools/cmake", "exit 0\n");
        fs::create_directories(tree() / "build/release");
        std::ofstream(tree() / "build/release/CMakeCache.txt") << "";
        // The client says who it is before it becomes the real one (same process).
        writeScript(
            tree() / "build/release/FENROCCaptureAppModule/veltra",
            "echo $$ > '" + clientPid().string() + "'\nexec '" VELTRA_PROGRAM_PATH "' \"$@\"\n");
        writeScript(tree() / "build/release/DemoServer/veltra-demo-server",
                    "exec '" VELTRA_DEMO_SERVER_PATH "' \"$@\"\n");
    }

    fs::path tree() const { return directory_.path() / "tree"; }
    fs::path clientPid() const { return directory_.path() / "client.pid"; }
    fs::path lock() const { return tree() / "build/run/lock"; }

    // scripts/run, once its client shows the portal.
    std::unique_ptr<ProgramProcess> startRun() const {
        fs::remove(clientPid());
        auto run = std::make_unique<ProgramProcess>(
            "/bin/bash", std::vector<std::string>{(tree() / "scripts/run").string()},
            std::map<std::string, std::string>{
                {"PATH", (directory_.path() / "tools").string() + ":" + std::getenv("PATH")},
                {"VELTRA_DEMO_PORT", std::to_string(LocalServer::unusedPort())},
                {"VELTRA_HOME", ""}});
        EXPECT_TRUE(run->waitForOutput("Portal heading: Demo Portal", demoStartLimit))
            << run->output();
        return run;
    }

    int client() const { return std::stoi(readFile(clientPid())); }

  private:
    TemporaryDirectory directory_;
};

// Each signal that ends a run ends its client and its demo server before the script ends; only
// the script holds the lock of the run folder, so the next run starts.
TEST_F(RunScriptBrowserTest, EachSignalEndsTheClientAndTheServerAndTheNextRunStarts) {
    auto run = startRun();
    for (const auto& [name, number] :
         {std::pair{"TERM", SIGTERM}, std::pair{"INT", SIGINT}, std::pair{"HUP", SIGHUP}}) {
        SCOPED_TRACE(name);
        ASSERT_NE(run->output().find("Portal heading: Demo Portal"), std::string::npos)
            << "the next run did not start:\n"
            << run->output();
        const int pid = client();
        EXPECT_EQ(holdersOf(lock()), std::set<int>{run->pid()});
        run->signal(number);
        const auto status = run->wait(demoStopLimit);
        ASSERT_TRUE(status) << run->output();
        EXPECT_EQ(*status, 0) << run->output();
        EXPECT_FALSE(runs(pid)) << "the client outlived the run:\n" << run->output();
        if (runs(pid))
            ::kill(pid, SIGTERM);
        EXPECT_EQ(holdersOf(lock()), std::set<int>{});
        EXPECT_NE(run->output().find("Application will terminate."), std::string::npos)
            << run->output();
        run = startRun();
    }
    run->signal(SIGTERM);
    EXPECT_EQ(run->wait(demoStopLimit), 0) << run->output();
}

}  // namespace
