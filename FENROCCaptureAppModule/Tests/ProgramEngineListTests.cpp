// The native layout's Home tab as a person sees it: the engine's list of cases, a tapped row
// opening its case, with the real `veltra` program against the real demo server.

#include <gtest/gtest.h>

#include <boost/json.hpp>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "FENROCCaptureAppModule/Tests/DemoRun.h"
#include "Platform/UIKit/UIImage.h"
#include "TestSupport/ScreenDriver.h"

namespace {

class ProgramEngineListTest : public ::testing::Test, protected DemoRun {
  protected:
    // The paths of the requests the demo server recorded.
    std::vector<std::string> requestedPaths() const {
        std::vector<std::string> paths;
        std::istringstream lines(readFile(record()));
        for (std::string line; std::getline(lines, line);)
            paths.emplace_back(boost::json::parse(line).as_object().at("path").as_string());
        return paths;
    }
};

TEST_F(ProgramEngineListTest, HomeListsTheCasesAndATappedRowOpensItsCase) {
    auto server = startServer();
    ASSERT_NO_FATAL_FAILURE(editConfiguration({nativeLayout}));
    auto program = startProgram();
    const auto screen = screenOf(*program);
    ASSERT_TRUE(screen);
    // A row per case of the data view, in its order.
    for (const char* text : {"Claim nine", "Roof repair", "Water damage"})
        ASSERT_EQ(screen->wait({{"text", text}}).status, 200) << text << "\n" << program->output();
    const auto shot = screen->command({{"action", "shot"}});
    ASSERT_EQ(shot.status, 200);
    const auto picture =
        UIImage::imageWithData(std::vector<std::uint8_t>(shot.body.begin(), shot.body.end()));
    ASSERT_TRUE(picture);
    EXPECT_GT(picture->size().width, 0);
    if (const char* keep = std::getenv("VELTRA_KEEP_SHOT"))
        std::ofstream(keep, std::ios::binary) << shot.body;

    ASSERT_EQ(screen->tapText("Claim nine").status, 200);
    ASSERT_EQ(screen->wait({{"text", "Summary"}}).status, 200) << program->output();
    for (const char* text : {"Details", "History", "Notes"})
        EXPECT_EQ(screen->wait({{"text", text}}).status, 200) << text;
    stop(*program, "Application will terminate.");
    stop(*server);

    const auto paths = requestedPaths();
    const std::string api = "/kxweb/KXAuth/app/DemoApp/api/application/v2/";
    const auto count = [&](const std::string& path) {
        return std::count(paths.begin(), paths.end(), api + path);
    };
    EXPECT_GE(count("data_views/D_qyHomeCases"), 1);
    EXPECT_EQ(count("cases/ORG-APP-WORK Q-9/views/qyDetails"), 1);
}

}  // namespace
