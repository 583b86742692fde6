#pragma once
// The tour: the real `veltra` against the real demo server, used through the screen's command
// channel as a person would, along the system's roads, one leg (a test) a file under Legs/.
// Every step does what a person does, then the tour waits for what its screen must show (bounded,
// never a sleep), finds all of it in one look at the view tree, and fails the step when the screen
// shows an error it is not about, the keyboard with nothing edited, the status bar over a page, a
// control that does not stand out from what lies under it, or no way back (Escape or Back) from a
// screen that is not a first one.
// It keeps the screen's picture and view tree as NN-name.png and
// NN-name.json in the tour's folder ($VELTRA_TOUR_DIR, by default "tour-pictures"); index.html
// shows them in order. The first step that fails ends the tour with its name, its last picture and
// the end of the client's log.

#include <gtest/gtest.h>

#include <boost/json.hpp>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <source_location>
#include <string>
#include <vector>

#include "FENROCCaptureAppModule/Tests/DemoRun.h"
#include "Tour/TourScreen.h"

struct Step {
    const char* name;
    // What the person does.
    std::function<void()> run;
    // What the screen shows once the step has run: each a view with every member given
    // (viewText, viewId, viewKind, or more members). At least one.
    std::vector<boost::json::object> shows;
    // Colours the picture shows in patches a finger could tap (the portal's page, which the
    // view tree does not look into).
    std::vector<std::uint32_t> colours = {};
    // A step about an error may show one; on any other step's screen an error fails the step.
    bool aboutAnError = false;
    // A screen that is no dead end although Escape and Back do not leave it: one that the person
    // leaves only by what it asks (a PIN to create). Any other screen that is not the first
    // one shown fails the step.
    bool noWayBack = false;
};

// The portal's colours, found on the picture: its header, its Pay link; the payment page's ready
// Pay button, its switches and its outcome banners; the device page's buttons and the help page.
inline constexpr std::uint32_t portalHeader = 0x1b2654, portalPay = 0x0f7c6c, readyPay = 0x1a56db;
inline constexpr std::uint32_t reminderButton = 0x5e35b1, newCaseButton = 0x2e7d32,
                               sendInvoiceButton = 0xad1457, recordButton = 0x00838f;
inline constexpr std::uint32_t helpButton = 0xc2185b, activityButton = 0x0277bd,
                               helpHeader = 0x00695c;
inline constexpr std::uint32_t declineSwitch = 0x8e24aa, disconnectSwitch = 0x6d4c41;
// The cases page's export button; the portal's line of the invoice queued, and sent.
inline constexpr std::uint32_t exportButton = 0x6d4c41;
inline constexpr std::uint32_t invoiceQueued = 0x8d5b00, invoiceSent = 0x1565c0;
inline constexpr std::uint32_t approvedBanner = 0x1e8e3e, declinedBanner = 0xc5221f,
                               failedBanner = 0xb26a00;
inline constexpr std::uint32_t queryButton = 0xad1457, storedButton = 0x37474f,
                               storedOneButton = 0x558b2f;

// The portal's heading, which its page logs once it has loaded.
inline constexpr const char* portalLoaded = "Portal heading: Demo Portal";

class Tour : public ::testing::Test, protected DemoRun {
  protected:
    // Every leg goes to the tour's server, with a bundle of its own; the portal page as a
    // client without a native tab bar sees it.
    void SetUp() override;

    // Starts the client against the tour's server, with the device environment of its card
    // reader, in `home()` or the VELTRA_HOME of `environment`, and waits for its screen.
    void startClient(std::map<std::string, std::string> environment = {});
    // Takes the steps in order, keeping the screen after each; stops at the first that fails.
    void walk(const std::vector<Step>& steps);
    void finish();
    // The tour's folder, where it keeps its pictures.
    static const std::filesystem::path& tourFolder();

    const TourScreen& screen() const { return *screen_; }
    ProgramProcess& client() const { return *client_; }
    ProgramProcess& server() const { return *server_; }
    std::string serverOrigin() const { return originOf(*server_); }
    // What the screens say when the demo server cannot be reached: they name it.
    std::string noConnectionText() const {
        return "No available connection to " +
               serverOrigin().substr(serverOrigin().find("://") + 3) + ".";
    }

    // Until the client's or the server's log holds `line` (`times` times); else the step ends.
    void waitForLog(const std::string& line, std::size_t times = 1,
                    std::source_location where = std::source_location::current()) const;
    void waitForServer(const std::string& line, std::size_t times = 1,
                       std::source_location where = std::source_location::current()) const;
    // Posts to one of the demo server's switches ("/kxweb/sync/scenario", ...).
    void setScenario(const std::string& path, const std::string& scenario,
                     std::source_location where = std::source_location::current()) const;

    // The bundle and the portal page of a client with a native tab bar and offline mode.
    void useTheTabBar() const;
    // The configuration's client store with offline mode on.
    static const std::pair<std::string, std::string> offlineMode;

    // A warning or error line that the leg's road prints by design (a step about an error): the
    // terminal check lets the lines that hold `text` pass.
    void expectOnTheTerminal(std::string text) {
        expectedOnTheTerminal_.push_back(std::move(text));
    }

    void enterPIN(const std::string& pin) const;
    // Types the demo's user and password into the sign-in sheet's page, without sending it.
    void typeTheSignIn() const;
    // Taps the page's 56-pixel button whose bottom is `bottom` CSS pixels above the bottom of
    // the web view.
    void tapPageButton(double bottom) const;
    // The page of a tab whose bar is hidden begins where the status bar ends.
    void pageBelowTheStatusBar() const;

  private:
    // How long a step's screen may take to show what it must.
    static constexpr std::chrono::seconds stepLimit{30};

    // Waits for the step's screen to show what it must; the look that shows it, and its picture.
    Views arrive(const Step& step, std::string& picture) const;
    // Fails the step when what the phone's system draws covers the screen where it must not:
    // the keyboard with nothing being edited, the status bar over a page's top.
    static void requireNothingCovered(const Step& step, const Views& views);
    // Fails the step when a control a finger reaches does not stand out from what lies under it
    // (its text, border or image), taking the picture and the views again while it settles.
    void requireControlsSeen(const Step& step, Views& views, std::string& picture) const;
    // Fails the step when its screen is a dead end: not the window's first screen (with no
    // search on), and neither Escape nor Back would leave it.
    void requireAWayBack(const Step& step) const;

    // Fails the leg when the client's terminal showed a warning or an error line but the first
    // start's and those the leg expects (Tour/TourTerminal.cpp).
    void requireAQuietTerminal(const ProgramProcess& client) const;
    std::vector<std::string> expectedOnTheTerminal_ = firstStartWarning;

    ProgramProcess* server_ = nullptr;
    std::unique_ptr<ProgramProcess> client_;
    std::optional<TourScreen> screen_;
};
