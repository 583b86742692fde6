// A port that one of our servers listens on stays its: a second demo server, or the program's
// screen, asked for the same port says it cannot listen there and exits with status 1, and the
// first one goes on serving alone.

#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "FENROCCaptureAppModule/Tests/DemoRun.h"

namespace {

using namespace std::chrono_literals;

class BusyPortIntegrationTest : public ::testing::Test, protected DemoRun {};

TEST_F(BusyPortIntegrationTest, ASecondServerOnABusyPortSaysSoAndExitsNonZero) {
    auto first = startServer();
    const auto origin = originOf(*first);
    ASSERT_FALSE(origin.empty()) << first->output();
    const std::string port = origin.substr(origin.rfind(':') + 1);

    struct Case {
        const char* who;
        std::filesystem::path executable;
        std::vector<std::string> arguments;
        std::string says;
    };
    const Case cases[] = {
        {"demo server",
         VELTRA_DEMO_SERVER_PATH,
         {"--port", port, "--bundle", (folder() / "second-bundle").string()},
         "veltra-demo-server: cannot listen on 127.0.0.1:" + port +
             " (another program uses the port)"},
        {"screen",
         VELTRA_PROGRAM_PATH,
         {"--bundle", bundle().string(), "--screen-port", port},
         "veltra: cannot listen on 127.0.0.1:" + port +
             " for the screen (another program uses the port)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.who);
        ProgramProcess second(c.executable, c.arguments, {{"VELTRA_HOME", home().string()}});
        EXPECT_EQ(second.wait(demoStartLimit), std::optional<int>(1)) << second.output();
        EXPECT_NE(second.output().find(c.says), std::string::npos) << second.output();
    }
    // The first one answers as before, every time: no other takes its connections.
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(postToSwitch(*first, "/kxweb/portal/scenario", "plain"), 200);
    stop(*first);
}

}  // namespace
