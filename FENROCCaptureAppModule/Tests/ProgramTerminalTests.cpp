// The real `veltra` against the demo server: what its terminal shows a person in a first run.

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "FENROCCaptureAppModule/Tests/DemoRun.h"

namespace {

class ProgramTerminalTest : public ::testing::Test, protected DemoRun {};

// A first run synchronises the client store: the terminal says that it succeeded, once, and
// none of its steps (the parts read, the items counted); the screen's address comes first.
TEST_F(ProgramTerminalTest, AFirstRunsTerminalShowsTheSynchronisationsOutcomeAndNotItsSteps) {
    auto server = startServer();
    auto program = startProgram();
    ASSERT_TRUE(program->waitForOutput("Portal status: Signed in.", demoStartLimit))
        << program->output();
    ASSERT_TRUE(program->waitForOutput("Portal heading: Demo Portal", demoStartLimit));
    stop(*program, "Application will terminate.");
    const auto log = program->output();

    std::vector<std::string> lines;
    std::istringstream in(log);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    std::size_t synchronisation = 0, screenLine = lines.size();
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const auto& line = lines[i];
        if (line.find("The screen: open http://127.0.0.1:") != std::string::npos)
            screenLine = std::min(screenLine, i);
        for (const char* tag : {"(VKDResponseProcessor)", "(VKDCommunicationHandler)",
                                "(VKDSynchronizationStorageManager)", "(VKDBundling)"})
            EXPECT_EQ(line.find(tag), std::string::npos) << line;
        synchronisation += line.find("(VKDDataSynchronization)") != std::string::npos;
    }
    EXPECT_EQ(synchronisation, 1u) << log;
    EXPECT_NE(log.find("Synchronization succeeded (full synchronization)."), std::string::npos)
        << log;
    EXPECT_LT(screenLine, 12u) << "the screen's address comes first:\n" << log;
    stop(*server);
}

}  // namespace
