#include "FENROCCaptureAppModule/Tests/ProgramBrowserFixture.h"

#include <boost/json.hpp>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "Platform/Foundation/RunLoop.h"
#include "Platform/UIKit/UIImage.h"
#include "Platform/WebKit/WKWebView.h"

namespace program_browser {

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

CGPoint tapPointOf(const ScreenDriver::Answer& answer) {
    const boost::json::value parsed = answer.json();
    const auto& point = parsed.at("point").as_array();
    return {point[0].to_number<double>(), point[1].to_number<double>()};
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

namespace {

// True once `holds`; false when `limit` ran out first.
bool pollUntil(const std::function<bool()>& holds, std::chrono::milliseconds limit) {
    constexpr auto between = std::chrono::milliseconds(50);
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!holds()) {
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        const auto next = std::min(std::chrono::steady_clock::now() + between, deadline);
        for (auto now = std::chrono::steady_clock::now(); now < next;
             now = std::chrono::steady_clock::now())
            RunLoop::main().runOnce(
                std::chrono::duration_cast<std::chrono::milliseconds>(next - now));
    }
    return true;
}

long long secondsOf(std::chrono::milliseconds limit) {
    return std::chrono::duration_cast<std::chrono::seconds>(limit).count();
}

}  // namespace

bool waitUntil(const std::function<bool()>& holds, std::chrono::milliseconds limit,
               const std::function<std::string()>& missing, std::source_location where) {
    if (pollUntil(holds, limit))
        return true;
    ADD_FAILURE_AT(where.file_name(), static_cast<int>(where.line()))
        << "not in " << secondsOf(limit) << " s: " << missing();
    return false;
}

std::optional<std::string> waitForTree(const ScreenDriver& screen,
                                       const std::function<bool(const std::string& tree)>& shows,
                                       std::chrono::milliseconds limit,
                                       std::source_location where) {
    std::string last;
    if (pollUntil(
            [&] {
                last = screen.command({{"action", "tree"}}).body;
                return shows(last);
            },
            limit))
        return last;
    ADD_FAILURE_AT(where.file_name(), static_cast<int>(where.line()))
        << "the screen's tree did not show what was waited for in " << secondsOf(limit)
        << " s; its last tree:\n"
        << last;
    return std::nullopt;
}

bool waitForKeyboard(const ScreenDriver& screen, std::source_location where) {
    // The keyboard's keys are views of the system's window, which the tree lists too.
    return waitForTree(
               screen,
               [](const std::string& tree) {
                   return tree.find(R"("id":"veltra_keyboard")") != std::string::npos;
               },
               std::chrono::seconds(60), where)
        .has_value();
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

}  // namespace program_browser
