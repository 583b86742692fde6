// The real `veltra` program against the real demo server, as two processes.

#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>

#include <httplib.h>
#include <boost/json.hpp>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <functional>
#include <optional>
#include <regex>
#include <set>
#include <sstream>
#include <thread>
#include <vector>

#include "FENROCCaptureAppModule/Program/ScreenServer.h"
#include "FENROCCaptureAppModule/Tests/DemoRun.h"
#include "LoopbackServer/LocalServer.h"
#include "LoopbackServer/TemporaryDirectory.h"
#include "Platform/Foundation/FileDescriptor.h"
#include "Platform/UIKit/UIImage.h"
#include "Platform/UIKit/UIWindow.h"
#include "Platform/WebKit/WKWebView.h"
#include "TestSupport/FileModes.h"
#include "TestSupport/ProgramProcess.h"
#include "TestSupport/PumpMainQueue.h"
#include "TestSupport/ScreenDriver.h"
#include "TestSupport/TestPictures.h"
#include "TestSupport/WebViewDriver.h"
#include "TestSupport/WindowTouches.h"

namespace {

using namespace std::chrono_literals;

constexpr auto startLimit = demoStartLimit;
constexpr auto stopLimit = demoStopLimit;

struct RecordedRequest {
    std::string method;
    std::string path;
    std::string authorization;
    std::string cookie;
    // Of a token request, its grant type.
    std::string grant;
};

// The frame in window coordinates of the last web view in the tree dump ("  WKWebView (x, y,
// w, h) ..."), adding up the frames of the lines above it; nothing when there is none.
std::optional<CGRect> webViewFrame(const std::string& tree) {
    std::vector<CGPoint> origins;  // by depth
    std::optional<CGRect> found;
    std::istringstream lines(tree);
    for (std::string line; std::getline(lines, line);) {
        const auto indent = line.find_first_not_of(' ');
        const auto open = line.find(" (");
        if (indent == std::string::npos || open == std::string::npos)
            continue;
        double x = 0, y = 0, w = 0, h = 0;
        if (std::sscanf(line.c_str() + open, " (%lf, %lf, %lf, %lf)", &x, &y, &w, &h) != 4)
            continue;
        const std::size_t depth = indent / 2;
        origins.resize(depth + 1);
        const CGPoint parent = depth > 0 ? origins[depth - 1] : CGPoint{};
        origins[depth] = {parent.x + x, parent.y + y};
        if (line.substr(indent, open - indent).find("WebView") != std::string::npos)
            found = CGRect{origins[depth], {w, h}};
    }
    return found;
}

// The middle of the frame in a command's answer ("frame": [x, y, w, h]).
CGPoint middleOf(const ScreenDriver::Answer& answer) {
    // The answer parses its body anew each time: keep the parsed value alive while reading it.
    const boost::json::value parsed = answer.json();
    const auto& frame = parsed.at("frame").as_array();
    return {frame[0].to_number<double>() + frame[2].to_number<double>() / 2,
            frame[1].to_number<double>() + frame[3].to_number<double>() / 2};
}

// The top of the frame in a command's answer.
double topOf(const ScreenDriver::Answer& answer) {
    const boost::json::value parsed = answer.json();
    return parsed.at("frame").as_array()[1].to_number<double>();
}

// The index of the selected item of the tab bar on the screen; -1 without one.
std::int64_t selectedTab(const ScreenDriver& screen) {
    const boost::json::value tree = screen.command({{"action", "tree"}}).json();
    if (!tree.is_object())
        return -1;
    for (const auto& view : tree.at("views").as_array()) {
        if (const auto* selected = view.as_object().if_contains("selectedItem"))
            return selected->to_number<std::int64_t>();
    }
    return -1;
}

// Whether the picture's pixel at the window point has the portal's header colour (#1b2654).
bool headerColourAt(const UIImage& picture, CGPoint point) {
    // The demo device's scale: 390 points are 780 pixels.
    constexpr double scale = 2;
    const auto& pixel =
        picture.bitmap()->at(std::size_t(point.x * scale), std::size_t(point.y * scale));
    return pixel.red == 0x1b && pixel.green == 0x26 && pixel.blue == 0x54;
}

// The status of waiting until no view matching `target` shows.
int gone(const ScreenDriver& screen, boost::json::object target) {
    target["action"] = "wait";
    target["gone"] = true;
    return screen.command(target).status;
}

// Every file of the program's home and its bytes, by path.
std::map<std::string, std::string> storesOf(const std::filesystem::path& home) {
    std::map<std::string, std::string> stores;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(home)) {
        if (entry.is_regular_file())
            stores[entry.path().string()] = readFile(entry.path());
    }
    return stores;
}

std::vector<RecordedRequest> readRecord(const std::filesystem::path& path) {
    std::vector<RecordedRequest> requests;
    std::istringstream lines(readFile(path));
    for (std::string line; std::getline(lines, line);) {
        const auto object = boost::json::parse(line).as_object();
        auto field = [&](const char* key) { return std::string(object.at(key).as_string()); };
        const auto* grant = object.if_contains("grant");
        requests.push_back({field("method"), field("path"), field("authorization"), field("cookie"),
                            grant ? std::string(grant->as_string()) : std::string()});
    }
    return requests;
}

class ProgramBrowserTest : public ::testing::Test, protected DemoRun {
  protected:
    // Runs the program until it showed the portal and wrote its screenshot, checks that its log
    // holds `lines`, and stops it; its log.
    std::string runToPortal(const std::vector<const char*>& lines,
                            std::vector<std::string> extra = {},
                            std::map<std::string, std::string> environment = {}) {
        auto program = startProgram(std::move(extra), std::move(environment));
        if (!program->waitForOutput("Wrote the screenshot", startLimit))
            return program->output();
        const auto log = program->output();
        for (const char* line : lines)
            EXPECT_NE(log.find(line), std::string::npos) << line << "\nin:\n" << log;
        expectScreenshot();
        stop(*program, "Application will terminate.");
        return log;
    }

    // The demo server stopped and started again on its port, with `extra` arguments; the bundle
    // it writes again signs in with OAuth when `oauth`.
    std::unique_ptr<ProgramProcess> restartServer(std::unique_ptr<ProgramProcess> server,
                                                  std::vector<std::string> extra, bool oauth) {
        const auto origin = originOf(*server);
        stop(*server);
        extra.insert(extra.end(), {"--port", origin.substr(origin.rfind(':') + 1)});
        auto restarted = startServer(std::move(extra));
        EXPECT_EQ(originOf(*restarted), origin);
        if (oauth)
            useOAuth();
        return restarted;
    }

    // The program against the running demo server, with its screen and the portal's web view
    // on it; `page` is empty, with a failure, when the portal did not come.
    struct OnThePortal {
        std::unique_ptr<ProgramProcess> program;
        std::optional<ScreenDriver> screen;
        std::optional<CGRect> page;
    };
    OnThePortal startOnThePortal() {
        OnThePortal run{startProgram(), std::nullopt, std::nullopt};
        run.screen = screenOf(*run.program);
        if (run.screen)
            run.page = portalOnScreen(*run.program, *run.screen);
        return run;
    }

    static int count(const std::vector<RecordedRequest>& requests, const std::string& path) {
        return static_cast<int>(std::count_if(requests.begin(), requests.end(),
                                              [&](const auto& r) { return r.path == path; }));
    }

    // The demo program and server: the device page's document button pressed, `choose` picking
    // from the documents menu by taps, and `received` the demo server's log once it tells of the
    // upload; then every file of the home is private.
    void sendFromTheDevicePage(
        const std::function<void(const ScreenDriver&, const ProgramProcess&)>& choose,
        std::string& received) {
        auto server = startServer();
        auto program = startProgram();
        const auto screen = screenOf(*program);
        ASSERT_TRUE(screen);
        ASSERT_TRUE(program->waitForOutput("Portal heading: Demo Portal", startLimit))
            << program->output();
        ASSERT_NO_FATAL_FAILURE(pressTheDocumentButton(*screen, *program));
        ASSERT_NO_FATAL_FAILURE(choose(*screen, *program));
        ASSERT_TRUE(server->waitForOutput("Demo portal: Received ", startLimit))
            << server->output();
        received = server->output();
        stop(*program, "Application will terminate.");
        stop(*server);
        // The media it made and kept are its user's alone, as is everything else it keeps.
        EXPECT_EQ(notPrivate(home()), std::vector<std::string>{});
    }

    // The screenshot is the whole window at the screen's scale, with the portal's page drawn in
    // the web view's frame: that area is not one colour.
    void expectScreenshot() const {
        const auto png = readFile(home() / "veltra-screenshot.png");
        EXPECT_EQ(png.substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8));
        const auto tree = readFile(home() / "veltra-view-tree.txt");
        EXPECT_EQ(tree.find("NO-AREA"), std::string::npos) << tree;
        const auto frame = webViewFrame(tree);
        ASSERT_TRUE(frame) << tree;
        EXPECT_GT(frame->size.width, 0);
        EXPECT_GT(frame->size.height, 0);
        const auto image =
            UIImage::imageWithData(std::vector<std::uint8_t>(png.begin(), png.end()));
        ASSERT_TRUE(image);
        const auto& bitmap = *image->bitmap();
        EXPECT_EQ(bitmap.width, 780u);
        EXPECT_EQ(bitmap.height, 1688u);
        std::set<std::uint32_t> colours;
        for (std::size_t y = std::size_t(frame->origin.y * 2);
             y < std::min<std::size_t>(bitmap.height,
                                       std::size_t(2 * (frame->origin.y + frame->size.height)));
             y += 3) {
            for (std::size_t x = std::size_t(frame->origin.x * 2);
                 x < std::min<std::size_t>(bitmap.width,
                                           std::size_t(2 * (frame->origin.x + frame->size.width)));
                 x += 3) {
                const auto& p = bitmap.at(x, y);
                colours.insert(std::uint32_t(p.red) << 16 | std::uint32_t(p.green) << 8 | p.blue);
            }
        }
        EXPECT_GT(colours.size(), 4u) << "the web view's area is blank";
        std::filesystem::remove(home() / "veltra-screenshot.png");
    }
};

