#pragma once
// The demo server and the `veltra` program as processes over one temporary folder (the bundle the
// server writes, the client's home, the server's record of requests), as the program tests and
// the tour start them; and what both read back: files, the payment environment, colours on the
// screen's picture.

#include <boost/json.hpp>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "LoopbackServer/TemporaryDirectory.h"
#include "Platform/UIKit/CGGeometry.h"
#include "TestSupport/ProgramProcess.h"
#include "TestSupport/ScreenDriver.h"

// Chromium's first start on a loaded CI machine is the slow part.
inline constexpr std::chrono::seconds demoStartLimit{120};
inline constexpr std::chrono::seconds demoStopLimit{20};

std::string readFile(const std::filesystem::path& path);
// The source tree (scripts/, the demo's bundle).
const std::filesystem::path& sourceTree();
// A shell script at `path` (its folders made), executable: "#!/bin/sh" and `body`.
void writeScript(const std::filesystem::path& path, const std::string& body);
// The NAME='value' lines of the demo server's --payment-env file.
std::map<std::string, std::string> readEnvironment(const std::filesystem::path& path);

// The lines of a run's terminal that report an error or a warning ("E:(tag) ...", "W:(tag) ..."),
// but those that hold one of the `expected` texts.
std::vector<std::string> alarms(const std::string& log, const std::vector<std::string>& expected);
// The removal of the documents at a first start is a warning by design, also when it succeeded.
extern const std::vector<std::string> firstStartWarning;

// The first line of `text` that begins with `start` (from there to its end); empty when none.
std::string lineStarting(const std::string& text, const std::string& start);

// The middle, in window points, of the patch of one colour in a picture of the 390-point window,
// when it is large enough for a finger. `topmost`: of the first rows that show the colour only
// (the topmost of several patches of it), else of every pixel of it.
std::optional<CGPoint> patchOf(const std::string& png, std::uint32_t rgb, bool topmost = false);
// Whether the picture of the 390-point window shows text (dark pixels on a light page) in the
// 40 points below `top`.
bool showsTextBelow(const std::string& png, CGFloat top);
// Takes pictures of the screen until one shows the colour; its patch's middle.
std::optional<CGPoint> waitForPatch(const ScreenDriver& screen, std::uint32_t rgb,
                                    std::chrono::milliseconds limit = demoStartLimit);

// "http://127.0.0.1:PORT", from the demo server's first lines; empty before it said where.
std::string originOf(const ProgramProcess& server);
// The frame of the last web view in the screen's tree of views.
std::optional<CGRect> webViewInTree(const ScreenDriver& screen);
// The way back a person sees on the navigation bar in front, in an answer to "tree": the
// platform's back button, else the screen's own leading button in its place (the engine's back
// action); its frame. None when that bar has neither.
std::optional<CGRect> backButtonInTree(const std::string& tree);
// The web view's frame once the portal's heading has loaded; nothing, with a failure, before the
// start limit.
std::optional<CGRect> portalOnScreen(ProgramProcess& program, const ScreenDriver& screen);
// A tap on the middle of a page's 56-pixel button whose bottom is `bottom` CSS pixels above the
// web view's bottom.
boost::json::object tapOnPageButton(const CGRect& page, CGFloat bottom);

// Configuration edits: the engine's native layout of the demo application's channel, and its
// models logged at the debug level.
extern const std::pair<std::string, std::string> nativeLayout;
extern const std::pair<std::string, std::string> debugLog;

class DemoRun {
  public:
    std::filesystem::path home() const { return directory_.path() / "home"; }
    std::filesystem::path bundle() const { return directory_.path() / "bundle"; }
    std::filesystem::path record() const { return directory_.path() / "record.jsonl"; }
    const std::filesystem::path& folder() const { return directory_.path(); }

    // The demo server, once it printed its address; it writes its bundle into `bundle()`.
    std::unique_ptr<ProgramProcess> startServer(std::vector<std::string> extra = {}) const;
    // Rewrites the bundle's configuration: each `from`, which must be in it, becomes `to`.
    void editConfiguration(std::initializer_list<std::pair<std::string, std::string>> edits) const;
    // The bundle signing in with OAuth instead of anonymously.
    void useOAuth() const;
    // In `home()`, unless the environment names another VELTRA_HOME.
    std::unique_ptr<ProgramProcess> startProgram(
        std::vector<std::string> extra = {},
        std::map<std::string, std::string> environment = {}) const;
    // The program's screen once it said where it serves it; none, with a failure, when it did not.
    // `home` is the program's VELTRA_HOME when that is not `home()`.
    std::optional<ScreenDriver> screenOf(ProgramProcess& program,
                                         std::optional<std::filesystem::path> home = {}) const;
    // The program against the running demo server, its screen and the portal's web view on it;
    // `page` is empty, with a failure, when the portal did not come.
    struct OnScreen {
        std::unique_ptr<ProgramProcess> program;
        std::optional<ScreenDriver> screen;
        std::optional<CGRect> page;
    };
    OnScreen programOnThePortal(std::map<std::string, std::string> environment = {}) const;
    // Ends the process with SIGTERM, expecting `lastWords` in its output and a clean exit.
    static void stop(ProgramProcess& process, const char* lastWords = nullptr);
    // Posts `body` to one of the demo server's switches ("/kxweb/sync/scenario", ...); its status.
    static int postToSwitch(const ProgramProcess& server, const std::string& path,
                            const std::string& body);
    // Opens the portal's device page by its bottom button, then presses the page's document
    // button above that one, by taps on the screen. The documents menu then shows.
    static void pressTheDocumentButton(const ScreenDriver& screen, ProgramProcess& program);
    // The device page's help button and the in-app browser's help page, in the screen's picture.
    static constexpr std::uint32_t helpButton = 0xc2185b, helpHeader = 0x00695c;
    // Presses the help button of the device page on the screen: the in-app browser then shows
    // the help page, in the picture too.
    static void openTheHelpPage(const ScreenDriver& screen, ProgramProcess& program);
    // Takes the screen's pictures until one `shows` what the caller looks for; false after 30 s.
    static bool waitForPicture(const ScreenDriver& screen,
                               const std::function<bool(const std::string& png)>& shows);
    // Takes the screen's picture once, as a page that starts looking does: the screen draws its
    // pictures (and asks its pages for theirs) only while one looks.
    static void lookAtTheScreen(const ScreenDriver& screen);

  private:
    TemporaryDirectory directory_;
};
