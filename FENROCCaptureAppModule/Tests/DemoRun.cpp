#include "FENROCCaptureAppModule/Tests/DemoRun.h"

#include <gtest/gtest.h>
#include <httplib.h>
#include <signal.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <sstream>
#include <thread>

#include "Platform/UIKit/UIImage.h"
#include "TestSupport/TestLabels.h"

using namespace std::chrono_literals;

std::string readFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

std::vector<std::string> alarms(const std::string& log, const std::vector<std::string>& expected) {
    std::vector<std::string> found;
    std::istringstream in(log);
    for (std::string line; std::getline(in, line);) {
        const bool alarm =
            line.find("E:(") != std::string::npos || line.find("W:(") != std::string::npos;
        const bool known = std::any_of(expected.begin(), expected.end(), [&](const auto& text) {
            return line.find(text) != std::string::npos;
        });
        if (alarm && !known)
            found.push_back(line);
    }
    return found;
}

const std::vector<std::string> firstStartWarning{"Removed documents, error: nil."};

const std::filesystem::path& sourceTree() {
    static const std::filesystem::path root =
        std::filesystem::path(VELTRA_DEMO_BUNDLE_SOURCE).parent_path().parent_path();
    return root;
}

void writeScript(const std::filesystem::path& path, const std::string& body) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path) << "#!/bin/sh\n" << body;
    std::filesystem::permissions(path, std::filesystem::perms::owner_all);
}

std::map<std::string, std::string> readEnvironment(const std::filesystem::path& path) {
    std::map<std::string, std::string> environment;
    std::istringstream lines(readFile(path));
    for (std::string line; std::getline(lines, line);) {
        const auto equals = line.find("='");
        if (equals != std::string::npos && line.ends_with('\''))
            environment[line.substr(0, equals)] = line.substr(equals + 2, line.size() - equals - 3);
    }
    return environment;
}

std::string lineStarting(const std::string& text, const std::string& start) {
    const auto at = text.find(start);
    return at == std::string::npos ? std::string() : text.substr(at, text.find('\n', at) - at);
}

bool showsTextBelow(const std::string& png, CGFloat top) {
    const auto picture = UIImage::imageWithData(std::vector<std::uint8_t>(png.begin(), png.end()));
    if (!picture || !picture->bitmap())
        return false;
    const auto& bitmap = *picture->bitmap();
    const double scale = double(bitmap.width) / 390;
    const auto first = std::size_t(top * scale);
    std::size_t dark = 0;
    for (std::size_t y = first; y < first + std::size_t(40 * scale) && y < bitmap.height; ++y)
        for (std::size_t x = 0; x < bitmap.width; ++x) {
            const auto& pixel = bitmap.at(x, y);
            dark += pixel.red + pixel.green + pixel.blue < 200;
        }
    return dark > 50;
}

std::optional<CGPoint> patchOf(const std::string& png, std::uint32_t rgb, bool topmost) {
    const auto image = UIImage::imageWithData(std::vector<std::uint8_t>(png.begin(), png.end()));
    if (!image)
        return std::nullopt;
    const auto& bitmap = *image->bitmap();
    const double scale = double(bitmap.width) / 390;
    const auto near = [](int a, std::uint32_t b) { return std::abs(a - int(b & 0xff)) <= 6; };
    double sumX = 0, sumY = 0;
    std::size_t count = 0;
    for (std::size_t y = 0; y < bitmap.height; ++y) {
        std::size_t inRow = 0;
        for (std::size_t x = 0; x < bitmap.width; ++x) {
            const auto& p = bitmap.at(x, y);
            if (near(p.red, rgb >> 16) && near(p.green, rgb >> 8) && near(p.blue, rgb)) {
                sumX += double(x);
                sumY += double(y);
                ++inRow;
            }
        }
        count += inRow;
        if (topmost && inRow == 0 && count > 0)
            break;
    }
    if (count < std::size_t(400 * scale * scale))
        return std::nullopt;
    return CGPoint{sumX / double(count) / scale, sumY / double(count) / scale};
}

std::optional<CGPoint> waitForPatch(const ScreenDriver& screen, std::uint32_t rgb,
                                    std::chrono::milliseconds limit) {
    for (const auto deadline = std::chrono::steady_clock::now() + limit;
         std::chrono::steady_clock::now() < deadline;) {
        const auto shot = screen.command({{"action", "shot"}});
        if (shot.status != 200)
            return std::nullopt;
        if (auto patch = patchOf(shot.body, rgb))
            return patch;
    }
    return std::nullopt;
}