TEST_F(ProgramBrowserTest, SignsInShowsThePortalAndStartsSignedInTheSecondTime) {
    auto server = startServer();
    // The demo bundle turns the client store on: it synchronises the demo's sample data after the
    // sign-in, and the page asks it for its item types (the cases, the channel and portal pages
    // that the engine reads offline, a stored order case with its rules, file and data views (14
    // types), and the web pages of the portal's native tabs).
    runToPortal({"Launching Veltra Aurivo\u2122 Mobile Client.", "Launch arguments: ",
                 "--qx-passed-through", "application plugins: VeltraMobileSDK.ApplicationPlugin, ",
                 "Login state initial -> waitingForAuthentication",
                 "Login state waitingForAuthentication -> complete", "Root state initial -> app",
                 "Portal status: Signed in. The client store holds 18 item types.",
                 "Portal heading: Demo Portal"},
                {"--disable-animations", "--qx-passed-through"});
    // The login screen finds the keychain's session and finishes without a sign-in (the
    // server's record below holds one sign-in for both runs).
    runToPortal({"Signed in from the keychain.", "Login state waitingForAuthentication -> complete",
                 "Root state initial -> app", "Portal heading: Demo Portal"});

    stop(*server);
    const auto requests = readRecord(record());
    std::string sessionToken;
    bool portalWithSession = false;
    for (const auto& request : requests) {
        if (request.path == "/kxweb/KXAuth/mobile" && request.authorization.starts_with("Bearer "))
            sessionToken = request.authorization;
        if (request.method == "GET" && request.path == "/kxweb/KXAuth" &&
            request.cookie.find("Veltra-RULES=demo-session-") != std::string::npos)
            portalWithSession = true;
    }
    // Signed in once: the second run used the keychain's session.
    EXPECT_EQ(count(requests, "/kxweb/KXRestService/mobile/v1/nologin/operator"), 1);
    EXPECT_FALSE(sessionToken.empty()) << "no browser session was requested with a bearer token";
    EXPECT_TRUE(portalWithSession) << "no portal request carried the browser session";
    // The store's search index replaces the downloaded one.
    EXPECT_EQ(count(requests, "/kxweb/KXRestService/mobile/v1/search/cache"), 0);
    // Analytics were set up once the store was open, in each run; the server's log says so.
    EXPECT_GE(count(requests,
                    "/kxweb/KXRestService/EventLogger/EventAlerts/"
                    "qzEventLoggerConfigurationService"),
              2);
    EXPECT_NE(server->output().find("Analytics configuration fetched (HTTP 200)"),
              std::string::npos)
        << server->output();
}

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

TEST_F(ProgramBrowserTest, SignsInWithOAuthAndSignsInAgainAfterADataReset) {
    auto server = startServer();
    useOAuth();
    // Without the client store, searches go to the items downloaded from the server.
    ASSERT_NO_FATAL_FAILURE(
        editConfiguration({{R"("offline": { "clientStore": { "enabled": true } },)", ""}}));
    const std::map<std::string, std::string> user{{"VELTRA_SIGN_IN", "qx-demo:qx-demo-password"}};

    runToPortal({"Login state waitingForAuthentication -> complete", "Root state initial -> app",
                 "Portal heading: Demo Portal"},
                {}, user);
    // The reset erases the session before the sign-in starts, so it signs in anew.
    const auto reset = runToPortal(
        {"Clearing application data...", "Login state initial -> waitingForAuthentication",
         "Login state waitingForAuthentication -> complete"},
        {"--clear-app-data"}, user);
    EXPECT_EQ(reset.find("Signed in from the keychain."), std::string::npos) << reset;

    stop(*server);
    const auto requests = readRecord(record());
    EXPECT_EQ(count(requests, "/kxweb/KXRestService/oauth2/v1/authorize/login"), 2);
    EXPECT_EQ(count(requests, "/kxweb/KXRestService/mobile/v1/nologin/operator"), 0);
    // Each start refreshes the items searched without the server.
    EXPECT_EQ(count(requests, "/kxweb/KXRestService/mobile/v1/search/cache"), 2);
}

// The native layout: the UI engine builds from the configuration, shows the demo application's
// channel as tabs and loads its landing pages with the signed-in user's token.
TEST_F(ProgramBrowserTest, TheNativeLayoutShowsTheEnginesTabsAndLoadsTheirPages) {
    auto server = startServer();
    // The engine's models reach the terminal at the debug level.
    ASSERT_NO_FATAL_FAILURE(editConfiguration({nativeLayout, debugLog}));

    auto program = startProgram();
    ASSERT_TRUE(program->waitForOutput("Configuring main navigation configuration with 8 items.",
                                       startLimit))
        << program->output();
    for (const char* page : {"ComposedModel.Ready(Root(id=1,", "ComposedModel.Ready(Root(id=2,"})
        EXPECT_TRUE(program->waitForOutput(page, startLimit)) << page << "\n" << program->output();

    // On the screen: the second tab, then "More" for the pages that do not fit, one of which
    // takes the last tab; "Log off" asks first in an alert drawn over the window.
    const auto screen = screenOf(*program);
    ASSERT_TRUE(screen);
    ASSERT_EQ(screen->wait({{"text", "Work"}}).status, 200) << program->output();
    ASSERT_EQ(screen->tapText("Work").status, 200);
    // The engine selects the tab it was asked for on a later turn.
    EXPECT_EQ(screen->wait({{"text", "Work"}, {"selected", true}}).status, 200);
    EXPECT_EQ(selectedTab(*screen), 1);
    ASSERT_EQ(screen->tapText("More").status, 200);
    ASSERT_EQ(screen->wait({{"text", "Team"}}).status, 200) << program->output();
    ASSERT_EQ(screen->tapText("Team").status, 200);
    EXPECT_EQ(gone(*screen, {{"text", "Reports"}}), 200) << "the menu closes";
    EXPECT_EQ(screen->wait({{"text", "More"}, {"selected", true}}).status, 200);
    EXPECT_EQ(selectedTab(*screen), 4);
    ASSERT_EQ(screen->tapText("Log off").status, 200);
    const auto question = screen->wait({{"text", "Are you sure you want to log off?"}});
    ASSERT_EQ(question.status, 200) << program->output();
    const auto shot = screen->command({{"action", "shot"}});
    const auto picture =
        UIImage::imageWithData(std::vector<std::uint8_t>(shot.body.begin(), shot.body.end()));
    ASSERT_TRUE(picture);
    // The alert's box is light, the window around it dimmed.
    const CGPoint box = middleOf(question);
    const auto& bitmap = *picture->bitmap();
    EXPECT_GT(bitmap.at(std::size_t(box.x * 2), std::size_t(box.y * 2)).red, 0xf0);
    EXPECT_LT(bitmap.at(20, std::size_t(box.y * 2)).red, 0xe0);
    ASSERT_EQ(screen->tapText("Cancel").status, 200);
    EXPECT_EQ(gone(*screen, {{"text", "Are you sure you want to log off?"}}), 200);
    stop(*program, "Application will terminate.");
    const auto log = program->output();
    EXPECT_NE(log.find("Root state initial -> app"), std::string::npos) << log;
    EXPECT_EQ(log.find("Error during handling task"), std::string::npos) << log;

    stop(*server);
    const auto requests = readRecord(record());
    const std::string pages = "/kxweb/KXAuth/app/DemoApp/api/application/v2/pages/";
    for (const char* page : {"Home", "Worklist"}) {
        const auto found = std::find_if(requests.begin(), requests.end(),
                                        [&](const auto& r) { return r.path == pages + page; });
        ASSERT_NE(found, requests.end()) << page;
        EXPECT_TRUE(found->authorization.starts_with("Bearer ")) << page;
    }
}

// The native layout offline: the engine's channel and its tabs' pages come from the client store
// that the first synchronisation fills; the server sees no request for them.
TEST_F(ProgramBrowserTest, OfflineTheEngineAnswersTheChannelAndPagesFromTheStore) {
    auto server = startServer();
    ASSERT_NO_FATAL_FAILURE(editConfiguration(
        {nativeLayout,
         {R"("offline": { "clientStore")", R"("offline": { "enabled": true, "clientStore")"},
         debugLog}));

    auto program = startProgram();
    ASSERT_TRUE(program->waitForOutput("Configuring main navigation configuration with 8 items.",
                                       startLimit))
        << program->output();
    for (const char* page : {"ComposedModel.Ready(Root(id=1,", "ComposedModel.Ready(Root(id=2,"})
        EXPECT_TRUE(program->waitForOutput(page, startLimit)) << page << "\n" << program->output();
    stop(*program, "Application will terminate.");
    const auto log = program->output();
    EXPECT_EQ(log.find("Error during handling task"), std::string::npos) << log;

    stop(*server);
    const auto requests = readRecord(record());
    EXPECT_GE(count(requests, "/kxweb/KXRestService/offlinehttp/DataSync/qzSynchronizationService"),
              1);
    const std::string api = "/kxweb/KXAuth/app/DemoApp/api/application/v2/";
    for (const char* path : {"channels/mobile", "pages/Home", "pages/Worklist"})
        EXPECT_EQ(count(requests, api + path), 0) << path;
}

// A push whose category offers actions, arriving while the program is in the background: its
// banner shows a button for each action that needs no typing, and the tapped one sends the
// request the push carries for it to the server.
TEST_F(ProgramBrowserTest, ATappedActionOfAPushsBannerSendsItsRequestToTheServer) {
    auto server = startServer();
    ASSERT_NO_FATAL_FAILURE(editConfiguration({nativeLayout}));
    const auto origin = originOf(*server);
    ASSERT_FALSE(origin.empty()) << server->output();

    auto program = startProgram();
    const auto screen = screenOf(*program);
    ASSERT_TRUE(screen);
    ASSERT_EQ(screen->wait({{"text", "Create"}}).status, 200) << program->output();
    ASSERT_EQ(screen->control({{"name", "background"}}).status, 200);
    const auto decision = [&](const char* value) {
        return boost::json::object{{"url", origin + "/kxweb/KXAuth/decisions"},
                                   {"method", "post"},
                                   {"params", {{"qxDecision", value}}}};
    };
    const boost::json::object payload{
        {"aps",
         {{"alert", {{"title", "Order QX-1001"}, {"body", "Approve the order?"}}},
          {"category", "qyApproval"},
          {"actions", {{"approve", decision("approve")}, {"reject", decision("reject")}}}}}};
    const auto pushed = screen->control({{"name", "push"}, {"payload", payload}});
    ASSERT_EQ(pushed.status, 200) << pushed.body;
    ASSERT_EQ(screen->wait({{"id", "veltra_notification_banner"}}).status, 200)
        << program->output();
    for (const char* title : {"Approve", "Reject"})
        EXPECT_EQ(screen->wait({{"text", title}}).status, 200) << title;
    const auto shot = screen->command({{"action", "shot"}});
    ASSERT_EQ(shot.status, 200);
    TestPictures::write("notification-actions.png",
                        std::vector<std::uint8_t>(shot.body.begin(), shot.body.end()));

    ASSERT_EQ(screen->tap({{"id", "veltra_notification_action_reject"}}).status, 200);
    ASSERT_TRUE(server->waitForOutput("Demo portal: A notification's action sent qxDecision=reject",
                                      startLimit))
        << program->output();
    EXPECT_TRUE(program->waitForOutput(" with reject", startLimit));
    EXPECT_EQ(gone(*screen, {{"id", "veltra_notification_banner"}}), 200);
    // Back in the foreground, as the tap brought it.
    EXPECT_EQ(screen->wait({{"text", "Create"}}).status, 200);
    stop(*program, "Application will terminate.");
    stop(*server);
    EXPECT_EQ(server->occurrences("Demo portal: A notification's action sent "), 1u);
}

