// The browsers live and die with the test process: their profiles (0700), HOME and XDG folders
// lie in the test's temporary folder, and a test process that aborts leaves neither browser nor
// folder (their singleton folders in the temporary folder neither).

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>

#include "Platform/WebKit/DevTools/DevToolsConnection.h"
#include "TestSupport/TestSupport.h"

namespace {

namespace fs = std::filesystem;

constexpr const char* kChildTest = "BrowserLifetimeBrowserTest.DISABLED_StartsTheBrowserAndAborts";
constexpr const char* kNoteVariable = "VELTRA_BROWSER_NOTE";
// Set: the child removes each profile's link to its singleton folder before it aborts, as a
// browser whose pipe closed can while it shuts down.
constexpr const char* kDropLinkVariable = "VELTRA_BROWSER_DROP_SINGLETON_LINK";

std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Pids of live processes whose command line contains `needle`.
std::vector<std::string> processesMentioning(const std::string& needle) {
    std::vector<std::string> pids;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator("/proc", ec)) {
        const std::string name = entry.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos)
            continue;
        const std::string status = readFile(entry.path() / "stat");
        const auto close = status.rfind(')');
        if (close != std::string::npos && status.size() > close + 2 && status[close + 2] == 'Z')
            continue;  // ended, waiting to be reaped
        if (readFile(entry.path() / "cmdline").find(needle) != std::string::npos)
            pids.push_back(name);
    }
    return pids;
}

// The value of `name` in the environment of process `pid`.
std::optional<std::string> environmentOf(const std::string& pid, const std::string& name) {
    std::istringstream entries(readFile(fs::path("/proc") / pid / "environ"));
    for (std::string entry; std::getline(entries, entry, '\0');) {
        if (entry.starts_with(name + "="))
            return entry.substr(name.size() + 1);
    }
    return std::nullopt;
}

// Runs the child, which starts both browsers and aborts, and checks that neither browser, nor its
// profile, nor its singleton folder is left.
void expectNothingLeftByAnAbortedChild(bool dropLinks) {
    TemporaryDirectory folder("browser-lifetime");
    const fs::path note = folder.path() / "note";
    std::map<std::string, std::string> environment = {{kNoteVariable, note.string()}};
    if (dropLinks)
        environment[kDropLinkVariable] = "1";
    TestProcess child(kChildTest, environment);
    EXPECT_EQ(child.wait(), 128 + SIGABRT);

    std::istringstream lines(readFile(note));
    int browsers = 0;
    for (std::string profile, permissions, home, config, singleton;
         std::getline(lines, profile) && std::getline(lines, permissions) &&
         std::getline(lines, home) && std::getline(lines, config) &&
         std::getline(lines, singleton);) {
        ++browsers;
        ASSERT_FALSE(profile.empty());
        ASSERT_FALSE(singleton.empty());
        EXPECT_TRUE(fs::path(profile).string().starts_with(TemporaryDirectory::base().string()))
            << profile;
        EXPECT_EQ(std::stoi(permissions), static_cast<int>(fs::perms::owner_all)) << profile;
        EXPECT_TRUE(home.starts_with(profile + "/")) << home;
        EXPECT_TRUE(config.starts_with(profile + "/")) << config;
        EXPECT_TRUE(pumpMainQueueUntil(
            [&] {
                return processesMentioning(profile).empty() && !fs::exists(profile) &&
                       !fs::exists(singleton);
            },
            std::chrono::seconds(20)))
            << "left behind: " << processesMentioning(profile).size() << " processes, folder "
            << fs::exists(profile) << ", singleton folder " << fs::exists(singleton);
    }
    EXPECT_EQ(browsers, 2);
}

class BrowserLifetimeBrowserTest : public VeltraTest {};

// Child only: starts both browsers (plain pages' and served pages'), notes of each its profile,
// the profile's permissions, the HOME and XDG_CONFIG_HOME it runs with and its singleton folder,
// then aborts.
TEST_F(BrowserLifetimeBrowserTest, DISABLED_StartsTheBrowserAndAborts) {
    if (!TestProcess::isChild())
        GTEST_SKIP();
    std::ofstream note(std::getenv(kNoteVariable));
    for (const auto& connection : {DevToolsConnection::shared(), DevToolsConnection::served()}) {
        ASSERT_TRUE(connection);
        connection->sendAndWait("Browser.getVersion");
        const std::string profile = connection->profileFolder().string();
        const auto browsers = processesMentioning("--user-data-dir=" + profile);
        ASSERT_FALSE(browsers.empty());
        // The browser's own helpers come and go: one that ended after it was listed shows no
        // environment, so the first whose environment can still be read is the one noted.
        std::string pid = browsers.front();
        for (const auto& browser : browsers) {
            if (environmentOf(browser, "HOME")) {
                pid = browser;
                break;
            }
        }
        std::error_code error;
        const fs::path singleton = fs::read_symlink(fs::path(profile) / "SingletonSocket", error);
        if (std::getenv(kDropLinkVariable)) {
            ASSERT_TRUE(fs::remove(fs::path(profile) / "SingletonSocket", error))
                << error.message();
        }
        note << profile << '\n'
             << static_cast<int>(fs::status(profile).permissions() & fs::perms::all) << '\n'
             << environmentOf(pid, "HOME").value_or("") << '\n'
             << environmentOf(pid, "XDG_CONFIG_HOME").value_or("") << '\n'
             << singleton.parent_path().string() << '\n';
    }
    note.close();
    std::abort();
}

// Also when the browsers' links to their singleton folders are gone by the end: the folders are
// noted at each browser's first answer.
TEST_F(BrowserLifetimeBrowserTest, AnAbortedTestProcessLeavesNoBrowserAndNoProfile) {
    for (const bool linkGone : {false, true}) {
        SCOPED_TRACE(linkGone ? "the profiles' links removed first" : "the links in place");
        expectNothingLeftByAnAbortedChild(linkGone);
    }
}

}  // namespace
