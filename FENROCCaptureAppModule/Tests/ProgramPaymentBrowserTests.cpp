// Card payments in the program: the portal's payment page through the simulated reader, and what
// the program keeps of them.
// Each test starts the real `veltra` and demo server processes (ProgramBrowserFixture.h).

#include <gtest/gtest.h>
#include <httplib.h>
#include <boost/json.hpp>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "FENROCCaptureAppModule/Tests/ProgramBrowserFixture.h"
#include "Platform/UIKit/UIImage.h"
#include "TestSupport/FileModes.h"
#include "TestSupport/WindowTouches.h"

namespace program_browser {
namespace {

TEST_F(ProgramBrowserTest, ThePortalTakesADemoCardPaymentAndADeclineAfterTheSwitch) {
    const auto environmentFile = folder() / "payment.env";
    auto server = startServer({"--payment-env", environmentFile.string()});
    const auto environment = readEnvironment(environmentFile);
    // The card reader's four, and the geocoder's gazetteer.
    ASSERT_EQ(environment.size(), 5u) << readFile(environmentFile);
    EXPECT_TRUE(environment.contains("VELTRA_GEOCODER_URL")) << readFile(environmentFile);

    const auto approved =
        runToPortal({"Portal heading: Demo Portal", "Portal payment: Payment QX-DEMO-1: Approved"},
                    {}, environment);
    // The demo's scenario switch: the next payment meets a declining gateway.
    const auto output = server->output();
    const auto origin =
        output.substr(output.find("http://"), output.find("/kxweb") - output.find("http://"));
    httplib::Client demo(origin);
    const auto switched = demo.Post("/kxweb/payment/scenario", "decline", "text/plain");
    ASSERT_TRUE(switched);
    EXPECT_EQ(switched->status, 204);
    const auto declined =
        runToPortal({"Portal payment: Payment QX-DEMO-1: Declined"}, {}, environment);

    // The card and the account token stay out of the client's log.
    for (const auto& log : {approved, declined}) {
        EXPECT_EQ(log.find("4111111111111111"), std::string::npos);
        EXPECT_EQ(log.find("qx-demo-account-token"), std::string::npos);
    }
    stop(*server);
}

// A person at the demo on the screen, through its command channel: the portal's Pay button opens
// the payment page, where the reader takes the scenario's card ("Approved" on the picture), then
// after the page's Decline switch the next card ("Declined"), and after Disconnect it loses the
// reader. At level verbose, no store of the program holds what only the page may see of the
// card, the merchant's account token or the screen's token: not its output, not the device's
// log that it sends when it returns to the foreground, not a file of its home (the log
// database and its WAL while it runs, the reader's log, the user defaults, caches) while it
// runs or after. Its home, which another user could read before, is then its user's alone, as
// is everything in it.
TEST_F(ProgramBrowserTest,
       ThePaymentPageTakesTheScenariosCardOnTheScreenAndDeclinesAfterTheSwitch) {
    constexpr std::uint32_t portalPay = 0x0f7c6c, readyPay = 0x1a56db, decline = 0x8e24aa;
    constexpr std::uint32_t disconnect = 0x6d4c41, approvedBanner = 0x1e8e3e,
                            declinedBanner = 0xc5221f, failedBanner = 0xb26a00;
    const auto environmentFile = folder() / "payment.env";
    auto server =
        startServer({"--payment-env", environmentFile.string(), "--device-log-level", "warning"});
    // A signed-in user, whose device log the demo asks for.
    useOAuth();
    ASSERT_NO_FATAL_FAILURE(
        editConfiguration({{R"("logLevel": "info")", R"("logLevel": "verbose")"}}));
    auto environment = readEnvironment(environmentFile);
    environment["VELTRA_SIGN_IN"] = "qx-demo:qx-demo-password";
    // As a client that made its folders with the user's usual mask left it.
    std::filesystem::create_directories(home());
    std::filesystem::permissions(home(), std::filesystem::perms(0755));

    auto program = startProgram({}, environment);
    const auto screen = screenOf(*program);
    ASSERT_TRUE(screen);
    EXPECT_TRUE(program->waitForOutput(
        "was open to other users (mode 755); it is now its owner's alone (mode 700)", startLimit));
    ASSERT_TRUE(program->waitForOutput("Portal payment: Payment QX-DEMO-1: Approved", startLimit));
    const auto tapAt = [&](CGPoint point) {
        return screen->tap({{"x", point.x}, {"y", point.y}}).status;
    };
    const auto link = waitForPatch(*screen, portalPay);
    ASSERT_TRUE(link) << "no Pay button on the portal";
    ASSERT_EQ(tapAt(*link), 200);
    const auto pay = waitForPatch(*screen, readyPay);
    ASSERT_TRUE(pay) << "no ready Pay button:\n" << program->output();
    // The heading keeps clear of the "Portal" link: no white of its letters in the 12 points
    // before the link's left edge, along the link's height.
    {
        const auto backLink = waitForPatch(*screen, 0x3d4a7a);
        ASSERT_TRUE(backLink);
        const auto shot = screen->command({{"action", "shot"}}).body;
        const auto picture =
            UIImage::imageWithData(std::vector<std::uint8_t>(shot.begin(), shot.end()));
        ASSERT_TRUE(picture && picture->bitmap());
        const auto& bitmap = *picture->bitmap();
        const auto colourAt = [&](std::size_t x, std::size_t y) {
            const auto& pixel = bitmap.at(x, y);
            return std::uint32_t(pixel.red) << 16 | std::uint32_t(pixel.green) << 8 | pixel.blue;
        };
        // From the link's middle (its letters) left to the header's own blue.
        const auto y = std::size_t(backLink->y * 2);
        auto left = std::size_t(backLink->x * 2);
        while (left > 24 && colourAt(left - 1, y) != 0x1b2654)
            --left;
        std::size_t ink = 0;
        for (std::size_t row = y - 40; row < y + 40; ++row)
            for (std::size_t x = left - 24; x < left - 2; ++x) {
                const auto& pixel = bitmap.at(x, row);
                ink += pixel.red > 200 && pixel.green > 200 && pixel.blue > 200;
            }
        EXPECT_EQ(ink, 0u) << "the heading runs into the Portal link";
    }
    // Pays after the page's switch of that colour (none: as it stands), then waits for the
    // outcome's colour on the picture and its line in the output.
    const auto payAfter = [&](std::optional<std::uint32_t> control, std::uint32_t banner,
                              const char* line) {
        if (control) {
            const auto button = waitForPatch(*screen, *control);
            ASSERT_TRUE(button);
            ASSERT_EQ(tapAt(*button), 200);
        }
        ASSERT_EQ(tapAt(*pay), 200);
        EXPECT_TRUE(waitForPatch(*screen, banner)) << program->output();
        EXPECT_TRUE(program->waitForOutput(line, startLimit));
    };
    payAfter(std::nullopt, approvedBanner, "transactionStatus Approved, uniqueID");
    payAfter(decline, declinedBanner, "transactionStatus Declined, uniqueID");
    // The reader goes away while it reads the next card.
    payAfter(disconnect, failedBanner, "Error: The reader was disconnected.");
    // The reader's own line reaches the client's log through the relay, on its own time.
    EXPECT_TRUE(program->waitForOutput("[WARN ] Reader disconnected.", startLimit));

    // Back from the background the client sends its log, as the demo asks every device.
    const std::string transferred = "Diagnostics transfer completed.";
    const auto before = program->occurrences(transferred);
    EXPECT_EQ(screen->control({{"name", "background"}}).status, 200);
    EXPECT_EQ(screen->control({{"name", "foreground"}}).status, 200);
    EXPECT_TRUE(program->waitForOutput(transferred, startLimit, before + 1));
    // The files as they are while the program holds them: the log database's WAL among them.
    auto stores = storesOf(home());
    EXPECT_TRUE(stores.contains(
        (home() / "Library/Caches/com.veltra.VeltraMobileSDK/Diagnostics/DataStore.db-wal")
            .string()));
    // The reader's log and the user defaults among them.
    for (const char* folder : {"/Library/Caches/TavrixSDK/Logs/", "/Library/Preferences/"})
        EXPECT_TRUE(std::any_of(stores.begin(), stores.end(), [&](const auto& store) {
            return store.first.find(folder) != std::string::npos;
        })) << folder;
    stop(*program, "Application will terminate.");
    stop(*server);
    for (auto& [path, bytes] : storesOf(home()))
        stores[path + " (after the run)"] = std::move(bytes);

    std::string uploads;
    std::istringstream lines(readFile(record()));
    for (std::string line; std::getline(lines, line);) {
        const auto request = boost::json::parse(line).as_object();
        // A form: the log is percent-encoded in it.
        if (const auto* body = request.if_contains("body"))
            uploads += httplib::detail::decode_url(std::string(body->as_string()), true) + "\n";
    }
    EXPECT_NE(uploads.find("[WARN ] Reader disconnected."), std::string::npos) << uploads;
    EXPECT_NE(uploads.find("Error: The reader was disconnected."), std::string::npos);
    stores["the output"] = program->output();
    stores["the uploaded device log"] = uploads;
    // The screen's address with its token lives in a private file of its own, and nowhere else.
    const auto screenURL = readFile(home() / "screen-url");
    const auto tokenAt = screenURL.find("?token=");
    ASSERT_NE(tokenAt, std::string::npos) << screenURL;
    const std::string screenToken =
        screenURL.substr(tokenAt + 7, screenURL.find('\n') - tokenAt - 7);
    ASSERT_GE(screenToken.size(), 16u);
    std::erase_if(stores, [](const auto& store) {
        return store.first.find("screen-url") != std::string::npos;
    });
    const std::pair<const char*, std::string> secrets[] = {
        {"the card's number", "4111111111111111"},
        {"its track data", "B4111111111111111^QXDEMO/CARD"},
        {"its holder's name", "QX Demo Card"},
        {"its masked number", "************1111"},
        {"its expiry", "cardExpiryMonth"},
        {"its expiry", "cardExpiryYear"},
        {"the merchant's account token", "qx-demo-account-token"},
        {"the screen's token", screenToken},
    };
    for (const auto& [where, bytes] : stores) {
        for (const auto& [what, secret] : secrets)
            EXPECT_EQ(bytes.find(secret), std::string::npos) << where << " holds " << what;
    }
    EXPECT_EQ(notPrivate(home()), std::vector<std::string>{});
}

}  // namespace
}  // namespace program_browser