// The native layout opens a case from a URL the system hands the app: the case screen shows its
// sub-header, "Summary" and the tabs with the second selected; the unknown widget's tab is a web
// page; the picture shows the screen.
TEST_F(ProgramBrowserTest, AnOpenedCaseURLShowsTheCaseScreenWithItsTabs) {
    auto server = startServer();
    ASSERT_NO_FATAL_FAILURE(editConfiguration({nativeLayout}));
    const auto origin = originOf(*server);
    ASSERT_FALSE(origin.empty()) << server->output();

    auto program = startProgram();
    const auto screen = screenOf(*program);
    ASSERT_TRUE(screen);
    ASSERT_EQ(screen->wait({{"text", "Create"}}).status, 200) << program->output();
    const auto opened = screen->control(
        {{"name", "openURL"}, {"url", origin + "/kxweb/KXAuth/app/DemoApp/case/Q-9"}});
    ASSERT_EQ(opened.status, 200) << opened.body;
    ASSERT_EQ(screen->wait({{"text", "Summary"}}).status, 200) << program->output();
    // The sub-header, the tabs and the selected tab's field.
    for (const char* text : {"Claim nine", "Details", "History", "Notes", "Name"})
        EXPECT_EQ(screen->wait({{"text", text}}).status, 200) << text;

    const auto shot = screen->command({{"action", "shot"}});
    ASSERT_EQ(shot.status, 200);
    const auto image =
        UIImage::imageWithData(std::vector<std::uint8_t>(shot.body.begin(), shot.body.end()));
    ASSERT_TRUE(image);
    EXPECT_GT(image->size().width, 0);
    stop(*program, "Application will terminate.");
    stop(*server);
    const auto requests = readRecord(record());
    EXPECT_EQ(count(requests,
                    "/kxweb/KXAuth/app/DemoApp/api/application/v2/cases/"
                    "ORG-APP-WORK Q-9/views/qyDetails"),
              1);
}

// The opened case's assignments as a person uses them: the card collapses under its header, and
// a second run of the program shows it collapsed still; expanded again, "Go" opens the
// assignment's form in the drawer.
TEST_F(ProgramBrowserTest, ACasesAssignmentsStayCollapsedInTheNextRunAndGoOpensTheForm) {
    auto server = startServer();
    ASSERT_NO_FATAL_FAILURE(editConfiguration({nativeLayout}));
    const auto origin = originOf(*server);
    ASSERT_FALSE(origin.empty()) << server->output();
    const auto openCase = [&](const ScreenDriver& screen, ProgramProcess& program) {
        ASSERT_EQ(screen.wait({{"text", "Create"}}).status, 200) << program.output();
        const auto opened = screen.control(
            {{"name", "openURL"}, {"url", origin + "/kxweb/KXAuth/app/DemoApp/case/Q-9"}});
        ASSERT_EQ(opened.status, 200) << opened.body;
        ASSERT_EQ(screen.wait({{"text", "Assignments (2)"}}).status, 200) << program.output();
    };

    {
        auto program = startProgram();
        const auto screen = screenOf(*program);
        ASSERT_TRUE(screen);
        ASSERT_NO_FATAL_FAILURE(openCase(*screen, *program));
        EXPECT_EQ(screen->wait({{"text", "Go"}}).status, 200);
        EXPECT_EQ(screen->wait({{"text", "Review"}}).status, 200);
        const auto shot = screen->command({{"action", "shot"}});
        ASSERT_EQ(shot.status, 200);
        TestPictures::write("case-assignments.png",
                            std::vector<std::uint8_t>(shot.body.begin(), shot.body.end()));
        ASSERT_EQ(screen->tapText("Assignments (2)").status, 200);
        EXPECT_EQ(gone(*screen, {{"text", "Go"}}), 200) << program->output();
        stop(*program, "Application will terminate.");
    }

    auto program = startProgram();
    const auto screen = screenOf(*program);
    ASSERT_TRUE(screen);
    ASSERT_NO_FATAL_FAILURE(openCase(*screen, *program));
    EXPECT_EQ(screen->wait({{"text", "Details"}}).status, 200);
    EXPECT_EQ(gone(*screen, {{"text", "Go"}}), 200) << "still collapsed";
    ASSERT_EQ(screen->tapText("Assignments (2)").status, 200);
    ASSERT_EQ(screen->wait({{"text", "Go"}}).status, 200) << program->output();
    ASSERT_EQ(screen->tapText("Go").status, 200);
    EXPECT_EQ(screen->wait({{"text", "Ada Lovelace"}}).status, 200) << program->output();
    stop(*program, "Application will terminate.");
    stop(*server);
    const auto requests = readRecord(record());
    EXPECT_GE(count(requests,
                    "/kxweb/KXAuth/app/DemoApp/api/application/v2/assignments/"
                    "ASSIGN-WORKLIST ORG-APP-WORK Q-9!REVIEW"),
              1);
}

// A form's scroll view named by its identifier scrolls the form, also where a field that scrolls
// itself (a text area, a rich text's page) lies over its middle and would take a scroll there.
TEST_F(ProgramBrowserTest, AScrollOfTheNamedFormMovesTheFormOverAFieldThatScrolls) {
    auto server = startServer();
    ASSERT_NO_FATAL_FAILURE(editConfiguration({nativeLayout}));
    const auto origin = originOf(*server);
    ASSERT_FALSE(origin.empty()) << server->output();
    auto program = startProgram();
    const auto screen = screenOf(*program);
    ASSERT_TRUE(screen);
    ASSERT_EQ(screen->wait({{"text", "Create"}}).status, 200) << program->output();
    ASSERT_EQ(
        screen
            ->control({{"name", "openURL"}, {"url", origin + "/kxweb/KXAuth/app/DemoApp/case/Q-9"}})
            .status,
        200);
    ASSERT_EQ(screen->wait({{"text", "Go"}}).status, 200) << program->output();
    ASSERT_EQ(screen->tapText("Go").status, 200);
    ASSERT_EQ(screen->wait({{"text", "Email"}}).status, 200) << program->output();
    // The frame ({x, y, width, height}) of the first view whose `key` is `value`.
    const auto frame = [&](const char* key, const std::string& value) {
        const auto tree = screen->command({{"action", "tree"}}).json();
        for (const auto& view : tree.at("views").as_array()) {
            const auto* found = view.as_object().if_contains(key);
            if (found && found->is_string() && found->as_string() == value) {
                const auto& numbers = view.at("frame").as_array();
                return std::array<double, 4>{
                    numbers[0].to_number<double>(), numbers[1].to_number<double>(),
                    numbers[2].to_number<double>(), numbers[3].to_number<double>()};
            }
        }
        ADD_FAILURE() << "no view with " << key << " " << value;
        return std::array<double, 4>{};
    };
    const auto form = frame("id", "vka_form_scrollview");
    const double middle = form[1] + form[3] / 2;
    // The form moved, by a point beside its fields, until the notes' text area lies over its
    // middle.
    const auto notes = frame("kind", "FormTextArea");
    ASSERT_EQ(screen
                  ->command({{"action", "scroll"},
                             {"x", 8},
                             {"y", middle},
                             {"dx", 0},
                             {"dy", notes[1] + notes[3] / 2 - middle}})
                  .status,
              200);
    const auto over = frame("kind", "FormTextArea");
    ASSERT_LT(over[1], middle);
    ASSERT_GT(over[1] + over[3], middle);

    ASSERT_EQ(
        screen
            ->command({{"action", "scroll"}, {"id", "vka_form_scrollview"}, {"dx", 0}, {"dy", 100}})
            .status,
        200);
    EXPECT_EQ(frame("kind", "FormTextArea")[1], over[1] - 100);
    stop(*program, "Application will terminate.");
    stop(*server);
}

// Opens the native layout's case search under "More" and types `phrase` into its field.
void searchForCases(const ScreenDriver& screen, ProgramProcess& program, const char* phrase) {
    ASSERT_EQ(screen.wait({{"text", "More"}}).status, 200) << program.output();
    ASSERT_EQ(screen.tapText("More").status, 200);
    ASSERT_EQ(screen.wait({{"text", "Search"}}).status, 200) << program.output();
    ASSERT_EQ(screen.tapText("Search").status, 200);
    ASSERT_EQ(screen.wait({{"id", "vka_case_search_field"}}).status, 200) << program.output();
    ASSERT_EQ(screen.tap({{"id", "vka_case_search_field"}}).status, 200);
    ASSERT_EQ(screen.type(phrase).status, 200);
}

// The native layout's case search as a person uses it: "Search" under "More", a phrase typed
// into its bar lists the server's cases that hold it, the picture shows them, and a tapped row
// opens that case's screen.
TEST_F(ProgramBrowserTest, TheCaseSearchListsTheServersCasesAndOpensATappedOne) {
    auto server = startServer();
    ASSERT_NO_FATAL_FAILURE(editConfiguration({nativeLayout}));

    auto program = startProgram();
    const auto screen = screenOf(*program);
    ASSERT_TRUE(screen);
    ASSERT_NO_FATAL_FAILURE(searchForCases(*screen, *program, "qxorder"));
    for (const char* text : {"3 result(s)", "qxorder of chairs", "Claim for the qxorder window"})
        EXPECT_EQ(screen->wait({{"text", text}}).status, 200) << text << "\n" << program->output();
    // The picture holds the first row's dark title on the light screen.
    const auto row = screen->wait({{"text", "Claim for the qxorder window"}});
    ASSERT_EQ(row.status, 200);
    const auto picture = screen->command({{"action", "shot"}});
    ASSERT_EQ(picture.status, 200);
    const auto decoded =
        UIImage::imageWithData(std::vector<std::uint8_t>(picture.body.begin(), picture.body.end()));
    ASSERT_TRUE(decoded);
    const CGPoint title = middleOf(row);
    std::size_t darkInRow = 0;
    for (std::size_t x = 0; x < decoded->bitmap()->width; ++x) {
        const auto& pixel = decoded->bitmap()->at(x, std::size_t(title.y * 2));
        darkInRow += pixel.red + pixel.green + pixel.blue < 300;
    }
    EXPECT_GT(darkInRow, 10u) << "no row title in the picture";

    ASSERT_EQ(screen->tapText("Claim for the qxorder window").status, 200);
    for (const char* text : {"Summary", "Claim nine"})
        EXPECT_EQ(screen->wait({{"text", text}}).status, 200) << text << "\n" << program->output();
    stop(*program, "Application will terminate.");
    stop(*server);
    const auto requests = readRecord(record());
    const std::string api = "/kxweb/KXAuth/app/DemoApp/api/application/v2/";
    // One search for the phrase typed in one go.
    EXPECT_EQ(count(requests, api + "data_views/D_qySearch"), 1);
}