std::string originOf(const ProgramProcess& server) {
    const auto log = server.output();
    const auto at = log.find("http://127.0.0.1:");
    if (at == std::string::npos)
        return {};
    const auto end = log.find_first_of("/ \n", at + std::string("http://").size());
    return log.substr(at, end == std::string::npos ? std::string::npos : end - at);
}

std::optional<CGRect> webViewInTree(const ScreenDriver& screen) {
    const boost::json::value tree = screen.command({{"action", "tree"}}).json();
    std::optional<CGRect> found;
    if (!tree.is_object() || !tree.as_object().contains("views"))
        return found;
    for (const auto& view : tree.at("views").as_array()) {
        if (std::string(view.at("kind").as_string()).find("WebView") == std::string::npos)
            continue;
        const auto& frame = view.at("frame").as_array();
        found = CGRect::make(frame[0].to_number<double>(), frame[1].to_number<double>(),
                             frame[2].to_number<double>(), frame[3].to_number<double>());
    }
    return found;
}

std::optional<CGRect> backButtonInTree(const std::string& tree) {
    boost::system::error_code error;
    const auto parsed = boost::json::parse(tree, error);
    const auto* views =
        !error && parsed.is_object() ? parsed.as_object().if_contains("views") : nullptr;
    if (!views || !views->is_array())
        return std::nullopt;
    // A bar's buttons follow it in the tree, and the bar in front comes last.
    std::optional<CGRect> found, ofBar, barFrame;
    bool isBack = false;
    for (const auto& view : views->as_array()) {
        const auto* entry = view.if_object();
        const auto* kind = entry ? entry->if_contains("kind") : nullptr;
        const auto* at = entry ? entry->if_contains("frame") : nullptr;
        if (!kind || !at || !at->is_array() || at->as_array().size() != 4)
            continue;
        const auto& numbers = at->as_array();
        const CGRect frame =
            CGRect::make(numbers[0].to_number<double>(), numbers[1].to_number<double>(),
                         numbers[2].to_number<double>(), numbers[3].to_number<double>());
        if (*kind == "UINavigationBar") {
            if (ofBar)
                found = ofBar;
            ofBar.reset();
            barFrame = frame;
            isBack = false;
            continue;
        }
        if (*kind != "UIBarButtonItem" || !barFrame)
            continue;
        // A leading button: in the bar's first half.
        const bool back = entry->contains("back");
        const bool leading =
            frame.origin.x + frame.size.width / 2 < barFrame->origin.x + barFrame->size.width / 2;
        if ((back && !isBack) ||
            (leading && !isBack && (!ofBar || frame.origin.x < ofBar->origin.x)))
            ofBar = frame;
        isBack = isBack || back;
    }
    return ofBar ? ofBar : found;
}

std::optional<CGRect> portalOnScreen(ProgramProcess& program, const ScreenDriver& screen) {
    if (!program.waitForOutput("Portal heading: Demo Portal", demoStartLimit)) {
        ADD_FAILURE() << "no portal\n" << program.output();
        return std::nullopt;
    }
    return webViewInTree(screen);
}

boost::json::object tapOnPageButton(const CGRect& page, CGFloat bottom) {
    return {{"action", "tap"},
            {"x", page.origin.x + page.size.width / 2},
            {"y", page.origin.y + page.size.height - bottom - 28}};
}

const std::pair<std::string, std::string> nativeLayout{
    R"("layout": { "type": "legacy" })",
    R"("layout": { "type": "orvane" }, "applicationAlias": "DemoApp", "channelId": "mobile")"};
const std::pair<std::string, std::string> debugLog{R"("log": { "logLevel": "info" })",
                                                   R"("log": { "logLevel": "debug" })"};

std::unique_ptr<ProgramProcess> DemoRun::startServer(std::vector<std::string> extra) const {
    std::vector<std::string> arguments{"--bundle", bundle().string(), "--record",
                                       record().string()};
    arguments.insert(arguments.end(), extra.begin(), extra.end());
    auto server = std::make_unique<ProgramProcess>(VELTRA_DEMO_SERVER_PATH, arguments);
    EXPECT_TRUE(server->waitForOutput("http://127.0.0.1:", demoStartLimit));
    return server;
}

void DemoRun::editConfiguration(
    std::initializer_list<std::pair<std::string, std::string>> edits) const {
    auto configuration = readFile(bundle() / "configuration.json");
    for (const auto& [from, to] : edits) {
        ASSERT_NE(configuration.find(from), std::string::npos) << from;
        configuration.replace(configuration.find(from), from.size(), to);
    }
    std::ofstream(bundle() / "configuration.json", std::ios::trunc) << configuration;
}

