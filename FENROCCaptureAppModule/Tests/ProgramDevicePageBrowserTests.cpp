// The portal's device page in the program: the simulated device, the camera, media sent to the
// server, the in-app browser and the native search over the page.
// Each test starts the real `veltra` and demo server processes (ProgramBrowserFixture.h).

#include <gtest/gtest.h>
#include <boost/json.hpp>

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "FENROCCaptureAppModule/Tests/ProgramBrowserFixture.h"
#include "Platform/UIKit/UIImage.h"
#include "TestSupport/ProgramProcess.h"
#include "TestSupport/ScreenDriver.h"
#include "TestSupport/TestPictures.h"

namespace program_browser {
namespace {

TEST_F(ProgramBrowserTest, APhotoTakenFromTheDemoPageReachesTheServer) {
    std::string received;
    sendFromTheDevicePage(
        [](const ScreenDriver& screen, const ProgramProcess& program) {
            ASSERT_EQ(screen.tapText("Take Photo or Video").status, 200);
            ASSERT_EQ(screen.wait({{"id", "Take Photo"}}, 30).status, 200) << program.output();
            ASSERT_EQ(screen.tap({{"id", "Take Photo"}}).status, 200);
        },
        received);
    // The camera's 4032 x 3024 picture, limited to 1000 pixels by the page.
    EXPECT_NE(received.find("Received IMG_"), std::string::npos) << received;
    EXPECT_NE(received.find(".jpg (1000 x 750 pixels, "), std::string::npos) << received;
    EXPECT_NE(received.find("bytes) for QX-1001"), std::string::npos) << received;
}

TEST_F(ProgramBrowserTest, ARecordingMadeFromTheDemoPageReachesTheServer) {
    std::string received;
    sendFromTheDevicePage(
        [](const ScreenDriver& screen, const ProgramProcess& program) {
            ASSERT_EQ(screen.tapText("Record Audio").status, 200);
            // The microphone is asked for once and allowed; the recorder records until paused.
            const boost::json::object record{{"id", "AudioRecorderRecordButton"}};
            ASSERT_EQ(screen.wait(record, 30).status, 200) << program.output();
            ASSERT_EQ(screen.tap(record).status, 200);
            ASSERT_EQ(screen.wait({{"text", "00:00:01"}}, 30).status, 200) << program.output();
            ASSERT_EQ(screen.tap(record).status, 200);
            ASSERT_EQ(screen.tap({{"id", "AudioRecorderDoneButton"}}).status, 200);
            ASSERT_EQ(screen.wait({{"text", "Use"}}, 30).status, 200) << program.output();
            ASSERT_EQ(screen.tapText("Use").status, 200);
        },
        received);
    EXPECT_NE(received.find("Received REC_"), std::string::npos) << received;
    EXPECT_NE(received.find(".m4a (not a picture, "), std::string::npos) << received;
    EXPECT_NE(received.find("bytes) for QX-1001"), std::string::npos) << received;
}

// The web view's frame once the portal's bottom button opened the device page in it.
std::optional<CGRect> devicePageOnScreen(ProgramProcess& program, const ScreenDriver& screen) {
    const auto page = portalOnScreen(program, screen);
    if (!page)
        return std::nullopt;
    const auto tapped = screen.command(tapOnPageButton(*page, 16));
    if (tapped.status != 200 || !program.waitForOutput("/kxweb/KXAuth/device", 30s)) {
        ADD_FAILURE() << tapped.body;
        return std::nullopt;
    }
    return page;
}

// A person opens the portal's device page: it shows the simulated device's battery and position
// (from the demo bundle's device scenario); its button opens the camera scanner, which shows the
// scenario's QR code outlined; the shutter takes it back to the page. The pictures go into the
// test's output folder.
TEST_F(ProgramBrowserTest, TheDevicePageShowsTheBatteryAPositionAndScansTheCamerasCode) {
    auto server = startServer();
    auto program = startProgram();
    const auto screen = screenOf(*program);
    ASSERT_TRUE(screen);
    const auto page = portalOnScreen(*program, *screen);
    ASSERT_TRUE(page);
    // The page's button sits at the bottom of the web view, on the portal and the device page.
    const auto bottomButton = tapOnPageButton(*page, 16);
    const auto tapped = screen->command(bottomButton);
    ASSERT_EQ(tapped.status, 200);
    ASSERT_TRUE(program->waitForOutput("/kxweb/KXAuth/device", 30s)) << tapped.body;
    ASSERT_EQ(screen->command(bottomButton).status, 200);
    const auto shutter = screen->wait({{"id", "vkt_barcode_scanner_shutter"}}, 30);
    ASSERT_EQ(shutter.status, 200) << program->output();

    const auto pictureOf = [&](const char* name) {
        const auto shot = screen->command({{"action", "shot"}});
        EXPECT_EQ(shot.status, 200);
        const std::vector<std::uint8_t> png(shot.body.begin(), shot.body.end());
        TestPictures::write(name, png);
        return UIImage::imageWithData(png);
    };
    // The scanner shows the camera's picture with the code outlined in red, once it has found
    // the code in a frame of the camera's.
    std::size_t red = 0;
    for (const auto deadline = std::chrono::steady_clock::now() + 30s;
         red <= 200 && std::chrono::steady_clock::now() < deadline;) {
        const auto scanner = pictureOf("device-scanner.png");
        ASSERT_TRUE(scanner && scanner->bitmap());
        red = 0;
        for (const auto& pixel : scanner->bitmap()->pixels)
            red += pixel.red > 200 && pixel.green < 60 && pixel.blue < 60;
    }
    EXPECT_GT(red, 200u) << "no outline in the scanner's picture";
    ASSERT_EQ(screen->tap({{"id", "vkt_barcode_scanner_shutter"}}).status, 200);
    ASSERT_EQ(screen
                  ->command({{"action", "wait"},
                             {"id", "vkt_barcode_scanner_shutter"},
                             {"gone", true},
                             {"seconds", 30}})
                  .status,
              200);
    // The page is drawn once over the whole web view, not shrunk and repeated: its header at
    // the top and nowhere at half its height.
    const auto devicePage = pictureOf("device-page.png");
    ASSERT_TRUE(devicePage && devicePage->bitmap());
    for (const CGFloat x : {page->origin.x + 8, page->origin.x + page->size.width - 8}) {
        EXPECT_TRUE(headerColourAt(*devicePage, {x, page->origin.y + 8})) << x;
        EXPECT_FALSE(headerColourAt(*devicePage, {x, page->origin.y + page->size.height / 2 + 8}))
            << x;
    }

    stop(*program, "Application will terminate.");
    stop(*server);
    const auto requests = readRecord(record());
    // The page reports each line it shows.
    EXPECT_EQ(count(requests, "/kxweb/KXAuth/device/report/battery/80"), 1);
    EXPECT_EQ(count(requests, "/kxweb/KXAuth/device/report/position/52.3676, 4.9041"), 1);
    EXPECT_EQ(count(requests, "/kxweb/KXAuth/device/report/scanned/qr:QX-DEVICE-42"), 1);
}

// The in-app browser over the device page, closed by its "Done": the next pictures show the
// device page at once; none waits for the closed browser's page. A page may take two minutes
// here, past the test's wait, so a picture held back for the closed page fails it whatever the
// load, and a slow picture of a loaded machine does not.
TEST_F(ProgramBrowserTest, ThePictureAfterTheBrowserClosedWaitsForNoPage) {
    auto server = startServer();
    auto program = startProgram({}, {{"VELTRA_PAGE_PICTURE_LIMIT", "120"}});
    const auto screen = screenOf(*program);
    ASSERT_TRUE(screen);
    const auto page = devicePageOnScreen(*program, *screen);
    ASSERT_TRUE(page);
    ASSERT_NO_FATAL_FAILURE(openTheHelpPage(*screen, *program));

    ASSERT_EQ(screen->tapText("Done").status, 200);
    // The pictures the screen's page shows: the help page leaves them, and none was held back
    // for the closed browser's page.
    EXPECT_TRUE(waitForPicture(*screen, [](const std::string& png) {
        return !patchOf(png, helpHeader);
    })) << "the help page stays in the picture";
    EXPECT_EQ(program->occurrences("A page gave no picture in time"), 0u) << program->output();

    stop(*program, "Application will terminate.");
    stop(*server);
}

// The device page's search: a phrase typed into the native search over the page lists the
// server's orders; the tapped order reaches the page, which reports it.
TEST_F(ProgramBrowserTest, TheDevicePagesSearchListsTheServersOrdersAndThePageHearsTheChoice) {
    auto server = startServer();
    auto program = startProgram();
    const auto screen = screenOf(*program);
    ASSERT_TRUE(screen);
    const auto page = devicePageOnScreen(*program, *screen);
    ASSERT_TRUE(page);
    // The search button sits above the page's three bottom buttons.
    ASSERT_EQ(screen->command(tapOnPageButton(*page, 232)).status, 200);
    const auto field = screen->wait({{"text", "Search..."}}, 30);
    ASSERT_EQ(field.status, 200) << screen->command({{"action", "tree"}}).body;
    // Before anything is typed, the search shows its history.
    ASSERT_EQ(screen->wait({{"text", "Recent Searches"}}, 30).status, 200);
    ASSERT_EQ(screen->tapText("Search...").status, 200);
    ASSERT_EQ(screen->type("QX-100").status, 200);
    // The typed phrase shows light on the skin's dark field, left of the clear button.
    const auto typed = screen->wait({{"text", "QX-100"}}, 30);
    ASSERT_EQ(typed.status, 200);
    const boost::json::value typedFrame = typed.json().at("frame");
    const auto fieldShot = screen->command({{"action", "shot"}});
    ASSERT_EQ(fieldShot.status, 200);
    const auto fieldPicture = UIImage::imageWithData(
        std::vector<std::uint8_t>(fieldShot.body.begin(), fieldShot.body.end()));
    ASSERT_TRUE(fieldPicture);
    const double fieldX = typedFrame.at(0).to_number<double>();
    const double fieldWidth = typedFrame.at(2).to_number<double>();
    const CGPoint fieldMiddle = middleOf(typed);
    std::size_t lightInField = 0;
    for (auto x = std::size_t(fieldX * 2); x < std::size_t((fieldX + fieldWidth / 2) * 2); ++x) {
        const auto& pixel = fieldPicture->bitmap()->at(x, std::size_t(fieldMiddle.y * 2));
        lightInField += pixel.red + pixel.green + pixel.blue > 600;
    }
    EXPECT_GT(lightInField, 3u) << "no light text in the search field";
    // The portal's categories head the pages, after "All".
    for (const char* category : {"All", "Orders", "Customers"})
        ASSERT_EQ(screen->wait({{"text", category}}, 30).status, 200)
            << category << screen->command({{"action", "tree"}}).body;
    ASSERT_EQ(screen->wait({{"text", "Order QX-1002"}}, 30).status, 200)
        << screen->command({{"action", "tree"}}).body << server->output();
    // No customer has that number; the orders' page lists the orders.
    ASSERT_EQ(screen->tapText("Customers").status, 200);
    ASSERT_EQ(screen->wait({{"text", "No results found"}}, 30).status, 200)
        << screen->command({{"action", "tree"}}).body;
    ASSERT_EQ(screen->tapText("Orders").status, 200);
    ASSERT_EQ(screen->wait({{"text", "Order QX-1002"}}, 30).status, 200)
        << screen->command({{"action", "tree"}}).body;
    const auto shot = screen->command({{"action", "shot"}});
    ASSERT_EQ(shot.status, 200);
    TestPictures::write("global-search.png",
                        std::vector<std::uint8_t>(shot.body.begin(), shot.body.end()));
    ASSERT_EQ(screen->tapText("Order QX-1002").status, 200);
    ASSERT_EQ(gone(*screen, {{"text", "Order QX-1001"}, {"seconds", 30}}), 200);
    // The page reports the choice once the promise settled.
    EXPECT_TRUE(server->waitForOutput("Demo portal: The device page reports chosen: QX-1002", 30s))
        << server->output();
    const std::string chosen = "/kxweb/KXAuth/device/report/chosen/QX-1002";

    stop(*program, "Application will terminate.");
    stop(*server);
    const auto requests = readRecord(record());
    EXPECT_EQ(count(requests, chosen), 1) << program->output() << server->output();
}

}  // namespace
}  // namespace program_browser