// Back from a case the search opened, by the bar's back button, shows the search as it was: the
// bar with the search field in front, drawn in the bar's colours under the status bar's, where a
// finger reaches the field; its result, which opens the case again; and the More menu opened over
// it draws the bars as before.
TEST_F(ProgramBrowserTest, BackFromACaseTheSearchOpenedShowsTheSearchAsItWas) {
    auto server = startServer();
    ASSERT_NO_FATAL_FAILURE(editConfiguration({nativeLayout}));
    auto program = startProgram();
    const auto screen = screenOf(*program);
    ASSERT_TRUE(screen);
    ASSERT_NO_FATAL_FAILURE(searchForCases(*screen, *program, "Claim"));
    const char* result = "Claim for the qxorder window";
    ASSERT_EQ(screen->wait({{"text", result}}).status, 200) << program->output();
    const auto searching = screen->wait({{"id", "vka_case_search_field"}});
    // The status bar's band and the bar's own colour beside the field, in the window's points.
    const std::vector<CGPoint> bars{{195, 20}, {195, topOf(searching) - 4}};
    const auto coloursAt = [&](const std::string& png) {
        std::vector<std::uint32_t> colours;
        const auto picture =
            UIImage::imageWithData(std::vector<std::uint8_t>(png.begin(), png.end()));
        if (!picture)
            return colours;
        for (const auto& point : bars) {
            const auto& pixel =
                picture->bitmap()->at(std::size_t(point.x * 2), std::size_t(point.y * 2));
            colours.push_back(std::uint32_t(pixel.red) << 16 | std::uint32_t(pixel.green) << 8 |
                              pixel.blue);
        }
        return colours;
    };
    const auto before = coloursAt(screen->command({{"action", "shot"}}).body);
    ASSERT_EQ(before.size(), bars.size());
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        ASSERT_EQ(screen->tapText(result).status, 200);
        ASSERT_EQ(screen->wait({{"text", "Summary"}}).status, 200) << program->output();
        const auto back = backButtonInTree(screen->command({{"action", "tree"}}).body);
        ASSERT_TRUE(back) << screen->command({{"action", "tree"}}).body;
        ASSERT_EQ(screen
                      ->tap({{"x", back->origin.x + back->size.width / 2},
                             {"y", back->origin.y + back->size.height / 2}})
                      .status,
                  200);
        ASSERT_EQ(screen->wait({{"text", "Summary"}, {"gone", true}}).status, 200);
        ASSERT_EQ(screen->wait({{"text", result}}).status, 200)
            << screen->command({{"action", "tree"}}).body;
        const auto field = screen->wait({{"id", "vka_case_search_field"}});
        ASSERT_EQ(field.status, 200) << screen->command({{"action", "tree"}}).body;
        EXPECT_EQ(topOf(field), topOf(searching));
        EXPECT_EQ(coloursAt(screen->command({{"action", "shot"}}).body), before);
        // Not covered by the screen under it.
        const auto tapped = screen->tap({{"id", "vka_case_search_field"}});
        EXPECT_EQ(tapped.status, 200) << tapped.body;
    }
    ASSERT_EQ(screen->tapText("More").status, 200);
    ASSERT_EQ(screen->wait({{"text", "Team"}}).status, 200);
    EXPECT_EQ(coloursAt(screen->command({{"action", "shot"}}).body).front(), before.front());
    stop(*program, "Application will terminate.");
    stop(*server);
}

