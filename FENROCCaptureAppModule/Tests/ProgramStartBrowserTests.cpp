// The program's start against the demo server: what its terminal shows, a broken configuration and
// a home it cannot use.
// Each test starts the real `veltra` and demo server processes (ProgramBrowserFixture.h).

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "FENROCCaptureAppModule/Tests/ProgramBrowserFixture.h"
#include "TestSupport/ProgramProcess.h"

namespace program_browser {
namespace {

// A first run's terminal, the card reader connecting and taking the portal's payment: it shows
// what the person does and sees (the screen's address first, the sign-in, each change of screen,
// the payment), one entry a line; the reader's steps stay in the log.
TEST_F(ProgramBrowserTest, AFirstRunsTerminalShowsThePersonsStepsAndNotTheReadersTrace) {
    const auto environmentFile = folder() / "payment.env";
    auto server = startServer({"--payment-env", environmentFile.string()});
    const auto log = runToPortal(
        {"Login state waitingForAuthentication -> complete", "Root state initial -> app",
         "Portal heading: Demo Portal", "Portal payment: Payment QX-DEMO-1: Approved"},
        {}, readEnvironment(environmentFile));
    std::vector<std::string> lines;
    std::istringstream in(log);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    const auto screenLine = std::find_if(lines.begin(), lines.end(), [](const std::string& line) {
        return line.find("The screen: open http://127.0.0.1:") != std::string::npos;
    });
    ASSERT_NE(screenLine, lines.end()) << log;
    EXPECT_LT(screenLine - lines.begin(), 12) << "the screen's address comes first:\n" << log;
    for (const auto& line : lines) {
        EXPECT_NE(line.find_first_not_of(" \t"), std::string::npos) << "a blank line in:\n" << log;
        for (const char* trace : {"(SDK-OBJ-C)", "(SDK-SWIFT)", "(SDK-TAVRIX)", "Bluetooth"})
            EXPECT_EQ(line.find(trace), std::string::npos) << line;
    }
    stop(*server);
}

// A person fixes the file: the line names it and where it stops being JSON, and the run ends
// with a status that says it failed.
TEST_F(ProgramBrowserTest, ABrokenConfigurationEndsTheRunWithItsPlace) {
    std::filesystem::create_directories(bundle());
    std::filesystem::copy_file(std::filesystem::path(VELTRA_DEMO_BUNDLE_SOURCE) / "Info.plist",
                               bundle() / "Info.plist");
    std::ofstream(bundle() / "configuration.json")
        << "{\n  \"applicationURL\": \"x\"\n  \"log\": {}\n}";

    auto program = startProgram();
    EXPECT_EQ(program->wait(startLimit), 1);
    const auto log = program->output();
    EXPECT_NE(log.find("E:(VKAApplicationDelegate) Cannot load configuration, error: " +
                       (bundle() / "configuration.json").string() +
                       ": The given data was not valid JSON: "),
              std::string::npos)
        << log;
    EXPECT_NE(log.find("at line 3, column 3."), std::string::npos) << log;
    EXPECT_FALSE(std::filesystem::exists(home() / "veltra-screenshot.png"));
    // The run says that it ends, and invites to no screen.
    EXPECT_NE(log.find("There is no usable configuration.json: the client ends."),
              std::string::npos)
        << log;
    EXPECT_EQ(log.find("The screen: open"), std::string::npos) << log;
}

// An application PIN without its length is a configuration the client takes: a PIN of no
// digits could never be made, so the prompt asks for the usual four, and four digits twice
// unlock the application.
TEST_F(ProgramBrowserTest, AnApplicationPINWithoutItsLengthHasFourDigits) {
    auto server = startServer();
    ASSERT_NO_FATAL_FAILURE(editConfiguration({{R"("pinMode": "none")", R"("pinMode": "app")"}}));
    auto program = startProgram();
    const auto screen = screenOf(*program);
    ASSERT_TRUE(screen);
    ASSERT_EQ(screen->wait({{"text", "Create a 4 digit PIN"}}).status, 200) << program->output();
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(screen->tapText("1").status, 200) << program->output();
    ASSERT_EQ(screen->wait({{"text", "Confirm your PIN"}}).status, 200) << program->output();
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(screen->tapText("1").status, 200) << program->output();
    EXPECT_TRUE(program->waitForOutput("Root state locked -> app", startLimit))
        << program->output();
    stop(*program, "Application will terminate.");
    stop(*server);
}

// The card reader's log files of every start so far, by name.
std::vector<std::string> readerLogs(const std::filesystem::path& home) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(home)) {
        const auto name = entry.path().filename().string();
        if (name.starts_with("tavrix-") && name.ends_with(".log"))
            names.push_back(name);
    }
    std::sort(names.begin(), names.end());
    return names;
}

// Each start adds a card-reader log of its own; the starts keep the newest five of them, as the
// reader's rotation does, however many runs came before.
TEST_F(ProgramBrowserTest, EachStartKeepsTheNewestFiveCardReaderLogs) {
    auto server = startServer();
    runToPortal({"Portal heading: Demo Portal"});
    ASSERT_EQ(readerLogs(home()), std::vector<std::string>{"tavrix-1.log"});
    std::filesystem::path folder;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(home()))
        if (entry.path().filename() == "tavrix-1.log")
            folder = entry.path().parent_path();
    // Eight more runs' logs, as they would have left them.
    for (int run = 2; run <= 9; ++run)
        std::ofstream(folder / ("tavrix-" + std::to_string(run) + ".log")) << "run " << run << "\n";
    runToPortal({"Portal heading: Demo Portal"});
    EXPECT_EQ(readerLogs(home()),
              (std::vector<std::string>{"tavrix-10.log", "tavrix-6.log", "tavrix-7.log",
                                        "tavrix-8.log", "tavrix-9.log"}));
    stop(*server);
}

// A home the client cannot make or write ends the run with one line that names the folder and
// the reason. (A file where the home's folder should be: refused even to a user who may write
// anywhere.)
TEST_F(ProgramBrowserTest, AnUnusableHomeIsReportedOnceWithoutAnAbort) {
    std::ofstream(folder() / "plain-file") << "not a folder";
    const auto unusable = folder() / "plain-file" / "home";
    auto program = std::make_unique<ProgramProcess>(
        VELTRA_PROGRAM_PATH, std::vector<std::string>{"--bundle", bundle().string()},
        std::map<std::string, std::string>{{"VELTRA_HOME", unusable.string()}, {"DISPLAY", ""}});
    EXPECT_EQ(program->wait(startLimit), 1);
    EXPECT_EQ(program->output(), "veltra: the application home cannot be used: " +
                                     unusable.string() + ": Not a directory\n");
}

}  // namespace
}  // namespace program_browser