void DemoRun::useOAuth() const {
    editConfiguration({{"\"anonymousAccess\": true", "\"anonymousAccess\": false"}});
}

std::unique_ptr<ProgramProcess> DemoRun::startProgram(
    std::vector<std::string> extra, std::map<std::string, std::string> environment) const {
    std::vector<std::string> arguments{"--bundle", bundle().string()};
    arguments.insert(arguments.end(), extra.begin(), extra.end());
    environment.try_emplace("VELTRA_HOME", home().string());
    environment["DISPLAY"] = "";
    return std::make_unique<ProgramProcess>(VELTRA_PROGRAM_PATH, arguments, environment);
}

std::optional<ScreenDriver> DemoRun::screenOf(ProgramProcess& program,
                                              std::optional<std::filesystem::path> home) const {
    if (!program.waitForOutput("The screen: open http://127.0.0.1:", demoStartLimit)) {
        ADD_FAILURE() << "no screen:\n" << program.output();
        return std::nullopt;
    }
    return ScreenDriver::fromHome(home.value_or(this->home()));
}

DemoRun::OnScreen DemoRun::programOnThePortal(
    std::map<std::string, std::string> environment) const {
    // The portal's page starts a browser, which takes longer under load than a unit's or an
    // integration test's time limit allows: the suite's name says Browser (or Peer).
    if (const auto* test = ::testing::UnitTest::GetInstance()->current_test_info()) {
        const auto label = test_labels::labelOfSuite(test->test_suite_name());
        if (label != "browser" && label != "peer")
            ADD_FAILURE() << "the portal starts a browser, and " << test->test_suite_name()
                          << " runs as " << label << ": name its suite *Browser*";
    }
    OnScreen run{startProgram({}, std::move(environment)), std::nullopt, std::nullopt};
    run.screen = screenOf(*run.program);
    if (run.screen)
        run.page = portalOnScreen(*run.program, *run.screen);
    return run;
}

void DemoRun::stop(ProgramProcess& process, const char* lastWords) {
    process.signal(SIGTERM);
    if (lastWords) {
        EXPECT_TRUE(process.waitForOutput(lastWords, demoStopLimit));
    }
    EXPECT_EQ(process.wait(demoStopLimit), 0) << process.output();
}

int DemoRun::postToSwitch(const ProgramProcess& server, const std::string& path,
                          const std::string& body) {
    httplib::Client demo(originOf(server));
    const auto answer = demo.Post(path, body, "text/plain");
    return answer ? answer->status : 0;
}

void DemoRun::openTheHelpPage(const ScreenDriver& screen, ProgramProcess& program) {
    const auto help = waitForPatch(screen, helpButton);
    ASSERT_TRUE(help) << "no help button on the device page";
    ASSERT_EQ(screen.tap({{"x", help->x}, {"y", help->y}}).status, 200);
    ASSERT_EQ(screen.wait({{"text", "Done"}}).status, 200) << program.output();
    ASSERT_TRUE(waitForPatch(screen, helpHeader)) << "no help page in the browser";
}

bool DemoRun::waitForPicture(const ScreenDriver& screen,
                             const std::function<bool(const std::string& png)>& shows) {
    for (const auto deadline = std::chrono::steady_clock::now() + 30s;
         std::chrono::steady_clock::now() < deadline;) {
        const auto frame = screen.get("/frame.png", screen.token());
        if (frame.status == 200 && shows(frame.body))
            return true;
        std::this_thread::sleep_for(50ms);
    }
    return false;
}

void DemoRun::lookAtTheScreen(const ScreenDriver& screen) {
    ASSERT_EQ(screen.get("/frame.png", screen.token()).status, 200);
}

void DemoRun::pressTheDocumentButton(const ScreenDriver& screen, ProgramProcess& program) {
    const auto page = webViewInTree(screen);
    ASSERT_TRUE(page) << screen.command({{"action", "tree"}}).body;
    // The document button sits above the bottom one.
    ASSERT_EQ(screen.command(tapOnPageButton(*page, 16)).status, 200);
    ASSERT_TRUE(program.waitForOutput("/kxweb/KXAuth/device", 30s)) << program.output();
    ASSERT_EQ(screen.command(tapOnPageButton(*page, 88)).status, 200);
    ASSERT_EQ(screen.wait({{"text", "Take Photo or Video"}}, 30).status, 200) << program.output();
}