// The native layout as a person uses it through the screen's commands: the Create tab's sheet
// creates a case, whose form of every field kind opens in the drawer; the picture shows it; the
// drawer drags closed and open again.
TEST_F(ProgramBrowserTest, ATappedCreateActionOpensTheCasesFormInTheDrawer) {
    auto server = startServer();
    ASSERT_NO_FATAL_FAILURE(editConfiguration({nativeLayout}));

    auto program = startProgram();
    const auto screen = screenOf(*program);
    ASSERT_TRUE(screen);
    ASSERT_EQ(screen->wait({{"text", "Create"}}).status, 200) << program->output();
    ASSERT_EQ(screen->tapText("Create").status, 200) << program->output();
    ASSERT_EQ(screen->wait({{"text", "Order"}}).status, 200) << program->output();
    ASSERT_EQ(screen->tapText("Order").status, 200) << program->output();
    ASSERT_EQ(screen->wait({{"text", "New Order (O-1001) - Review"}}).status, 200)
        << program->output();
    ASSERT_EQ(screen->wait({{"text", "Ada Lovelace"}}).status, 200) << program->output();

    // Typed into the form's first field, and the keyboard put away with its return key.
    ASSERT_EQ(screen->tapText("Ada Lovelace").status, 200);
    ASSERT_EQ(screen->type(" King").status, 200);
    ASSERT_EQ(screen->key("return").status, 200);
    EXPECT_EQ(screen->wait({{"text", "Ada Lovelace King"}}).status, 200);

    // The depot's location row: its address over a map preview marking it.
    const auto tree = screen->command({{"action", "tree"}});
    ASSERT_EQ(tree.status, 200);
    EXPECT_NE(tree.body.find("FormLocationCell"), std::string::npos) << tree.body;
    EXPECT_NE(tree.body.find("MKMapView"), std::string::npos) << tree.body;
    EXPECT_NE(tree.body.find("Damrak 1, Amsterdam"), std::string::npos) << tree.body;

    // The picture is no blank page: the drawer's white sheet holds the form's dark texts.
    const auto shot = screen->command({{"action", "shot"}});
    ASSERT_EQ(shot.status, 200);
    const auto image =
        UIImage::imageWithData(std::vector<std::uint8_t>(shot.body.begin(), shot.body.end()));
    ASSERT_TRUE(image);
    const auto& bitmap = *image->bitmap();
    std::size_t dark = 0, light = 0;
    for (std::size_t y = 0; y < bitmap.height; ++y)
        for (std::size_t x = 0; x < bitmap.width; ++x) {
            const auto& pixel = bitmap.at(x, y);
            const int sum = pixel.red + pixel.green + pixel.blue;
            dark += sum < 200;
            light += sum > 700;
        }
    EXPECT_GT(dark, bitmap.width * bitmap.height / 200) << "no text in the picture";
    EXPECT_GT(light, bitmap.width * bitmap.height / 4) << "no drawer in the picture";
    // The drawer's header is white between its buttons and its title: the dimmed case under
    // the sheet does not show through.
    const auto titleLabel = screen->wait({{"id", "vka_drawer_title_label"}});
    ASSERT_EQ(titleLabel.status, 200);
    const auto gapRow = std::size_t((topOf(titleLabel) - 4) * 2);
    std::size_t dimmed = 0;
    for (std::size_t x = 120; x < 460; ++x) {
        const auto& pixel = bitmap.at(x, gapRow);
        dimmed += pixel.red + pixel.green + pixel.blue < 700;
    }
    EXPECT_EQ(dimmed, 0u) << "the case shows through the drawer's header";

    // Dragged down by its title, the drawer collapses to its top and the form's fields leave the
    // screen; dragged up again, it opens where it was, the fields as they were typed.
    const std::string title = "New Order (O-1001) - Review";
    const auto open = screen->wait({{"text", title}});
    ASSERT_EQ(open.status, 200);
    const auto drag = [&](double dy) {
        return screen->command({{"action", "swipe"}, {"text", title}, {"dy", dy}}).status;
    };
    ASSERT_EQ(drag(600), 200) << program->output();
    EXPECT_EQ(gone(*screen, {{"text", "Ada Lovelace King"}}), 200) << program->output();
    const auto collapsed = screen->wait({{"text", title}});
    ASSERT_EQ(collapsed.status, 200) << "the collapsed drawer keeps its title on the screen";
    // The demo device's window is 844 points high; a collapsed drawer shows its top 81.
    EXPECT_GT(topOf(collapsed), 844 - 81 - 1);
    EXPECT_LT(topOf(collapsed), 844);
    ASSERT_EQ(drag(-600), 200) << program->output();
    EXPECT_EQ(screen->wait({{"text", "Ada Lovelace King"}}).status, 200) << program->output();
    const auto reopened = screen->wait({{"text", title}});
    ASSERT_EQ(reopened.status, 200);
    EXPECT_DOUBLE_EQ(topOf(reopened), topOf(open));

    stop(*program, "Application will terminate.");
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
    EXPECT_NE(
        log.find("Cannot load configuration, error: " + (bundle() / "configuration.json").string() +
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

// The unattended sign-in types the password once: a refused one ends the sign-in with the
// reason instead of submitting the form again and again.
TEST_F(ProgramBrowserTest, AWrongPasswordIsTypedOnceAndReportedAsRefused) {
    auto server = startServer();
    useOAuth();
    auto program = startProgram({}, {{"VELTRA_SIGN_IN", "qx-demo:not-the-password"}});
    ASSERT_TRUE(program->waitForOutput("The server refused the user name or password.", startLimit))
        << program->output();
    EXPECT_TRUE(
        program->waitForOutput("Login state waitingForAuthentication -> initial", startLimit));
    stop(*program, "Application will terminate.");
    EXPECT_EQ(program->output().find("Login cancelled by user"), std::string::npos);
    stop(*server);
    EXPECT_EQ(count(readRecord(record()), "/kxweb/KXRestService/oauth2/v1/authorize/login"), 1);
}

// Each demo server of a restart may listen on another port: the session of the first one is
// not used against the second, whose user signs in afresh.
TEST_F(ProgramBrowserTest, ARestartAgainstAServerOnAnotherPortSignsInAfresh) {
    auto first = startServer();
    runToPortal({"Root state initial -> app", "Portal heading: Demo Portal"});
    stop(*first);
    std::filesystem::remove(record());

    auto second = startServer();
    const auto log = runToPortal({"Root state initial -> app", "Portal heading: Demo Portal"});
    EXPECT_NE(log.find("The stored session belongs to http://127.0.0.1:"), std::string::npos)
        << log;
    EXPECT_EQ(log.find("Signed in from the keychain."), std::string::npos) << log;
    EXPECT_EQ(log.find("Could not connect to the server"), std::string::npos) << log;
    stop(*second);
    // The second server's own sign-in.
    EXPECT_EQ(count(readRecord(record()), "/kxweb/KXRestService/mobile/v1/nologin/operator"), 1);
}

// The demo server keeps its sign-ins in a file across its restarts: a user who signed in with
// OAuth is still signed in after both the server and the client start again, and the refresh
// token of the first run still renews an access token that has expired since.
TEST_F(ProgramBrowserTest, AnOAuthSignInOutlivesARestartOfTheDemoServerAndTheClient) {
    const auto state = (folder() / "server-state.json").string();
    auto server = startServer({"--state", state});
    useOAuth();
    runToPortal({"Login state waitingForAuthentication -> complete", "Portal heading: Demo Portal"},
                {}, {{"VELTRA_SIGN_IN", "qx-demo:qx-demo-password"}});

    server = restartServer(std::move(server), {"--state", state}, true);
    EXPECT_TRUE(server->waitForOutput("Demo server: kept the sign-ins of its earlier run", 5s))
        << server->output();
    ASSERT_EQ(postToSwitch(*server, "/kxweb/oauth/scenario", "expire"), 200);
    auto run = startOnThePortal();
    ASSERT_TRUE(run.page);
    auto& program = run.program;
    const auto& screen = run.screen;
    const auto& page = run.page;
    // The Customers list wants a live token: the expired one is renewed on the way.
    ASSERT_EQ(screen->command(tapOnPageButton(*page, 88)).status, 200);
    ASSERT_EQ(screen->wait({{"text", "qx item 0"}}, 30).status, 200)
        << screen->command({{"action", "tree"}}).body << program->output();
    const auto log = program->output();
    EXPECT_NE(log.find("Signed in from the keychain."), std::string::npos) << log;
    EXPECT_EQ(log.find("The refresh token is no longer valid"), std::string::npos) << log;
    EXPECT_EQ(log.find("Login state waitingForAuthentication -> initial"), std::string::npos)
        << log;
    stop(*program, "Application will terminate.");
    stop(*server);
    const auto requests = readRecord(record());
    EXPECT_EQ(count(requests, "/kxweb/KXRestService/oauth2/v1/authorize/login"), 0);
    EXPECT_GE(std::count_if(requests.begin(), requests.end(),
                            [](const auto& request) { return request.grant == "refresh_token"; }),
              1);
}

// A run that signs in another way than the stored session did (with OAuth after an anonymous
// run) does not go on with that session: the person signs in. Nor does a run against a server
// that cannot be reached lose the good server's session: its login screen offers to try again,
// and the next run against the good server is still signed in, as is the next anonymous run.
TEST_F(ProgramBrowserTest, AStoredSessionIsUsedOnlyByItsOwnServerAndWayOfSigningIn) {
    auto server = startServer();
    runToPortal(
        {"Login state waitingForAuthentication -> complete", "Portal heading: Demo Portal"});
    const auto configured = readFile(bundle() / "configuration.json");

    useOAuth();
    {
        auto program = startProgram();
        const auto screen = screenOf(*program);
        ASSERT_TRUE(screen);
        EXPECT_EQ(screen->wait({{"text", "Get started"}}, 30).status, 200) << program->output();
        const auto log = program->output();
        EXPECT_NE(log.find("The stored session was signed in anonymously"), std::string::npos)
            << log;
        EXPECT_EQ(log.find("Signed in from the keychain."), std::string::npos) << log;
        stop(*program, "Application will terminate.");
    }

    // A server URL where nothing answers: a port that was free a moment ago.
    const auto origin = originOf(*server);
    std::string unreachable;
    {
        LocalServer probe;
        unreachable = probe.baseURL();
    }
    ASSERT_NO_FATAL_FAILURE(editConfiguration(
        {{"\"anonymousAccess\": false", "\"anonymousAccess\": true"}, {origin, unreachable}}));
    {
        auto program = startProgram();
        const auto screen = screenOf(*program);
        ASSERT_TRUE(screen);
        EXPECT_EQ(screen->wait({{"text", "No available connection"}}, 30).status, 200)
            << program->output();
        EXPECT_EQ(screen->wait({{"text", "Try again"}}, 5).status, 200)
            << screen->command({{"action", "tree"}}).body;
        EXPECT_NE(program->output().find("The stored session belongs to " + origin),
                  std::string::npos)
            << program->output();
        // Tried again, it fails again, and says so again.
        ASSERT_EQ(screen->tapText("Try again").status, 200);
        EXPECT_TRUE(program->waitForOutput(
            "Login state waitingForAuthentication -> initial", 60s,
            program->occurrences("Login state waitingForAuthentication -> initial") + 1))
            << program->output();
        EXPECT_EQ(screen->wait({{"text", "Try again"}}, 30).status, 200);
        stop(*program, "Application will terminate.");
    }

    std::ofstream(bundle() / "configuration.json", std::ios::trunc) << configured;
    runToPortal({"Signed in from the keychain.", "Portal heading: Demo Portal"});
    stop(*server);
    // One anonymous sign-in for every run.
    EXPECT_EQ(count(readRecord(record()), "/kxweb/KXRestService/mobile/v1/nologin/operator"), 1);
}

// A demo server started again without what it knew (its sign-ins and browser sessions): the
// portal's next page is refused, the session ends and the person is asked to sign in again,
// rather than an error whose "Try again" meets the same refusal for ever.
TEST_F(ProgramBrowserTest, AServerThatForgotTheSessionSendsThePersonToSignInAgain) {
    auto server = startServer();
    useOAuth();
    runToPortal({"Login state waitingForAuthentication -> complete", "Portal heading: Demo Portal"},
                {}, {{"VELTRA_SIGN_IN", "qx-demo:qx-demo-password"}});
    auto run = startOnThePortal();
    ASSERT_TRUE(run.page);
    auto& program = run.program;
    const auto& screen = run.screen;
    const auto& page = run.page;

    // The server goes: the device page, by the portal's bottom button, cannot be reached.
    const auto origin = originOf(*server);
    stop(*server);
    ASSERT_EQ(screen->command(tapOnPageButton(*page, 16)).status, 200);
    ASSERT_EQ(screen->wait({{"text", "Try again"}}, 30).status, 200)
        << screen->command({{"action", "tree"}}).body << program->output();
    // It comes back on its port without what it knew, and the person tries again.
    server = startServer({"--port", origin.substr(origin.rfind(':') + 1)});
    ASSERT_EQ(originOf(*server), origin);
    useOAuth();
    ASSERT_EQ(screen->tapText("Try again").status, 200);
    // The session is gone: a restart screen on the way may offer its button first.
    const auto deadline = std::chrono::steady_clock::now() + 60s;
    bool signInAsked = false;
    while (!signInAsked && std::chrono::steady_clock::now() < deadline) {
        const auto tree = screen->command({{"action", "tree"}}).body;
        ASSERT_EQ(tree.find("Unexpected server response"), std::string::npos) << tree;
        if (tree.find("vka_login_button") != std::string::npos) {
            signInAsked = true;
            break;
        }
        if (tree.find("Restart application") != std::string::npos)
            screen->tapText("Restart application");
        std::this_thread::sleep_for(200ms);
    }
    ASSERT_TRUE(signInAsked) << screen->command({{"action", "tree"}}).body << program->output();
    stop(*program, "Application will terminate.");
    stop(*server);
}

// The error view that takes the place of a page that failed covers it: none of the portal's
// header shows through it, and nothing of the page is under its icon or button.
TEST_F(ProgramBrowserTest, TheErrorViewCoversThePageItReplaces) {
    auto server = startServer();
    auto run = startOnThePortal();
    ASSERT_TRUE(run.page);
    auto& program = run.program;
    const auto& screen = run.screen;
    const auto& page = run.page;
    // The portal's header along the page's top.
    const auto headerPoints = [&] {
        std::vector<CGPoint> points;
        for (double x = page->origin.x + 8; x < page->origin.x + page->size.width - 8; x += 24)
            points.push_back({x, page->origin.y + 8});
        return points;
    }();
    const auto headerShows = [&] {
        const auto png = screen->command({{"action", "shot"}}).body;
        const auto picture =
            UIImage::imageWithData(std::vector<std::uint8_t>(png.begin(), png.end()));
        EXPECT_TRUE(picture);
        return picture && std::any_of(headerPoints.begin(), headerPoints.end(), [&](CGPoint point) {
                   return headerColourAt(*picture, point);
               });
    };
    ASSERT_TRUE(headerShows());

    ASSERT_EQ(postToSwitch(*server, "/kxweb/portal/scenario", "fail"), 200);
    ASSERT_EQ(screen->command(tapOnPageButton(*page, 16)).status, 200);
    ASSERT_EQ(screen->wait({{"text", "No available connection"}}, 30).status, 200)
        << screen->command({{"action", "tree"}}).body << program->output();
    ASSERT_EQ(screen->wait({{"text", "Try again"}}, 10).status, 200);
    EXPECT_FALSE(headerShows()) << "the page shows through the error view";
    // Its button answers: the portal is back.
    ASSERT_EQ(postToSwitch(*server, "/kxweb/portal/scenario", "plain"), 200);
    ASSERT_EQ(screen->tapText("Try again").status, 200);
    EXPECT_EQ(gone(*screen, {{"text", "No available connection"}}), 200);
    stop(*program, "Application will terminate.");
    stop(*server);
}

// A person signs in on the screen: "Get started" shows the server's login page in a sheet over
// the login screen, where the user name and password are typed; the sheet goes and the portal
// comes. "Cancel" on a second sheet ends that sign-in as the person's, the login screen stays.
TEST_F(ProgramBrowserTest, SignsInByTypingIntoTheLoginPageInASheetOnTheScreen) {
    auto server = startServer();
    useOAuth();
    auto program = startProgram();
    const auto screen = screenOf(*program);
    ASSERT_TRUE(screen);
    ASSERT_EQ(screen->wait({{"text", "Get started"}}, 30).status, 200) << program->output();

    // Closed by the person: no sign-in, the login screen waits again.
    ASSERT_EQ(screen->tapText("Get started").status, 200);
    ASSERT_EQ(screen->wait({{"id", "veltra_web_authentication_sheet"}}, 30).status, 200)
        << program->output();
    ASSERT_EQ(screen->tap({{"id", "veltra_web_authentication_cancel"}}).status, 200);
    ASSERT_EQ(
        screen
            ->command(
                {{"action", "wait"}, {"id", "veltra_web_authentication_sheet"}, {"gone", true}})
            .status,
        200);
    ASSERT_TRUE(
        program->waitForOutput("Login state waitingForAuthentication -> initial", startLimit))
        << program->output();

    const auto loginButton = screen->wait({{"id", "vka_login_button"}}, 30);
    ASSERT_EQ(loginButton.status, 200) << program->output();
    ASSERT_EQ(screen->tap({{"id", "vka_login_button"}}).status, 200);
    // The bar names the page once it has loaded.
    ASSERT_EQ(screen->wait({{"text", "Sign in"}}, 30).status, 200) << program->output();
    ASSERT_EQ(screen->tap({{"id", "veltra_web_authentication_page"}}).status, 200);
    EXPECT_EQ(screen->key("tab").status, 200);
    EXPECT_EQ(screen->type("qx-demo").status, 200);
    EXPECT_EQ(screen->key("tab").status, 200);
    EXPECT_EQ(screen->type("qx-demo-password").status, 200);
    EXPECT_EQ(screen->key("return").status, 200);
    EXPECT_EQ(screen
                  ->command({{"action", "wait"},
                             {"id", "veltra_web_authentication_sheet"},
                             {"gone", true},
                             {"seconds", 30}})
                  .status,
              200)
        << program->output();
    ASSERT_TRUE(program->waitForOutput("Portal heading: Demo Portal", startLimit))
        << program->output();
    EXPECT_NE(program->output().find("Login state waitingForAuthentication -> complete"),
              std::string::npos);
    stop(*program, "Application will terminate.");
    stop(*server);
    EXPECT_EQ(count(readRecord(record()), "/kxweb/KXRestService/oauth2/v1/authorize/login"), 1);
}

// The screen's own page in a browser (a web view of the test's headless Chromium), used as a
// person does: clicks on the picture, keys typed on it. The test only watches through the command
// channel (where views are, whether the sheet went); everything it does goes through the page.
class ScreenPage {
  public:
    explicit ScreenPage(const std::string& url)
        : window_(UIWindow::make(CGRect::make(0, 0, 900, 1000))), webView_(WKWebView::make()) {
        webView_->setFrame(window_->bounds());
        window_->addSubview(webView_);
        window_->layoutIfNeeded();
        webView_->setNavigationDelegate(log_);
        loaded_ = loadAndWait(*webView_, URLRequest(*URL::make(url)), *log_) &&
                  waitForScript(*webView_, "!!document.querySelector('#screen canvas')", 60s);
    }
    bool loaded() const { return loaded_; }

    // Where the window's point (in points) is on the page.
    CGPoint onPage(CGPoint window) {
        const auto box = evaluateText(*webView_,
                                      "(() => { const b = document.querySelector('#screen canvas')"
                                      ".getBoundingClientRect(); return b.left + ',' + b.top + "
                                      "',' + b.width; })()")
                             .value_or("0,0,0");
        double left = 0, top = 0, width = 0;
        std::sscanf(box.c_str(), "%lf,%lf,%lf", &left, &top, &width);
        const double scale = width / 390;  // the picture shows the 390-point window
        return {left + window.x * scale, top + window.y * scale};
    }
    // A click on the page at `at` (page coordinates).
    void click(CGPoint at) { tapWindow(*window_, at); }
    void clickWindow(CGPoint window) { click(onPage(window)); }
    // Keys pressed on the focused picture, one by one.
    void press(const std::string& keys) {
        for (const char key : keys)
            webView_->pressKey(std::string(1, key));
    }
    void pressNamed(const std::string& key) { webView_->pressKey(key); }
    // What the page says about the last command.
    std::string status() {
        return evaluateText(*webView_, "document.getElementById('status').textContent")
            .value_or("<nothing>");
    }

    // The page as the browser shows it now.
    std::shared_ptr<UIImage> picture() {
        std::optional<Result<std::vector<std::uint8_t>>> png;
        webView_->takeSnapshot([&](auto result) { png = std::move(result); });
        if (!pumpMainQueueUntil([&] { return png.has_value(); }, 20s) || !*png)
            return nullptr;
        return UIImage::imageWithData(png->value());
    }

    // The middle of the topmost patch of `colour` in the picture, in page coordinates.
    std::optional<CGPoint> find(std::uint8_t red, std::uint8_t green, std::uint8_t blue) {
        const auto image = picture();
        if (!image)
            return std::nullopt;
        const auto& bitmap = *image->bitmap();
        const double scale = double(bitmap.width) / window_->bounds().size.width;
        double sumX = 0, sumY = 0;
        std::size_t count = 0;
        const auto near = [](int a, int b) { return std::abs(a - b) <= 12; };
        // The topmost patch: the rows that have the colour, from the first to the next without.
        for (std::size_t y = 0; y < bitmap.height; ++y) {
            std::size_t inRow = 0;
            for (std::size_t x = 0; x < bitmap.width; ++x) {
                const auto& p = bitmap.at(x, y);
                if (near(p.red, red) && near(p.green, green) && near(p.blue, blue)) {
                    sumX += double(x);
                    sumY += double(y);
                    ++inRow;
                }
            }
            count += inRow;
            if (inRow == 0 && count > 0)
                break;
        }
        // A patch a finger can hit, not a few blended pixels.
        if (count < std::size_t(200 * scale * scale))
            return std::nullopt;
        return CGPoint{sumX / double(count) / scale, sumY / double(count) / scale};
    }
    std::optional<CGPoint> waitFor(std::uint8_t red, std::uint8_t green, std::uint8_t blue) {
        std::optional<CGPoint> found;
        pumpMainQueueUntil([&] { return (found = find(red, green, blue)).has_value(); }, 60s);
        return found;
    }
    // The patch once it has stayed in place for a second: the page around it may still be
    // filling in its lines, which moves what follows them.
    std::optional<CGPoint> waitForSettled(std::uint8_t red, std::uint8_t green, std::uint8_t blue) {
        std::optional<CGPoint> found, last;
        auto since = std::chrono::steady_clock::now();
        pumpMainQueueUntil(
            [&] {
                found = find(red, green, blue);
                const auto now = std::chrono::steady_clock::now();
                if (!found || !last || std::abs(found->x - last->x) > 1 ||
                    std::abs(found->y - last->y) > 1) {
                    last = found;
                    since = now;
                    return false;
                }
                return now - since >= 1s;
            },
            60s);
        return found;
    }
    bool waitUntilGone(std::uint8_t red, std::uint8_t green, std::uint8_t blue) {
        return pumpMainQueueUntil([&] { return !find(red, green, blue); }, 60s);
    }

  private:
    std::shared_ptr<UIWindow> window_;
    std::shared_ptr<WKWebView> webView_;
    std::shared_ptr<NavigationLog> log_ = std::make_shared<NavigationLog>();
    bool loaded_ = false;
};

// The point a command's "x" and "y" name.
CGPoint pointOf(const boost::json::object& command) {
    return {command.at("x").to_number<double>(), command.at("y").to_number<double>()};
}

// A person in a browser on the screen's page leaves each screen the portal leads to by what that
// screen shows: the Customers list by its "Close", the device page by its "Portal" link (#3d4a7a)
// back to the portal; Escape with nothing being edited goes back too.
TEST_F(ProgramBrowserTest, EveryScreenThePortalLeadsToHasAWayBackThatAPersonClicks) {
    auto server = startServer();
    auto program = startProgram();
    const auto screen = screenOf(*program);
    ASSERT_TRUE(screen);
    const auto url = readFile(home() / "screen-url");
    ScreenPage browser(url.substr(0, url.find('\n')));
    ASSERT_TRUE(browser.loaded());
    const auto page = portalOnScreen(*program, *screen);
    ASSERT_TRUE(page);

    // The Customers list, presented over the portal.
    browser.clickWindow(pointOf(tapOnPageButton(*page, 88)));
    ASSERT_EQ(screen->wait({{"text", "qx item 0"}}, 30).status, 200) << browser.status();
    const auto close = screen->wait({{"id", "vka_list_close"}}, 10);
    ASSERT_EQ(close.status, 200) << screen->command({{"action", "tree"}}).body;
    const boost::json::value closeAnswer = close.json();
    const auto& closePoint = closeAnswer.at("point").as_array();
    browser.clickWindow({closePoint[0].to_number<double>(), closePoint[1].to_number<double>()});
    EXPECT_EQ(gone(*screen, {{"text", "qx item 0"}}), 200) << browser.status();

    // The device page, and its link back: each page's load is logged.
    const auto loads = [&] { return program->occurrences("Portal loaded: "); };
    const auto lastLoad = [&] {
        const auto log = program->output();
        const auto at = log.rfind("Portal loaded: ");
        return at == std::string::npos ? std::string() : log.substr(at, log.find('\n', at) - at);
    };
    const auto before = loads();
    browser.clickWindow(pointOf(tapOnPageButton(*page, 16)));
    ASSERT_TRUE(program->waitForOutput("Portal loaded: ", 30s, before + 1)) << browser.status();
    EXPECT_NE(lastLoad().find("/kxweb/KXAuth/device"), std::string::npos) << lastLoad();
    const auto portal = browser.waitForSettled(0x3d, 0x4a, 0x7a);
    ASSERT_TRUE(portal) << "no link back in the picture";
    browser.click(*portal);
    ASSERT_TRUE(program->waitForOutput("Portal loaded: ", 30s, before + 2)) << browser.status();
    EXPECT_EQ(lastLoad().find("/device"), std::string::npos) << lastLoad();
    EXPECT_TRUE(browser.waitUntilGone(0x3d, 0x4a, 0x7a));

    // Once more to the device page; Escape on the picture takes the page back in its history.
    browser.clickWindow(pointOf(tapOnPageButton(*page, 16)));
    ASSERT_TRUE(program->waitForOutput("Portal loaded: ", 30s, before + 3)) << browser.status();
    ASSERT_TRUE(browser.waitForSettled(0x3d, 0x4a, 0x7a));
    browser.pressNamed("Escape");
    EXPECT_TRUE(browser.waitUntilGone(0x3d, 0x4a, 0x7a)) << browser.status();
    EXPECT_TRUE(browser.waitFor(0x1b, 0x26, 0x54)) << "no portal header";

    stop(*program, "Application will terminate.");
    stop(*server);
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
// device page at once; none waits for the closed browser's page.
TEST_F(ProgramBrowserTest, ThePictureAfterTheBrowserClosedWaitsForNoPage) {
    auto server = startServer();
    auto program = startProgram();
    const auto screen = screenOf(*program);
    ASSERT_TRUE(screen);
    const auto page = devicePageOnScreen(*program, *screen);
    ASSERT_TRUE(page);
    constexpr std::uint32_t helpButton = 0xc2185b, helpHeader = 0x00695c;
    const auto help = waitForPatch(*screen, helpButton);
    ASSERT_TRUE(help) << "no help button on the device page";
    ASSERT_EQ(screen->tap({{"x", help->x}, {"y", help->y}}).status, 200);
    ASSERT_EQ(screen->wait({{"text", "Done"}}).status, 200) << program->output();
    ASSERT_TRUE(waitForPatch(*screen, helpHeader)) << "no help page in the browser";

    ASSERT_EQ(screen->tapText("Done").status, 200);
    // The pictures the screen's page shows: the help page leaves them, and none was held back
    // for the closed browser's page.
    bool left = false;
    for (const auto deadline = std::chrono::steady_clock::now() + 30s;
         !left && std::chrono::steady_clock::now() < deadline;) {
        const auto frame = screen->get("/frame.png", screen->token());
        ASSERT_EQ(frame.status, 200);
        left = !patchOf(frame.body, helpHeader);
        if (!left)
            std::this_thread::sleep_for(50ms);
    }
    EXPECT_TRUE(left) << "the help page stays in the picture";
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
    EXPECT_EQ(count(requests, chosen), 1);
}

// The portal's "Customers" button opens the native list of a data page, downloaded once; a tapped
// row and a swiped row's button reach the page, which says them on its console; the list scrolls
// past its first page and its search bar narrows it.
TEST_F(ProgramBrowserTest, ThePortalOpensTheNativeCustomersListAndHearsATappedRow) {
    auto server = startServer();
    auto program = startProgram();
    const auto screen = screenOf(*program);
    ASSERT_TRUE(screen);
    const auto page = portalOnScreen(*program, *screen);
    ASSERT_TRUE(page);
    ASSERT_EQ(screen->command(tapOnPageButton(*page, 88)).status, 200);
    ASSERT_EQ(screen->wait({{"text", "qx item 0"}}, 30).status, 200)
        << screen->command({{"action", "tree"}}).body;
    const auto shot = screen->command({{"action", "shot"}});
    ASSERT_EQ(shot.status, 200);
    const std::vector<std::uint8_t> png(shot.body.begin(), shot.body.end());
    TestPictures::write("customers-list.png", png);
    EXPECT_TRUE(UIImage::imageWithData(png));
    // A finger pressing a row shows it pressed, in the platform's grey, until it lifts.
    const auto pressedRow = screen->wait({{"text", "qx item 1"}});
    ASSERT_EQ(pressedRow.status, 200);
    const CGPoint press = middleOf(pressedRow);
    const auto greyAtTheRowsEnd = [&] {
        const auto picture = screen->command({{"action", "shot"}});
        const auto image = UIImage::imageWithData(
            std::vector<std::uint8_t>(picture.body.begin(), picture.body.end()));
        if (!image)
            return false;
        // The demo device's scale: 390 points are 780 pixels.
        const auto& pixel = image->bitmap()->at(std::size_t(385 * 2), std::size_t(press.y * 2));
        return pixel.red == 0xd1 && pixel.green == 0xd1 && pixel.blue == 0xd6;
    };
    EXPECT_FALSE(greyAtTheRowsEnd());
    const auto touch = [&](const char* phase) {
        return screen
            ->command({{"action", "touch"}, {"phase", phase}, {"x", press.x}, {"y", press.y}})
            .status;
    };
    ASSERT_EQ(touch("began"), 200);
    EXPECT_TRUE(greyAtTheRowsEnd()) << "the pressed row shows no highlight";
    ASSERT_EQ(touch("ended"), 200);
    EXPECT_FALSE(greyAtTheRowsEnd()) << "the row stays highlighted after the finger lifted";
    ASSERT_TRUE(program->waitForOutput("Customer chosen: qx item 1", 30s)) << program->output();
    ASSERT_EQ(screen->tapText("qx item 2").status, 200);
    const std::string chosen = "qx item 2 {\"qxOpen\":\"customer\"}";
    ASSERT_TRUE(program->waitForOutput("Customer chosen: " + chosen, 30s)) << program->output();

    // A row swiped to the left slides aside for "Mail", whose tap reaches the page with its own
    // userInfo.
    const auto unswiped = screen->wait({{"text", "qx item 3"}});
    ASSERT_EQ(unswiped.status, 200);
    ASSERT_EQ(screen->command({{"action", "swipe"}, {"text", "qx item 3"}, {"dx", -150}, {"dy", 0}})
                  .status,
              200);
    const auto swiped = screen->wait({{"text", "qx item 3"}});
    ASSERT_EQ(swiped.status, 200);
    EXPECT_LE(middleOf(swiped).x, middleOf(unswiped).x - 60)
        << "the row did not slide:\n"
        << screen->command({{"action", "tree"}}).body;
    ASSERT_EQ(screen->tapText("Mail").status, 200) << screen->command({{"action", "tree"}}).body;
    ASSERT_TRUE(program->waitForOutput("Customer chosen: qx item 3 {\"qxDo\":\"mail\"}", 30s))
        << program->output();
    // Scrolled far down, rows past the first page show.
    ASSERT_EQ(
        screen->command({{"action", "scroll"}, {"text", "qx item 4"}, {"dx", 0}, {"dy", 3000}})
            .status,
        200);
    const auto farthestRow = [&] {
        const std::string tree = screen->command({{"action", "tree"}}).body;
        int farthest = -1;
        const std::regex row("qx item ([0-9]+)");
        for (auto it = std::sregex_iterator(tree.begin(), tree.end(), row);
             it != std::sregex_iterator(); ++it)
            farthest = std::max(farthest, std::stoi((*it)[1].str()));
        return farthest;
    };
    EXPECT_GT(farthestRow(), 20) << screen->command({{"action", "tree"}}).body;
    // A finger dragging the rows up moves them further.
    const int beforeDrag = farthestRow();
    const auto shownRow = "qx item " + std::to_string(beforeDrag - 2);
    ASSERT_EQ(
        screen->command({{"action", "swipe"}, {"text", shownRow}, {"dx", 0}, {"dy", -300}}).status,
        200)
        << screen->command({{"action", "tree"}}).body;
    EXPECT_GT(farthestRow(), beforeDrag) << screen->command({{"action", "tree"}}).body;
    // The search bar under the title takes typed text, which narrows the rows.
    ASSERT_EQ(screen->tapText("Search Customers").status, 200)
        << screen->command({{"action", "tree"}}).body;
    ASSERT_EQ(screen->type("qx item 29").status, 200);
    ASSERT_EQ(screen->wait({{"text", "qx item 299"}}, 30).status, 200)
        << screen->command({{"action", "tree"}}).body;
    // Pushed over the portal, outside a tab bar, the list has no collapsing bars: a tap on the
    // status bar leaves its rows where they are.
    const auto statusBar = screen->command({{"action", "tap"}, {"x", 195}, {"y", 20}});
    ASSERT_EQ(statusBar.status, 200);
    EXPECT_FALSE(statusBar.json().as_object().contains("scrolledToTop")) << statusBar.body;
    EXPECT_EQ(screen->wait({{"text", "qx item 299"}}).status, 200)
        << screen->command({{"action", "tree"}}).body;

    stop(*program, "Application will terminate.");
    stop(*server);
    const auto requests = readRecord(record());
    EXPECT_EQ(count(requests, "/kxweb/KXRestService/mobile/v1/list/source/datapage/qxCustomers"),
              1);
}

// Access tokens that run out while the portal is open: the Customers list's request is refused
// with its token, the client renews the tokens with the refresh grant and sends the request again
// with the new token, and the list shows its rows; nobody is asked to sign in again.
TEST_F(ProgramBrowserTest, AnExpiredTokenIsRefreshedAndTheCustomersRequestSentAgain) {
    auto server = startServer();
    auto program = startProgram();
    const auto screen = screenOf(*program);
    ASSERT_TRUE(screen);
    const auto page = portalOnScreen(*program, *screen);
    ASSERT_TRUE(page);
    ASSERT_EQ(postToSwitch(*server, "/kxweb/oauth/scenario", "expire"), 200);
    ASSERT_EQ(screen->command(tapOnPageButton(*page, 88)).status, 200);
    ASSERT_EQ(screen->wait({{"text", "qx item 0"}}, 30).status, 200)
        << screen->command({{"action", "tree"}}).body;

    stop(*program, "Application will terminate.");
    stop(*server);
    const auto requests = readRecord(record());
    const std::string list = "/kxweb/KXRestService/mobile/v1/list/source/datapage/qxCustomers";
    std::vector<std::string> order;
    std::vector<std::string> listTokens;
    for (const auto& request : requests) {
        if (request.path == list) {
            order.push_back("list");
            listTokens.push_back(request.authorization);
        } else if (request.grant == "refresh_token") {
            order.push_back("refresh");
        }
    }
    EXPECT_EQ(order, (std::vector<std::string>{"list", "refresh", "list"}));
    ASSERT_EQ(listTokens.size(), 2u);
    EXPECT_TRUE(listTokens[0].starts_with("Bearer ")) << listTokens[0];
    EXPECT_TRUE(listTokens[1].starts_with("Bearer ")) << listTokens[1];
    EXPECT_NE(listTokens[0], listTokens[1]) << "the request went again with the expired token";
    EXPECT_EQ(count(requests, "/kxweb/KXRestService/oauth2/v1/authorize"), 0);
}

// In a real browser on the screen's page: "Get started" on the picture, the user and password
// typed into the login page in the sheet, then the portal with its link in the picture; a click
// on the link opens the cases page.
TEST_F(ProgramBrowserTest, APersonSignsInOnTheScreenPageInABrowserAndSeesThePortal) {
    auto server = startServer();
    useOAuth();
    auto program = startProgram();
    const auto screen = screenOf(*program);
    ASSERT_TRUE(screen);
    const auto url = readFile(home() / "screen-url");
    ScreenPage page(url.substr(0, url.find('\n')));
    ASSERT_TRUE(page.loaded());

    const auto getStarted = screen->wait({{"text", "Get started"}}, 30);
    ASSERT_EQ(getStarted.status, 200) << program->output();
    page.clickWindow(middleOf(getStarted));
    const auto sheetPage = screen->wait({{"id", "veltra_web_authentication_page"}}, 30);
    ASSERT_EQ(sheetPage.status, 200) << page.status() << program->output();
    ASSERT_EQ(screen->wait({{"text", "Sign in"}}, 30).status, 200) << program->output();
    page.clickWindow(middleOf(sheetPage));
    page.pressNamed("Tab");
    page.press("qx-demo");
    page.pressNamed("Tab");
    page.press("qx-demo-password");
    page.pressNamed("Enter");
    ASSERT_TRUE(program->waitForOutput("Portal heading: Demo Portal", startLimit))
        << program->output();
    EXPECT_EQ(
        screen
            ->command(
                {{"action", "wait"}, {"id", "veltra_web_authentication_sheet"}, {"gone", true}})
            .status,
        200);

    // The portal's header (#1b2654) and its button (#e07b00) in the picture.
    ASSERT_TRUE(page.waitFor(0x1b, 0x26, 0x54)) << "no portal in the picture";
    const auto link = page.waitForSettled(0xe0, 0x7b, 0x00);
    ASSERT_TRUE(link) << "no link in the picture";
    page.click(*link);
    // The cases page has the header and no button.
    EXPECT_TRUE(page.waitUntilGone(0xe0, 0x7b, 0x00)) << page.status() << program->output();
    EXPECT_TRUE(page.waitFor(0x1b, 0x26, 0x54));

    stop(*program, "Application will terminate.");
    stop(*server);
    EXPECT_EQ(count(readRecord(record()), "/kxweb/KXAuth/cases"), 1);
}

// A person on the screen's page, through its command channel: defines the application PIN by
// tapping it twice, leaves the app in the background past the inactivity time-out (the device
// sleeps), finds the PIN screen on return and unlocks it after one wrong PIN. Requests without
// the token, malformed or refused commands change nothing.
TEST_F(ProgramBrowserTest, TheScreenTakesTapsAndDeviceControlsAndRefusesBadRequests) {
    auto server = startServer();
    ASSERT_NO_FATAL_FAILURE(
        editConfiguration({{R"("pinMode": "none")",
                            R"("pinMode": "app", "pinLength": 4, "inactivityTimeout": 60)"}}));

    auto program = startProgram();
    const auto screen = screenOf(*program);
    ASSERT_TRUE(screen);
    ASSERT_EQ(screen->wait({{"text", "Create a 4 digit PIN"}}).status, 200) << program->output();

    // Refused: each with its status and reason, and nothing typed.
    EXPECT_EQ(screen->get("/", std::nullopt).status, 403);
    EXPECT_EQ(screen->get("/frame.png", "0123456789abcdef0123456789abcdef").status, 403);
    EXPECT_EQ(screen->post("/command", R"({"action":"tap","text":"1"})", std::nullopt).status, 403);
    EXPECT_EQ(screen->post("/command", R"({"action":"tap","text":"1"})", "wrong").status, 403);
    EXPECT_EQ(screen->post("/command", "{\"action\":", screen->token()).status, 400);
    EXPECT_EQ(screen->post("/command", std::string(100 * 1024, ' '), screen->token()).status, 413);
    const struct {
        boost::json::object command;
        int status;
        const char* reason;
    } refused[] = {
        {{{"action", "fly"}}, 400, "Unknown action \"fly\""},
        {{{"action", "tap"}, {"x", -5}, {"y", 10}}, 400, "lies outside the window"},
        {{{"action", "tap"}, {"id", "qx-no-such-view"}}, 404, "No view has the identifier"},
        {{{"action", "tap"}, {"id", "vka_pin_unlock"}}, 409, "is hidden"},
        {{{"action", "tap"}, {"id", "vka_pin_key_right"}}, 409, "is disabled"},
        // A letter has no key on the PIN pad: none of the digits before it is typed either.
        {{{"action", "type"}, {"text", "12x4"}}, 409, "Nothing takes typed text"},
        {{{"action", "control"}, {"name", "foreground"}}, 409, "not in the background"},
    };
    for (const auto& bad : refused) {
        const auto answer = screen->command(bad.command);
        EXPECT_EQ(answer.status, bad.status) << answer.body;
        EXPECT_NE(answer.error().find(bad.reason), std::string::npos) << answer.body;
    }
    EXPECT_EQ(screen->wait({{"id", "vka_pin_circles"}, {"text", ""}}, 1).status, 200);
    EXPECT_EQ(screen->wait({{"text", "Create a 4 digit PIN"}}, 1).status, 200);

    const auto enter = [&](const std::string& pin) {
        for (const char digit : pin)
            ASSERT_EQ(screen->tapText(std::string(1, digit)).status, 200) << digit;
    };
    enter("1234");
    ASSERT_EQ(screen->wait({{"text", "Confirm your PIN"}}).status, 200) << program->output();
    enter("1234");
    ASSERT_TRUE(program->waitForOutput("Root state locked -> app", startLimit));

    // Away longer than the inactivity time-out: the PIN screen on return.
    EXPECT_EQ(screen->control({{"name", "background"}}).status, 200);
    EXPECT_EQ(screen->control({{"name", "sleep"}, {"seconds", 120}}).status, 200);
    EXPECT_EQ(screen->control({{"name", "foreground"}}).status, 200);
    ASSERT_EQ(screen->wait({{"text", "Enter PIN"}}).status, 200) << program->output();
    enter("9999");
    ASSERT_EQ(screen->wait({{"id", "vka_pin_circles"}, {"text", ""}}).status, 200);
    ASSERT_TRUE(program->waitForOutput("Root state app -> locked", startLimit));
    enter("1234");
    EXPECT_EQ(screen->command({{"action", "wait"}, {"id", "vka_pin_root"}, {"gone", true}}).status,
              200)
        << program->output();

    // What the page shows: the window at the screen's scale.
    const auto shot = screen->command({{"action", "shot"}});
    ASSERT_EQ(shot.status, 200);
    const auto image =
        UIImage::imageWithData(std::vector<std::uint8_t>(shot.body.begin(), shot.body.end()));
    ASSERT_TRUE(image);
    EXPECT_EQ(image->bitmap()->width, 780u);
    EXPECT_EQ(screen->get("/frame.png", screen->token()).status, 200);
    const auto tree = screen->command({{"action", "tree"}}).json();
    ASSERT_TRUE(tree.is_object()) << tree;
    EXPECT_FALSE(tree.at("views").as_array().empty());

    stop(*program, "Application will terminate.");
    stop(*server);
}

// An open stream of the screen's pictures, as a page that shows the screen holds one: the
// status its answer began with (0: none in 10 s).
class PictureStream {
  public:
    PictureStream(int port, const std::string& token) : fd_(::socket(AF_INET, SOCK_STREAM, 0)) {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(static_cast<std::uint16_t>(port));
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (::connect(fd_.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0)
            return;
        const std::string request = "GET /events?token=" + token +
                                    " HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) +
                                    "\r\n\r\n";
        if (::send(fd_.get(), request.data(), request.size(), MSG_NOSIGNAL) < 0)
            return;
        std::string head;
        char buffer[512];
        // The head whole, and a refusal's body too (its reason): they may come in separate
        // writes. An accepted stream's body is the pictures, which go on.
        const auto complete = [&] {
            const auto end = head.find("\r\n\r\n");
            if (end == std::string::npos)
                return false;
            if (head.starts_with("HTTP/1.1 200"))
                return true;
            const auto field = head.find("Content-Length: ");
            const auto length =
                field < end ? std::strtoul(head.c_str() + field + 16, nullptr, 10) : 0;
            return head.size() >= end + 4 + length;
        };
        for (const auto deadline = std::chrono::steady_clock::now() + 10s;
             !complete() && std::chrono::steady_clock::now() < deadline;) {
            pollfd ready{fd_.get(), POLLIN, 0};
            if (::poll(&ready, 1, 100) <= 0)
                continue;
            const auto got = ::recv(fd_.get(), buffer, sizeof buffer, 0);
            if (got <= 0)
                break;
            head.append(buffer, std::size_t(got));
        }
        if (head.starts_with("HTTP/1.1 "))
            status_ = std::atoi(head.c_str() + 9);
        head_ = head;
    }
    int status() const { return status_; }
    const std::string& head() const { return head_; }

  private:
    FileDescriptor fd_;
    int status_ = 0;
    std::string head_;
};

// Many pages showing the screen at once: each takes a place up to the limit, the next is refused
// with the reason, and commands are answered all the while; a page that goes frees its place.
TEST_F(ProgramBrowserTest, TheScreenServesItsViewersUpToItsLimitAndRefusesTheNextWithTheReason) {
    auto server = startServer();
    auto program = startProgram();
    const auto screen = screenOf(*program);
    ASSERT_TRUE(screen);
    ASSERT_TRUE(program->waitForOutput("Portal heading: Demo Portal", startLimit))
        << program->output();
    constexpr int limit = static_cast<int>(ScreenServer::viewerLimit);
    std::vector<std::unique_ptr<PictureStream>> viewers;
    for (int i = 0; i < limit; ++i) {
        viewers.push_back(std::make_unique<PictureStream>(screen->port(), screen->token()));
        ASSERT_EQ(viewers.back()->status(), 200) << i << "\n" << viewers.back()->head();
    }
    PictureStream refused(screen->port(), screen->token());
    EXPECT_EQ(refused.status(), 503) << refused.head();
    EXPECT_NE(refused.head().find("pages at most"), std::string::npos) << refused.head();
    EXPECT_EQ(screen->command({{"action", "tree"}}).status, 200);
    EXPECT_EQ(screen->get("/frame.png", screen->token()).status, 200);

    viewers.pop_back();
    // The stream learns that its page went when it next writes to it.
    int status = 0;
    for (const auto deadline = std::chrono::steady_clock::now() + 20s;
         status != 200 && std::chrono::steady_clock::now() < deadline;) {
        status = PictureStream(screen->port(), screen->token()).status();
        if (status != 200)
            std::this_thread::sleep_for(500ms);
    }
    EXPECT_EQ(status, 200);
    viewers.clear();

    stop(*program, "Application will terminate.");
    stop(*server);
}

// The PIN pad from a computer's keyboard on the screen's page: typed digits press the pad's
// keys, Backspace its delete key; the PIN is defined and confirmed without a click on the pad.
TEST_F(ProgramBrowserTest, ThePINIsTypedOnTheKeyboardOfTheScreensPage) {
    auto server = startServer();
    ASSERT_NO_FATAL_FAILURE(
        editConfiguration({{R"("pinMode": "none")", R"("pinMode": "app", "pinLength": 4)"}}));
    auto program = startProgram();
    const auto screen = screenOf(*program);
    ASSERT_TRUE(screen);
    const auto url = readFile(home() / "screen-url");
    ScreenPage browser(url.substr(0, url.find('\n')));
    ASSERT_TRUE(browser.loaded());
    const auto prompt = screen->wait({{"text", "Create a 4 digit PIN"}});
    ASSERT_EQ(prompt.status, 200) << program->output();
    // A click on the prompt gives the picture the keyboard.
    browser.clickWindow(middleOf(prompt));
    browser.press("12");
    ASSERT_EQ(screen->wait({{"id", "vka_pin_circles"}, {"text", "\u25CF\u25CF"}}).status, 200)
        << browser.status();
    browser.pressNamed("Backspace");
    ASSERT_EQ(screen->wait({{"id", "vka_pin_circles"}, {"text", "\u25CF"}}).status, 200)
        << browser.status();
    browser.press("234");
    ASSERT_EQ(screen->wait({{"text", "Confirm your PIN"}}).status, 200) << browser.status();
    browser.press("1234");
    EXPECT_TRUE(program->waitForOutput("Root state locked -> app", startLimit)) << browser.status();
    stop(*program, "Application will terminate.");
    stop(*server);
}

// The portal with a native tab bar: switching the network off shows the offline indicator above
// the bar; switching it on again (the portal then has the client store catch up) hides it.
TEST_F(ProgramBrowserTest, TheOfflineIndicatorFollowsTheNetworkSwitchOnTheScreen) {
    auto server = startServer({"--tab-bar"});
    auto program = startProgram();
    const auto screen = screenOf(*program);
    ASSERT_TRUE(screen);
    ASSERT_TRUE(
        program->waitForOutput("Reading main navigation configuration with 2 items.", startLimit))
        << program->output();
    ASSERT_EQ(screen->wait({{"text", "Cases"}}).status, 200) << program->output();
    const boost::json::object indicator{{"id", "vka_offline_indicator"}};
    EXPECT_EQ(gone(*screen, indicator), 200);

    ASSERT_EQ(screen->control({{"name", "network"}, {"on", false}}).status, 200);
    // Shown once the grace period has passed with the network still off.
    EXPECT_EQ(screen->wait(indicator, 10).status, 200) << program->output();
    EXPECT_EQ(screen->wait({{"text", "Offline"}}, 1).status, 200);

    ASSERT_EQ(screen->control({{"name", "network"}, {"on", true}}).status, 200);
    EXPECT_EQ(gone(*screen, indicator), 200) << program->output();
    stop(*program, "Application will terminate.");
    stop(*server);
}

// A client killed in the middle of its first synchronisation of a few thousand records and started
// again continues it: its store ends as that of a client whose synchronisation ran through.
TEST_F(ProgramBrowserTest, AClientKilledInTheMiddleOfASynchronisationEndsWithTheSameStore) {
    auto server = startServer();
    ASSERT_EQ(postToSwitch(*server, "/kxweb/sync/scenario", "large"), 200);
    const std::string announced = "Demo sync: the large data set holds ";
    ASSERT_TRUE(server->waitForOutput(announced, startLimit));
    const auto count = lineStarting(server->output(), announced).substr(announced.size());
    // Every item of the plan, its records and the channel's and pages' items.
    const std::string whole = "Portal store: " + count.substr(0, count.find(' ')) + " items";

    auto killed = startProgram();
    ASSERT_TRUE(server->waitForOutput("Demo sync: the answer waits in the middle", startLimit))
        << killed->output();
    // Killed once it has stored a part: before that, there is nothing to continue from.
    ASSERT_TRUE(killed->waitForOutput("Increasing number of processed items to: ", startLimit))
        << killed->output();
    killed->signal(SIGKILL);
    EXPECT_EQ(killed->wait(demoStopLimit), 128 + SIGKILL);
    EXPECT_EQ(killed->occurrences("Portal store: "), 0u) << killed->output();

    auto restarted = startProgram();
    ASSERT_TRUE(restarted->waitForOutput(whole, startLimit)) << restarted->output();
    const auto continued = lineStarting(restarted->output(), whole);
    stop(*restarted, "Application will terminate.");

    auto uninterrupted = startProgram({}, {{"VELTRA_HOME", (folder() / "other").string()}});
    ASSERT_TRUE(uninterrupted->waitForOutput(whole, startLimit)) << uninterrupted->output();
    EXPECT_EQ(lineStarting(uninterrupted->output(), whole), continued);
    stop(*uninterrupted, "Application will terminate.");
    // The restarted client went on where the first one stopped rather than starting again.
    EXPECT_EQ(server->occurrences("Demo sync: continuing after "), 1u) << server->output();
    stop(*server);
}

}  // namespace
