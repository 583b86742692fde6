// The tour: the real `veltra` against the real demo server, used through the screen's command
// channel as a person would, along the system's roads. Every step waits for what it leads to
// (bounded, never a sleep) and keeps the screen's picture and view tree as NN-name.png and
// NN-name.json in the tour's folder ($VELTRA_TOUR_DIR, by default "tour"); index.html shows them
// in order. The first step that fails ends the tour with its name, its last picture and the end
// of the client's log.

#include <gtest/gtest.h>
#include <signal.h>

#include <boost/json.hpp>

#include <fmt/format.h>
#include <algorithm>
#include <array>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iostream>
#include <optional>
#include <sstream>
#include <string_view>

#include "FENROCCaptureAppModule/Tests/DemoRun.h"
#include "Platform/Foundation/XMLText.h"
#include "TestSupport/TemporaryDirectory.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// The last `count` lines of `text`.
std::string tail(const std::string& text, std::size_t count) {
    std::size_t start = text.size();
    for (std::size_t lines = 0; start > 0 && lines <= count;) {
        if (text[--start] == '\n')
            ++lines;
    }
    return text.substr(start == 0 ? 0 : start + 1);
}

// The tour's folder and the steps taken so far, across its legs.
class TourBook {
  public:
    static TourBook& shared() {
        static TourBook book;
        return book;
    }

    const fs::path& folder() const { return folder_; }

    // Keeps what the screen shows now under the step's numbered name; that name.
    std::string keep(const ScreenDriver& screen, const std::string& step) {
        const auto name = fmt::format("{:02}-{}", entries_.size() + 1, step);
        const auto shot = screen.command({{"action", "shot"}});
        if (shot.status == 200)
            std::ofstream(folder_ / (name + ".png"), std::ios::binary) << shot.body;
        const auto tree = screen.command({{"action", "tree"}});
        std::ofstream(folder_ / (name + ".json")) << tree.body;
        entries_.push_back({name, shot.status == 200, false});
        return name;
    }
    void markFailed() { entries_.back().failed = true; }

    void writeIndex() const {
        std::ofstream page(folder_ / "index.html", std::ios::trunc);
        page << "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>The tour</title>\n"
                "<style>body { font-family: sans-serif; background: #f4f6fa; }\n"
                "figure { display: inline-block; margin: 12px; vertical-align: top; }\n"
                "img { width: 260px; border: 1px solid #9aa5b1; }\n"
                ".qx-failed figcaption { color: #c5221f; font-weight: bold; }</style>\n"
                "</head><body>\n<h1>The tour</h1>\n";
        for (const auto& entry : entries_) {
            page << "<figure" << (entry.failed ? " class=\"qx-failed\"" : "") << ">";
            if (entry.pictured)
                page << "<a href=\"" << xmlEscaped(entry.name) << ".png\"><img src=\""
                     << xmlEscaped(entry.name) << ".png\" alt=\"\"></a>";
            page << "<figcaption>" << xmlEscaped(entry.name) << (entry.failed ? " (failed)" : "")
                 << "</figcaption></figure>\n";
        }
        page << "</body></html>\n";
    }

  private:
    TourBook() {
        const char* folder = std::getenv("VELTRA_TOUR_DIR");
        folder_ = fs::absolute(folder && *folder ? folder : "tour");
        fs::remove_all(folder_);
        fs::create_directories(folder_);
    }

    struct Entry {
        std::string name;
        bool pictured = false;
        bool failed = false;
    };
    fs::path folder_;
    std::vector<Entry> entries_;
};

// The one demo server of the whole tour, in a folder of its own, with card payments; every leg
// copies the bundle it wrote and edits its copy.
class TourServer {
  public:
    static TourServer& shared() {
        static TourServer server;
        return server;
    }

    // Started at the first leg's need.
    ProgramProcess& process() {
        if (!process_) {
            process_ = std::make_unique<ProgramProcess>(
                VELTRA_DEMO_SERVER_PATH,
                std::vector<std::string>{"--bundle", bundle().string(), "--record",
                                         (folder_.path() / "record.jsonl").string(),
                                         "--payment-env", paymentEnvironment().string()});
            EXPECT_TRUE(process_->waitForOutput("http://127.0.0.1:", demoStartLimit));
        }
        return *process_;
    }
    fs::path bundle() const { return folder_.path() / "bundle"; }
    fs::path paymentEnvironment() const { return folder_.path() / "payment.env"; }
    void stop() {
        if (process_)
            DemoRun::stop(*process_);
        process_.reset();
    }

  private:
    TemporaryDirectory folder_;
    std::unique_ptr<ProgramProcess> process_;
};

struct Step {
    const char* name;
    std::function<void()> run;
};

// The part of the window where the drawer's form shows its fields.
constexpr double formTop = 240, formBottom = 790;

class Tour : public ::testing::Test, protected DemoRun {
  protected:
    // Every leg goes to the tour's server, with a bundle of its own; the portal page as a
    // client without a native tab bar sees it.
    void SetUp() override {
        server_ = &TourServer::shared().process();
        ASSERT_FALSE(originOf(*server_).empty()) << server_->output();
        fs::copy(TourServer::shared().bundle(), bundle(), fs::copy_options::recursive);
        ASSERT_EQ(postToSwitch(*server_, "/kxweb/portal/scenario", "plain"), 200);
    }

    // Starts the client against the tour's server, with the device environment of its card
    // reader, in `home()` or the VELTRA_HOME of `environment`, and waits for its screen.
    void startClient(std::map<std::string, std::string> environment = {}) {
        environment.merge(readEnvironment(TourServer::shared().paymentEnvironment()));
        const auto ownHome = environment.find("VELTRA_HOME");
        const auto clientHome = ownHome == environment.end()
                                    ? std::optional<fs::path>()
                                    : std::optional<fs::path>(ownHome->second);
        client_ = startProgram({}, std::move(environment));
        screen_ = screenOf(*client_, clientHome);
        ASSERT_TRUE(screen_);
    }
    const ScreenDriver& screen() const { return *screen_; }
    ProgramProcess& client() const { return *client_; }

    // The page of a tab whose bar is hidden begins where the status bar ends.
    void pageBelowTheStatusBar() const {
        const auto page = firstFrame("kind", "WKWebView");
        const auto statusBar = firstFrame("kind", "NavigationController.StatusBarView");
        ASSERT_TRUE(page && statusBar);
        EXPECT_EQ((*page)[1], (*statusBar)[1] + (*statusBar)[3]) << "the page's top is cut";
    }
    // Takes the steps in order, keeping the screen after each; stops at the first that fails.
    void walk(std::initializer_list<Step> steps) {
        for (const auto& step : steps) {
            step.run();
            const auto name = TourBook::shared().keep(screen(), step.name);
            if (HasFailure()) {
                TourBook::shared().markFailed();
                const auto folder = TourBook::shared().folder();
                std::ofstream(folder / (name + ".log")) << client_->output();
                std::cerr << "The tour stopped at step " << name
                          << ". Its last picture: " << (folder / (name + ".png")).string()
                          << "; the client's whole log: " << (folder / (name + ".log")).string()
                          << "\nThe client's log ends:\n"
                          << tail(client_->output(), 40) << "\n";
                return;
            }
        }
    }

    void finish() {
        if (client_)
            stop(*client_, "Application will terminate.");
    }

    void enterPIN(const std::string& pin) const {
        for (const char digit : pin)
            ASSERT_EQ(screen().tapText(std::string(1, digit)).status, 200) << digit;
    }
    // Taps the middle of the patch of that colour once the picture shows it.
    void tapPatch(std::uint32_t rgb) const {
        const auto patch = waitForPatch(screen(), rgb);
        ASSERT_TRUE(patch) << fmt::format("nothing of colour #{:06x} on the screen", rgb);
        ASSERT_EQ(screen().tap({{"x", patch->x}, {"y", patch->y}}).status, 200);
    }
    void waitFor(boost::json::object target, bool gone = false) const {
        target["action"] = "wait";
        target["gone"] = gone;
        target["seconds"] = 30;
        const auto answer = screen().command(target);
        ASSERT_EQ(answer.status, 200) << answer.body;
    }
    // The bundle and the portal page of a client with a native tab bar and offline mode.
    void useTheTabBar() const {
        ASSERT_NO_FATAL_FAILURE(editConfiguration(
            {{R"("layout": { "type": "legacy" })", R"("layout": { "type": "tabBar" })"},
             {R"("offline": { "clientStore")", R"("offline": { "enabled": true, "clientStore")"}}));
        ASSERT_EQ(postToSwitch(*server_, "/kxweb/portal/scenario", "tab-bar"), 200);
    }
    // The frame, in window points, of the first view of `kind` after the last one showing
    // `label` in the screen's tree; nothing when there is none.
    std::optional<std::array<double, 4>> frameAfter(const std::string& label,
                                                    const std::string& kind) const {
        const auto tree = screen().command({{"action", "tree"}}).json();
        const auto* views = tree.is_object() ? tree.as_object().if_contains("views") : nullptr;
        if (!views || !views->is_array())
            return std::nullopt;
        // The tree lists views back to front: of several views showing the label (the case's
        // read-only field under the drawer's form of the same name), the last is on top.
        std::optional<std::array<double, 4>> found;
        bool labelSeen = false;
        for (const auto& view : views->as_array()) {
            const auto& entry = view.as_object();
            const auto* text = entry.if_contains("text");
            if (text && text->is_string() && isLabel(text->as_string(), label)) {
                labelSeen = true;
                continue;
            }
            if (!labelSeen || entry.at("kind").as_string() != kind)
                continue;
            found = frameOf(entry);
            labelSeen = false;
        }
        return found;
    }
    // The frame of the last view whose `key` ("id", "text") is `value`: the one on top, as in
    // frameAfter.
    std::optional<std::array<double, 4>> lastFrame(const char* key,
                                                   const std::string& value) const {
        const auto tree = screen().command({{"action", "tree"}}).json();
        const auto* views = tree.is_object() ? tree.as_object().if_contains("views") : nullptr;
        if (!views || !views->is_array())
            return std::nullopt;
        std::optional<std::array<double, 4>> found;
        for (const auto& view : views->as_array()) {
            const auto* shown = view.as_object().if_contains(key);
            if (shown && shown->is_string() && shown->as_string() == value)
                found = frameOf(view.as_object());
        }
        return found;
    }
    // Taps the middle of the last view whose `key` is `value`.
    void tapLast(const char* key, const std::string& value) const {
        const auto frame = lastFrame(key, value);
        ASSERT_TRUE(frame) << "no view whose " << key << " is \"" << value << "\"";
        const auto [x, y, width, height] = *frame;
        ASSERT_EQ(screen().tap({{"x", x + width / 2}, {"y", y + height / 2}}).status, 200);
    }
    // How many views of the screen's tree have `key` ("id", "kind") `value`.
    std::size_t countOf(const char* key, const std::string& value) const {
        const auto tree = screen().command({{"action", "tree"}}).json();
        const auto* views = tree.is_object() ? tree.as_object().if_contains("views") : nullptr;
        if (!views || !views->is_array())
            return 0;
        std::size_t count = 0;
        for (const auto& view : views->as_array()) {
            const auto* found = view.as_object().if_contains(key);
            count += found && found->is_string() && found->as_string() == value ? 1 : 0;
        }
        return count;
    }
    // The frame of the first view whose `key` ("id", "kind") is `value`.
    std::optional<std::array<double, 4>> firstFrame(const char* key,
                                                    const std::string& value) const {
        const auto tree = screen().command({{"action", "tree"}}).json();
        const auto* views = tree.is_object() ? tree.as_object().if_contains("views") : nullptr;
        if (!views || !views->is_array())
            return std::nullopt;
        for (const auto& view : views->as_array()) {
            const auto* found = view.as_object().if_contains(key);
            if (found && found->is_string() && found->as_string() == value)
                return frameOf(view.as_object());
        }
        return std::nullopt;
    }
    // How many views of `kind` the screen's tree holds.
    std::size_t countOf(const std::string& kind) const {
        const auto tree = screen().command({{"action", "tree"}}).json();
        const auto* views = tree.is_object() ? tree.as_object().if_contains("views") : nullptr;
        if (!views || !views->is_array())
            return 0;
        return std::count_if(views->as_array().begin(), views->as_array().end(),
                             [&](const auto& view) { return view.at("kind").as_string() == kind; });
    }
    // How many views of `kind` the screen's tree holds after the last one showing `label`.
    std::size_t countAfter(const std::string& label, const std::string& kind) const {
        const auto tree = screen().command({{"action", "tree"}}).json();
        const auto* views = tree.is_object() ? tree.as_object().if_contains("views") : nullptr;
        if (!views || !views->is_array())
            return 0;
        std::size_t count = 0;
        for (const auto& view : views->as_array()) {
            const auto& entry = view.as_object();
            const auto* text = entry.if_contains("text");
            if (text && text->is_string() && text->as_string() == label)
                count = 0;
            else if (entry.at("kind").as_string() == kind)
                ++count;
        }
        return count;
    }
    // A field's label, also with the mark (an attachment character) of the field's error.
    static bool isLabel(std::string_view text, std::string_view label) {
        constexpr std::string_view mark = "\xEF\xBF\xBC";
        return text == label ||
               (text.size() == label.size() + mark.size() &&
                text.substr(0, label.size()) == label && text.substr(label.size()) == mark);
    }
    // The frame of the last view of `kind` before the last one showing `label`.
    std::optional<std::array<double, 4>> frameBefore(const std::string& label,
                                                     const std::string& kind) const {
        const auto tree = screen().command({{"action", "tree"}}).json();
        const auto* views = tree.is_object() ? tree.as_object().if_contains("views") : nullptr;
        if (!views || !views->is_array())
            return std::nullopt;
        // As in frameAfter, the last view showing the label is the one on top.
        std::optional<std::array<double, 4>> last, found;
        for (const auto& view : views->as_array()) {
            const auto& entry = view.as_object();
            const auto* text = entry.if_contains("text");
            if (text && text->is_string() && text->as_string() == label && last)
                found = last;
            if (entry.at("kind").as_string() == kind)
                last = frameOf(entry);
        }
        return found;
    }
    static std::array<double, 4> frameOf(const boost::json::object& entry) {
        const auto& frame = entry.at("frame").as_array();
        return {frame[0].to_number<double>(), frame[1].to_number<double>(),
                frame[2].to_number<double>(), frame[3].to_number<double>()};
    }
    // Scrolls the form until the field of `kind` under the label shows, and taps it. The form
    // may still be settling (a keyboard going away), so it looks again, a bounded number of
    // times.
    // With no `kind`, the view showing the label itself.
    void tapField(const std::string& label, const std::string& kind = "FormTextField",
                  bool tap = true) const {
        // Whatever is focused first lets go: a focused field keeps the form scrolled to it. With
        // nothing focused the key is refused, which is as good.
        (void)screen().key("return");
        // The device's clock moves on past the keyboard's going away and the scroll it brings.
        ASSERT_EQ(screen().control({{"name", "sleep"}, {"seconds", 1}}).status, 200);
        for (int attempt = 0; attempt < 30; ++attempt) {
            const auto frame = kind.empty() ? lastFrame("text", label) : frameAfter(label, kind);
            ASSERT_TRUE(frame) << "no " << (kind.empty() ? "view" : kind) << " showing \"" << label
                               << "\"";
            const auto [x, y, width, height] = *frame;
            if (y >= formTop && y + height <= formBottom) {
                if (!tap)
                    return;
                ASSERT_EQ(screen().tap({{"x", x + width / 2}, {"y", y + height / 2}}).status, 200)
                    << label;
                return;
            }
            ASSERT_EQ(screen()
                          .command({{"action", "scroll"},
                                    {"id", "vka_form_scrollview"},
                                    {"dy", y - (formTop + formBottom) / 2}})
                          .status,
                      200);
            ASSERT_EQ(screen().control({{"name", "sleep"}, {"seconds", 1}}).status, 200);
        }
        FAIL() << "the form never showed \"" << label << "\"";
    }
    void typeInto(const std::string& label, const std::string& text,
                  const std::string& kind = "FormTextField") const {
        ASSERT_NO_FATAL_FAILURE(tapField(label, kind));
        ASSERT_EQ(screen().type(text).status, 200) << label;
        // Done, as the keyboard's key says: a focused field would keep the form scrolled to it.
        ASSERT_EQ(screen().key("return").status, 200) << label;
    }
    // Turns the wheel of the picker board a little and takes its choice.
    void pickOnTheBoard() const {
        waitFor({{"id", "vka_picker_board"}});
        const auto board = screen().wait({{"id", "vka_picker_board"}}).json();
        const auto& frame = board.at("frame").as_array();
        const double middle = frame[1].to_number<double>() + frame[3].to_number<double>() / 2;
        ASSERT_EQ(
            screen().command({{"action", "swipe"}, {"x", 195}, {"y", middle}, {"dy", -80}}).status,
            200);
        ASSERT_EQ(screen().tapText("Select").status, 200);
        waitFor({{"id", "vka_picker_board"}}, true);
    }

    // Scrolls the case screen by `dy` at a time until the view showing `text` is in sight
    // between the header and the tab bar, a bounded number of times.
    void scrollTheCaseTo(const std::string& text, double dy) const {
        for (int attempt = 0; attempt < 10; ++attempt) {
            const auto frame = lastFrame("text", text);
            if (frame && (*frame)[1] >= 150 && (*frame)[1] + (*frame)[3] <= 760)
                return;
            ASSERT_EQ(
                screen().command({{"action", "scroll"}, {"x", 195}, {"y", 600}, {"dy", dy}}).status,
                200);
        }
        FAIL() << "the case never showed \"" << text << "\"";
    }

    void waitForLog(const std::string& line) const {
        ASSERT_TRUE(client_->waitForOutput(line, demoStartLimit)) << line;
    }

    ProgramProcess* server_ = nullptr;
    std::unique_ptr<ProgramProcess> client_;
    std::optional<ScreenDriver> screen_;
};

// The portal's colours, found on the picture: its header, its Pay link; the payment page's ready
// Pay button, its switches and its outcome banners.
constexpr std::uint32_t portalHeader = 0x1b2654, portalPay = 0x0f7c6c, readyPay = 0x1a56db;
constexpr std::uint32_t reminderButton = 0x5e35b1, newCaseButton = 0x2e7d32,
                        sendInvoiceButton = 0xad1457, recordButton = 0x00838f;
constexpr std::uint32_t helpButton = 0xc2185b, activityButton = 0x0277bd, helpHeader = 0x00695c;
constexpr std::uint32_t declineSwitch = 0x8e24aa, disconnectSwitch = 0x6d4c41;
constexpr std::uint32_t approvedBanner = 0x1e8e3e, declinedBanner = 0xc5221f,
                        failedBanner = 0xb26a00;
constexpr std::uint32_t queryButton = 0xad1457, storedButton = 0x37474f, storedOneButton = 0x558b2f;

// The portal's device page: what the device plug-ins tell the page, a photo taken with the
// camera from its documents menu, which reaches the server, a reminder the page schedules as a
// local notification, whose banner a tap answers and whose answer the page hears, the help page
// in the in-app browser, and the device's activities of the day.
TEST_F(Tour, TheDevicePage) {
    ASSERT_NO_FATAL_FAILURE(startClient());

    walk({
        {"portal-signed-in-anonymously", [&] { waitForLog("Portal heading: Demo Portal"); }},
        {"documents-menu", [&] { pressTheDocumentButton(screen(), client()); }},
        {"camera",
         [&] {
             ASSERT_EQ(screen().tapText("Take Photo or Video").status, 200);
             waitFor({{"id", "Take Photo"}});
         }},
        {"photo-sent",
         [&] {
             ASSERT_EQ(screen().tap({{"id", "Take Photo"}}).status, 200);
             ASSERT_TRUE(server_->waitForOutput("Demo portal: Received IMG_", demoStartLimit));
         }},
        {"reminder-set",
         [&] {
             tapPatch(reminderButton);
             // Not before its time.
             waitFor({{"id", "veltra_notification_banner"}}, true);
         }},
        {"notification-banner",
         [&] {
             ASSERT_EQ(screen().control({{"name", "sleep"}, {"seconds", 6}}).status, 200);
             waitFor({{"id", "veltra_notification_banner"}});
         }},
        {"reminder-answered",
         [&] {
             ASSERT_EQ(screen().tap({{"id", "veltra_notification_banner"}}).status, 200);
             ASSERT_TRUE(server_->waitForOutput(
                 "Demo portal: The device page reports reminder: qx-reminder-QX-1001",
                 demoStartLimit));
         }},
        {"global-search",
         [&] {
             const auto page = webViewInTree(screen());
             ASSERT_TRUE(page);
             // The search button sits above the page's three bottom buttons.
             ASSERT_EQ(screen().command(tapOnPageButton(*page, 232)).status, 200);
             waitFor({{"text", "Search..."}});
             ASSERT_EQ(screen().tapText("Search...").status, 200);
             ASSERT_EQ(screen().type("QX-100").status, 200);
             waitFor({{"text", "Order QX-1002"}});
         }},
        {"search-choice-heard",
         [&] {
             ASSERT_EQ(screen().tapText("Order QX-1002").status, 200);
             ASSERT_TRUE(server_->waitForOutput(
                 "Demo portal: The device page reports chosen: QX-1002", demoStartLimit));
             waitFor({{"text", "Order QX-1002"}}, true);
         }},
        {"help-in-the-browser",
         [&] {
             tapPatch(helpButton);
             waitFor({{"text", "Done"}});
             ASSERT_TRUE(waitForPatch(screen(), helpHeader)) << "no help page in the browser";
         }},
        {"browser-closed",
         [&] {
             ASSERT_EQ(screen().tapText("Done").status, 200);
             ASSERT_TRUE(server_->waitForOutput(
                 "Demo portal: The device page reports browser: closed", demoStartLimit));
             waitFor({{"text", "Done"}}, true);
         }},
        {"activities",
         [&] {
             tapPatch(activityButton);
             // The day's history, oldest first, from the device's scenario.
             ASSERT_TRUE(server_->waitForOutput(
                 "Demo portal: The device page reports activity: automotive-50", demoStartLimit));
             ASSERT_TRUE(server_->waitForOutput(
                 "Demo portal: The device page reports activity: walking-75", demoStartLimit));
         }},
    });
    finish();
}

// The device page's location recorder: started, it records where the device stands; stopped,
// it leaves its positions in the client store's queue, which the page shows.
TEST_F(Tour, TheLocationRecorder) {
    ASSERT_NO_FATAL_FAILURE(startClient());

    walk({
        {"device-page",
         [&] {
             waitForLog("Portal heading: Demo Portal");
             const auto page = webViewInTree(screen());
             ASSERT_TRUE(page);
             // The device link is the bottom button.
             ASSERT_EQ(screen().command(tapOnPageButton(*page, 16)).status, 200);
             ASSERT_TRUE(waitForPatch(screen(), recordButton));
         }},
        {"recording",
         [&] {
             tapPatch(recordButton);
             ASSERT_TRUE(server_->waitForOutput(
                 "Demo portal: The device page reports recorder: RECORDING", demoStartLimit));
             // The device's clock moves on past a few of the recorder's time filters.
             ASSERT_EQ(screen().control({{"name", "sleep"}, {"seconds", 3}}).status, 200);
         }},
        {"recorded",
         [&] {
             tapPatch(recordButton);
             ASSERT_TRUE(server_->waitForOutput(
                 "Demo portal: The device page reports recorder: STOPPED", demoStartLimit));
             ASSERT_TRUE(server_->waitForOutput("Demo portal: The device page reports recorded: ",
                                                demoStartLimit));
             const auto said =
                 lineStarting(server_->output(), "Demo portal: The device page reports recorded: ");
             // Where the device scenario has the device stand.
             EXPECT_NE(said.find("the last 52.3676, 4.9041"), std::string::npos) << said;
         }},
    });
    finish();
}

// The portal's "Customers" button opens the native list of a data page; a tapped row reaches
// the page.
TEST_F(Tour, TheCustomersList) {
    ASSERT_NO_FATAL_FAILURE(startClient());

    walk({
        {"customers-list",
         [&] {
             waitForLog("Portal heading: Demo Portal");
             const auto page = webViewInTree(screen());
             ASSERT_TRUE(page);
             ASSERT_EQ(screen().command(tapOnPageButton(*page, 88)).status, 200);
             waitFor({{"text", "qx item 0"}});
         }},
        {"customer-chosen",
         [&] {
             ASSERT_EQ(screen().tapText("qx item 2").status, 200);
             waitForLog("Customer chosen: qx item 2");
         }},
    });
    finish();
}

// An access token that runs out while the portal is open: the next request that carries it is
// refused, and the client renews its tokens with the refresh grant, without a word to the user,
// and sends the request again, so that the Customers list shows its rows.
TEST_F(Tour, AnExpiredTokenIsRenewedOnTheWay) {
    ASSERT_NO_FATAL_FAILURE(startClient());
    const std::string refreshGrant = "Demo OAuth: token:refresh_token";
    const std::string refused = "Demo data page: refused qxCustomers";

    walk({
        {"portal-before-the-expiry", [&] { waitForLog("Portal heading: Demo Portal"); }},
        {"customers-after-the-expiry",
         [&] {
             const auto grants = server_->occurrences(refreshGrant);
             const auto refusals = server_->occurrences(refused);
             ASSERT_EQ(postToSwitch(*server_, "/kxweb/oauth/scenario", "expire"), 200);
             const auto page = webViewInTree(screen());
             ASSERT_TRUE(page);
             ASSERT_EQ(screen().command(tapOnPageButton(*page, 88)).status, 200);
             waitFor({{"text", "qx item 0"}});
             // The list's first request was refused, and the refresh came before its second.
             ASSERT_TRUE(server_->waitForOutput(refused, demoStartLimit, refusals + 1));
             ASSERT_TRUE(server_->waitForOutput(refreshGrant, demoStartLimit, grants + 1));
         }},
    });
    finish();
}

// A case worked through under the native layout: opened from Home's list, its assignment's form
// filled in field by field (texts, numbers, a date, a line item added, options, a check box,
// parts from a table and a file, a user picked, an address typed, a field an expression shows
// with its additional information, a data page's option, a tag from a multiselect, and rich
// text from its editor), submitted, the server's validation errors shown on their fields, fixed
// and submitted again to the server's confirmation; then the case found by the search, opened by
// its URL, its creator's details shown, its deferred Notes loaded, the case followed, and its
// child case opened from the link of the child's assignment.
TEST_F(Tour, TheCaseWorkedThrough) {
    ASSERT_NO_FATAL_FAILURE(editConfiguration({nativeLayout}));
    ASSERT_NO_FATAL_FAILURE(startClient());
    const boost::json::object reviewTitle{{"id", "vka_drawer_title_label"}, {"text", "Review"}};

    walk({
        {"home-list",
         [&] {
             waitFor({{"text", "Claim nine"}});
             waitFor({{"text", "Roof repair"}});
         }},
        {"case-from-list",
         [&] {
             ASSERT_EQ(screen().tapText("Claim nine").status, 200);
             waitFor({{"text", "Summary"}});
             waitFor({{"text", "Go"}});
         }},
        {"assignment-form",
         [&] {
             ASSERT_EQ(screen().tapText("Go").status, 200);
             // The claim's own review, named after its assignment.
             waitFor(reviewTitle);
             waitFor({{"text", "Email"}});
         }},
        {"texts-typed",
         [&] {
             typeInto("Name *", " King");
             // Not an address: the server will refuse it.
             typeInto("Email", "ada");
             typeInto("Website", "qx.example.org");
             waitFor({{"text", "qx.example.org"}});
         }},
        {"numbers-typed",
         [&] {
             // 1200, more than the server allows.
             typeInto("Count", "00");
             typeInto("Price", "19.99");
             typeInto("Share", "15");
             waitFor({{"text", "1200"}});
         }},
        {"date-picked",
         [&] {
             ASSERT_NO_FATAL_FAILURE(tapField("Due date"));
             pickOnTheBoard();
             waitFor({{"text", "12/24/26"}}, true);
         }},
        {"text-area-typed",
         [&] {
             typeInto("Notes", "Leave at the door", "FormTextArea");
             waitFor({{"text", "Leave at the door"}});
         }},
        {"options-picked",
         [&] {
             ASSERT_NO_FATAL_FAILURE(tapField("Urgent", "FormSwitch"));
             ASSERT_NO_FATAL_FAILURE(tapField("Size"));
             pickOnTheBoard();
             waitFor({{"text", "Medium"}}, true);
             ASSERT_NO_FATAL_FAILURE(tapField("Colour", "CheckboxView"));
         }},
        {"city-choices",
         [&] {
             ASSERT_NO_FATAL_FAILURE(tapField("City"));
             waitFor({{"text", "Berlin"}});
         }},
        {"city-picked",
         [&] {
             ASSERT_EQ(screen().tapText("Berlin").status, 200);
             waitFor({{"id", "vka_autocomplete_search"}}, true);
             waitFor({{"text", "Berlin"}});
         }},
        {"attachment-menu",
         [&] {
             ASSERT_NO_FATAL_FAILURE(tapField("Scan", "FormSelectAttachment"));
             waitFor({{"text", "Select Photo"}});
         }},
        {"photos",
         [&] {
             ASSERT_EQ(screen().tapText("Select Photo").status, 200);
             waitFor({{"id", "IMG_0002.JPG"}});
         }},
        {"file-attached",
         [&] {
             ASSERT_EQ(screen().tap({{"id", "IMG_0002.JPG"}}).status, 200);
             waitFor({{"text", "Photos"}}, true);
             // The form lays itself out anew while the photo goes up: the row may move out of
             // sight again.
             bool shown = false;
             for (int look = 0; look < 10 && !shown; ++look) {
                 ASSERT_NO_FATAL_FAILURE(tapField("Scan", "FormAttachment", false));
                 shown = screen().wait({{"text", "JPG file"}}, 1).status == 200;
             }
             EXPECT_TRUE(shown) << "the attached photo never showed";
         }},
        {"line-item-added",
         [&] {
             // The two lines of the case, and a third one added under them.
             ASSERT_NO_FATAL_FAILURE(tapField("Add item", ""));
             waitFor({{"text", "3/3"}});
             EXPECT_EQ(countOf("id", "vka_embedded_list_delete_record"), 3u);
             ASSERT_NO_FATAL_FAILURE(tapField("Add item", "", false));
         }},
        {"parts-table",
         [&] {
             ASSERT_NO_FATAL_FAILURE(tapField("Parts", "RecordListValueView.LinkButton"));
             waitFor({{"text", "Search parts"}});
             // The table lists its rows once a filter holds something: the parts of one maker,
             // the case's own "Hinge" among them, ticked.
             const auto filter = frameAfter("Maker", "FormTextField");
             ASSERT_TRUE(filter);
             const auto [x, y, width, height] = *filter;
             ASSERT_EQ(screen().tap({{"x", x + width / 2}, {"y", y + height / 2}}).status, 200);
             ASSERT_EQ(screen().type("Qz Forge").status, 200);
             ASSERT_EQ(screen().key("return").status, 200);
             ASSERT_EQ(screen().tapText("Search").status, 200);
             waitFor({{"text", "Spring"}});
             waitFor({{"text", "2 result(s) (1 selected)"}});
         }},
        {"part-picked",
         [&] {
             const auto box = frameBefore("Spring", "CheckboxView");
             ASSERT_TRUE(box);
             const auto [x, y, width, height] = *box;
             ASSERT_EQ(screen().tap({{"x", x + width / 2}, {"y", y + height / 2}}).status, 200);
             // "Spring" joins the case's own "Hinge".
             waitFor({{"text", "2 result(s) (2 selected)"}});
             ASSERT_EQ(screen().tapText("Selected").status, 200);
             // Only the ticked rows stay under the table's counters (the case under the drawer
             // lists the same parts, so their names cannot tell).
             const auto rows = [&] {
                 return countAfter("2 result(s) (2 selected)", "CheckboxView");
             };
             // The unticked row fades out on the device's clock.
             for (int look = 0; look < 30 && rows() != 2; ++look) {
                 ASSERT_EQ(screen().control({{"name", "sleep"}, {"seconds", 0.1}}).status, 200);
             }
             EXPECT_EQ(rows(), 2u);
             waitFor({{"text", "Spring"}});
         }},
        {"part-in-the-form",
         [&] {
             ASSERT_EQ(screen().tap({{"id", "vka_drawer_back_button"}}).status, 200);
             waitFor({{"text", "Search parts"}}, true);
             waitFor({{"text", "2 result(s) (2 selected)"}});
         }},
        {"owner-choices",
         [&] {
             ASSERT_NO_FATAL_FAILURE(tapField("Owner"));
             waitFor({{"text", "Grace Hopper"}});
         }},
        {"owner-picked",
         [&] {
             ASSERT_EQ(screen().tapText("Grace Hopper").status, 200);
             waitFor({{"id", "vka_autocomplete_search"}}, true);
             waitFor({{"text", "Grace Hopper"}});
         }},
        {"address-typed",
         [&] {
             typeInto("Address line", "Damrak 1");
             typeInto("Town", "Amsterdam");
             waitFor({{"text", "Damrak 1"}});
         }},
        {"gift-message-shown",
         [&] {
             waitFor({{"text", "Gift message"}}, true);
             ASSERT_NO_FATAL_FAILURE(tapField("Gift", "FormSwitch"));
             waitFor({{"text", "Gift message"}});
         }},
        {"additional-info",
         [&] {
             ASSERT_NO_FATAL_FAILURE(tapField("Gift message", ""));
             waitFor({{"text", "Additional info"}});
         }},
        {"shelf-picked",
         [&] {
             ASSERT_EQ(screen().tap({{"id", "vka_form_additional_info_close"}}).status, 200);
             waitFor({{"text", "Additional info"}}, true);
             ASSERT_NO_FATAL_FAILURE(tapField("Shelf"));
             pickOnTheBoard();
             waitFor({{"text", "Aisle one"}});
         }},
        {"tags-and-creator",
         [&] {
             ASSERT_NO_FATAL_FAILURE(tapField("Created by", "", false));
             waitFor({{"text", "Tags"}});
         }},
        {"tags-table",
         [&] {
             ASSERT_NO_FATAL_FAILURE(tapField("Tags", "RecordListValueView.LinkButton"));
             waitFor({{"text", "Fragile"}});
         }},
        {"tag-picked",
         [&] {
             const auto box = frameBefore("Fragile", "CheckboxView");
             ASSERT_TRUE(box);
             const auto [x, y, width, height] = *box;
             ASSERT_EQ(screen().tap({{"x", x + width / 2}, {"y", y + height / 2}}).status, 200);
             waitFor({{"text", "2 result(s) (1 selected)"}});
             ASSERT_EQ(screen().tap({{"id", "vka_drawer_back_button"}}).status, 200);
             waitFor(reviewTitle);
             waitFor({{"text", "Fragile"}});
         }},
        {"rich-text-editor",
         [&] {
             ASSERT_NO_FATAL_FAILURE(tapField("Description", "RichTextView", false));
             ASSERT_EQ(screen().tap({{"id", "vka_rte_show_editor"}}).status, 200);
             waitFor({{"id", "vka_drawer_title_label"}, {"text", "Description"}});
             // The editor's page (over the form's own) takes the typing once it has loaded (its
             // spinner gone) and a tap put the caret in it, which the page tells a moment later.
             const auto until = std::chrono::steady_clock::now() + 30s;
             while (countOf("kind", "UIActivityIndicatorView") > 0 &&
                    std::chrono::steady_clock::now() < until) {
             }
             ASSERT_EQ(countOf("kind", "UIActivityIndicatorView"), 0u) << "the editor never loaded";
             int typed = 0;
             while (typed != 200 && std::chrono::steady_clock::now() < until) {
                 ASSERT_NO_FATAL_FAILURE(tapLast("id", "vka_rte_control"));
                 typed = screen().type(" Ring twice").status;
             }
             ASSERT_EQ(typed, 200) << "the editor never took the typing";
         }},
        {"rich-text-back",
         [&] {
             ASSERT_EQ(screen().tap({{"id", "vka_drawer_back_button"}}).status, 200);
             waitFor(reviewTitle);
             ASSERT_NO_FATAL_FAILURE(tapField("Description", "RichTextView", false));
             // The form's own page draws the edited text a moment later (the submit shows that
             // it holds it): until the picture changes.
             const auto before = screen().command({{"action", "shot"}}).body;
             const auto until = std::chrono::steady_clock::now() + 10s;
             while (screen().command({{"action", "shot"}}).body == before &&
                    std::chrono::steady_clock::now() < until) {
             }
         }},
        {"validation-errors",
         [&] {
             ASSERT_EQ(screen().tapText("Submit").status, 200);
             waitFor({{"text", "Fix the form"}});
             // Each under its own field.
             waitFor({{"text", "Email: Enter an address with an @"}});
             waitFor({{"text", "Count: Enter at most 100"}});
             // The submit carried what the rich-text editor took.
             EXPECT_TRUE(server_->waitForOutput("Ring twice", std::chrono::seconds(5)))
                 << tail(server_->output(), 5);
         }},
        {"errors-fixed",
         [&] {
             typeInto("Email", "@qx.example.org");
             ASSERT_NO_FATAL_FAILURE(tapField("Count"));
             for (int i = 0; i < 2; ++i)
                 ASSERT_EQ(screen().key("backspace").status, 200);
             ASSERT_EQ(screen().key("return").status, 200);
             waitFor({{"text", "ada@qx.example.org"}});
             // A changed field lets its server error go.
             waitFor({{"text", "Count: Enter at most 100"}}, true);
         }},
        {"submitted",
         [&] {
             ASSERT_EQ(screen().tapText("Submit").status, 200);
             const std::string note = "Thank you! Claim Q-9 is on its way.";
             waitFor({{"text", note}});
             waitFor(reviewTitle, true);
             // Until the note has slid in above the tab bar (it takes under a second of the
             // device's clock, and stays five).
             bool shown = false;
             for (int look = 0; look < 30 && !shown; ++look) {
                 const auto toast = firstFrame("id", "vka_toast_view");
                 const auto bar = firstFrame("kind", "UITabBar");
                 shown = toast && bar && (*toast)[1] + (*toast)[3] <= (*bar)[1];
                 if (!shown) {
                     ASSERT_EQ(screen().control({{"name", "sleep"}, {"seconds", 0.1}}).status, 200);
                 }
             }
             EXPECT_TRUE(shown) << "the note stays behind the tab bar";
         }},
        {"case-search",
         [&] {
             ASSERT_EQ(screen().tapText("More").status, 200);
             waitFor({{"text", "Search"}});
             ASSERT_EQ(screen().tapText("Search").status, 200);
             waitFor({{"id", "vka_case_search_field"}});
             ASSERT_EQ(screen().tap({{"id", "vka_case_search_field"}}).status, 200);
             ASSERT_EQ(screen().type("Q-9").status, 200);
             waitFor({{"text", "Claim for the qxorder window"}});
         }},
        {"case-from-search",
         [&] {
             ASSERT_EQ(screen().tapText("Claim for the qxorder window").status, 200);
             waitFor({{"text", "Summary"}});
         }},
        {"case-view",
         [&] {
             ASSERT_EQ(
                 screen()
                     .control({{"name", "openURL"},
                               {"url", originOf(*server_) + "/kxweb/KXAuth/app/DemoApp/case/Q-9"}})
                     .status,
                 200);
             waitFor({{"text", "Summary"}});
             for (const char* text : {"Claim nine", "Details", "History", "Notes"})
                 waitFor({{"text", text}});
         }},
        {"case-operator-details",
         [&] {
             // Who created the claim and when, under its Details; a tap shows the user's
             // details.
             const std::string creator = "Grace Hopper \u00B7 12/1/26, 9:30\u202FAM";
             ASSERT_NO_FATAL_FAILURE(scrollTheCaseTo(creator, 200));
             ASSERT_EQ(screen().tapText(creator).status, 200);
             waitFor({{"id", "vka_user_detail_Controller"}});
             waitFor({{"text", "Planner"}});
             waitFor({{"text", "grace@qx.example.org"}});
         }},
        {"notes-tab",
         [&] {
             ASSERT_EQ(screen().tap({{"id", "vka_drawer_close_button"}}).status, 200);
             waitFor({{"id", "vka_user_detail_Controller"}}, true);
             ASSERT_NO_FATAL_FAILURE(scrollTheCaseTo("Notes", -200));
             ASSERT_EQ(screen().tapText("Notes").status, 200);
             // The tab's deferred section, from the server.
             waitFor({{"text", "Call the owner before the visit"}});
             waitFor({{"text", "Written by"}});
         }},
        {"case-followed",
         [&] {
             // The header's star, left of its menu of actions without an icon.
             const auto tree = screen().command({{"action", "tree"}}).json();
             std::optional<std::array<double, 4>> star;
             for (const auto& view : tree.at("views").as_array()) {
                 const auto& entry = view.as_object();
                 if (entry.at("kind").as_string() != "UIBarButtonItem")
                     continue;
                 const auto frame = frameOf(entry);
                 if (frame[0] > 195 && (!star || frame[0] < (*star)[0]))
                     star = frame;
             }
             ASSERT_TRUE(star) << "no icon on the case's header";
             const auto [x, y, width, height] = *star;
             ASSERT_EQ(screen().tap({{"x", x + width / 2}, {"y", y + height / 2}}).status, 200);
             // The server hears the demo's user follow the claim.
             ASSERT_TRUE(server_->waitForOutput(
                 "Demo case API: POST /kxweb/KXAuth/app/DemoApp/api/application/v2/cases/"
                 "ORG-APP-WORK Q-9/followers",
                 demoStartLimit));
         }},
        {"child-case-from-its-link",
         [&] {
             // The fix's row names its own case S-3 by a link, under the header once the Notes
             // were scrolled to.
             ASSERT_NO_FATAL_FAILURE(scrollTheCaseTo("Fix", -200));
             waitFor({{"link", "S-3"}});
             ASSERT_EQ(screen().tap({{"link", "S-3"}}).status, 200);
             waitFor({{"text", "Hinge fix"}});
             waitFor({{"text", "Assignments (1)"}});
             waitFor({{"text", "Go"}});
         }},
    });
    finish();
}

// The UI engine's native layout of the demo application: Home's list of cases, its tabs, the More
// menu, the log-off question, and a case created from the Create tab whose form opens in the
// drawer.
TEST_F(Tour, TheNativeLayout) {
    ASSERT_NO_FATAL_FAILURE(editConfiguration({nativeLayout}));
    ASSERT_NO_FATAL_FAILURE(startClient());

    walk({
        {"native-home",
         [&] {
             waitFor({{"text", "Work"}});
             // Home is the engine's list of cases.
             waitFor({{"text", "Claim nine"}});
         }},
        {"native-case",
         [&] {
             // A row opens its case over the list.
             ASSERT_EQ(screen().tapText("Claim nine").status, 200);
             waitFor({{"text", "Summary"}});
         }},
        {"native-work-tab",
         [&] {
             ASSERT_EQ(screen().tapText("Work").status, 200);
             waitFor({{"text", "Work"}, {"selected", true}});
         }},
        {"native-more-menu",
         [&] {
             ASSERT_EQ(screen().tapText("More").status, 200);
             waitFor({{"text", "Team"}});
         }},
        {"native-team-tab",
         [&] {
             ASSERT_EQ(screen().tapText("Team").status, 200);
             waitFor({{"text", "Reports"}}, true);
         }},
        {"log-off-question",
         [&] {
             ASSERT_EQ(screen().tapText("Log off").status, 200);
             waitFor({{"text", "Are you sure you want to log off?"}});
         }},
        {"create-sheet",
         [&] {
             ASSERT_EQ(screen().tapText("Cancel").status, 200);
             waitFor({{"text", "Are you sure you want to log off?"}}, true);
             ASSERT_EQ(screen().tapText("Create").status, 200);
             waitFor({{"text", "Order"}});
         }},
        {"form-in-drawer",
         [&] {
             ASSERT_EQ(screen().tapText("Order").status, 200);
             waitFor({{"text", "New Order (O-1001) - Review"}});
             waitFor({{"text", "Ada Lovelace"}});
         }},
        {"form-typed",
         [&] {
             ASSERT_EQ(screen().tapText("Ada Lovelace").status, 200);
             ASSERT_EQ(screen().type(" King").status, 200);
             ASSERT_EQ(screen().key("return").status, 200);
             waitFor({{"text", "Ada Lovelace King"}});
         }},
    });
    finish();
}

// The native layout in offline mode: the engine answers the channel and its pages from the client
// store that the first synchronisation filled (Home's list among them, whose rows come from the
// server); with the network switched off, its tabs and the Create sheet still answer. A case the
// engine must create on the server is refused offline and the screen says so; nothing waits to go
// later. The Work tab lists the orders of a data view the store holds, and a row opens its case
// from the store. With the network back a case is created.
TEST_F(Tour, TheNativeLayoutOffline) {
    ASSERT_NO_FATAL_FAILURE(editConfiguration(
        {nativeLayout,
         {R"("offline": { "clientStore")", R"("offline": { "enabled": true, "clientStore")"}}));
    ASSERT_NO_FATAL_FAILURE(startClient());

    walk({
        {"offline-native-home",
         [&] {
             waitFor({{"text", "Create"}});
             waitFor({{"text", "Claim nine"}});
         }},
        {"offline-create-sheet",
         [&] {
             ASSERT_EQ(screen().control({{"name", "network"}, {"on", false}}).status, 200);
             ASSERT_EQ(screen().tapText("Create").status, 200);
             waitFor({{"text", "Order"}});
         }},
        {"offline-create-refused",
         [&] {
             ASSERT_EQ(screen().tapText("Order").status, 200);
             waitFor({{"text", "No available connection"}});
             // The device's clock moves on past the toast's slide.
             ASSERT_EQ(screen().control({{"name", "sleep"}, {"seconds", 1}}).status, 200);
         }},
        {"offline-stored-orders",
         [&] {
             // The Work tab lists the orders of a data view the store keeps.
             ASSERT_EQ(screen().tapText("Work").status, 200);
             waitFor({{"text", "Order O-1"}});
         }},
        {"offline-stored-case",
         [&] {
             ASSERT_EQ(screen().tapText("Order O-1").status, 200);
             waitFor({{"text", "Enter details"}});
             waitFor({{"text", "Ada"}});
         }},
        {"offline-stored-assignment",
         [&] {
             // The assignment's form from the store's screen flow.
             ASSERT_EQ(screen().tapText("Go").status, 200);
             waitFor({{"id", "vka_drawer_title_label"}, {"text", "Enter details"}});
             waitFor({{"text", "Next"}});
         }},
        {"online-case-created",
         [&] {
             ASSERT_EQ(screen().tap({{"id", "vka_drawer_close_button"}}).status, 200);
             waitFor({{"text", "Unsaved changes"}});
             ASSERT_EQ(screen().tapText("Discard").status, 200);
             waitFor({{"id", "vka_drawer_title_label"}}, true);
             ASSERT_EQ(screen().control({{"name", "network"}, {"on", true}}).status, 200);
             ASSERT_EQ(screen().control({{"name", "sleep"}, {"seconds", 6}}).status, 200);
             ASSERT_EQ(screen().tapText("Create").status, 200);
             waitFor({{"text", "Order"}});
             ASSERT_EQ(screen().tapText("Order").status, 200);
             waitFor({{"id", "vka_form_scrollview"}});
         }},
    });
    finish();
}

// The portal under a native tab bar with the client store: its Home tab shows the page the
// hidden portal opens there; the network switched off shows the offline indicator and the page's
// device line says so; switched on again, the indicator goes. The Cases tab's page offers a
// floating button, whose tap the page hears.
TEST_F(Tour, OfflineAndBack) {
    ASSERT_NO_FATAL_FAILURE(useTheTabBar());
    ASSERT_NO_FATAL_FAILURE(startClient());

    walk({
        {"tab-bar-portal",
         [&] {
             waitFor({{"text", "Cases"}});
             waitForLog("Portal heading: Demo Portal");
             // The hidden portal opened the Home tab's page, which the client store keeps.
             waitForLog("Home tab: Signed in.");
             waitForLog("Home tab: iPhone");
             pageBelowTheStatusBar();
         }},
        {"offline",
         [&] {
             ASSERT_EQ(screen().control({{"name", "network"}, {"on", false}}).status, 200);
             waitFor({{"id", "vka_offline_indicator"}});
             waitForLog("), offline.");
             pageBelowTheStatusBar();
         }},
        {"online-again",
         [&] {
             ASSERT_EQ(screen().control({{"name", "network"}, {"on", true}}).status, 200);
             waitFor({{"id", "vka_offline_indicator"}}, true);
             // The indicator gone, the page keeps its top.
             pageBelowTheStatusBar();
         }},
        {"cases-tab-with-its-button",
         [&] {
             ASSERT_EQ(screen().tapText("Cases").status, 200);
             waitFor({{"text", "Cases"}, {"selected", true}});
             waitFor({{"id", "vka_fab_view"}});
             // The device's clock moves on past the button's appearance.
             ASSERT_EQ(screen().control({{"name", "sleep"}, {"seconds", 1}}).status, 200);
         }},
        {"button-tapped",
         [&] {
             ASSERT_EQ(screen().tap({{"id", "vka_fab_view"}}).status, 200);
             waitForLog(R"(Cases tab: the button asks for {"qxCreate":"QX-Order"})");
         }},
    });
    finish();
}

// A case created in the portal with the network off waits in the client store's queue; with the
// network back the synchronisation sends it to the server and the queue empties. A
// synchronisation the server fails keeps the next case queued and sends the server a logbook of
// the failure; the one after sends both. A file the store holds goes up with an action that
// refers to it.
TEST_F(Tour, ACaseCreatedOffline) {
    ASSERT_NO_FATAL_FAILURE(startClient());
    std::size_t sentCases = 0, synchronised = 0;

    walk({
        {"portal-with-the-client-store",
         [&] {
             waitForLog("Portal heading: Demo Portal");
             waitForLog("Portal store: ");
         }},
        {"case-queued-offline",
         [&] {
             ASSERT_EQ(screen().control({{"name", "network"}, {"on", false}}).status, 200);
             waitForLog("Portal network: offline");
             tapPatch(newCaseButton);
             waitForLog("Portal queue: 1");
             EXPECT_EQ(server_->occurrences("Demo sync: received the action qxCreateCase"), 0u);
         }},
        {"case-sent",
         [&] {
             ASSERT_EQ(screen().control({{"name", "network"}, {"on", true}}).status, 200);
             // The store's files go up before the synchronisation request that carries the case.
             waitForLog("Portal synchronisation: UPLOAD_COMPLETED");
             ASSERT_TRUE(server_->waitForOutput("Demo sync: received the action qxCreateCase",
                                                demoStartLimit));
             waitForLog("Portal queue: 0 after the synchronisation");
         }},
        {"synchronisation-failed",
         [&] {
             sentCases = server_->occurrences("Demo sync: received the action qxCreateCase");
             synchronised = client().occurrences("Portal queue: 0 after the synchronisation");
             const auto logbooks = server_->occurrences("Logbook ");
             const auto queued = client().occurrences("Portal queue: 1");
             ASSERT_EQ(postToSwitch(*server_, "/kxweb/sync/scenario", "fail"), 200);
             tapPatch(newCaseButton);
             waitForLog("Portal synchronisation failed: SERVER_FAILURE: ");
             // The case waits for the next synchronisation (counted when queued and after the
             // failure); the server hears of the failure.
             ASSERT_TRUE(client().waitForOutput("Portal queue: 1", demoStartLimit, queued + 2));
             ASSERT_TRUE(server_->waitForOutput("Logbook ", demoStartLimit, logbooks + 1));
         }},
        {"synchronisation-succeeded-again",
         [&] {
             tapPatch(newCaseButton);
             // Both cases go with the next synchronisation.
             ASSERT_TRUE(server_->waitForOutput("Demo sync: received the action qxCreateCase",
                                                demoStartLimit, sentCases + 2));
             ASSERT_TRUE(client().waitForOutput("Portal queue: 0 after the synchronisation",
                                                demoStartLimit, synchronised + 1));
         }},
        {"stored-file-sent",
         [&] {
             tapPatch(sendInvoiceButton);
             waitForLog("Portal invoice: invoice.txt goes with the next synchronisation");
             // The file went up before the synchronisation that carried its action.
             ASSERT_TRUE(server_->waitForOutput(
                 "Demo sync: received the action qxAttachFile with the file ", demoStartLimit));
             EXPECT_EQ(server_->occurrences(" (0 bytes)"), 0u);
         }},
    });
    finish();
}

// Signing in with OAuth in the sheet, a PIN defined and asked for after a long absence, and the
// portal's card payments through the simulated reader.
TEST_F(Tour, TheWebPortal) {
    useOAuth();
    ASSERT_NO_FATAL_FAILURE(
        editConfiguration({{R"("pinMode": "none")",
                            R"("pinMode": "app", "pinLength": 4, "inactivityTimeout": 60)"}}));
    ASSERT_NO_FATAL_FAILURE(startClient());

    walk({
        {"login",
         [&] {
             waitFor({{"text", "Get started"}});
         }},
        {"sign-in-sheet",
         [&] {
             ASSERT_EQ(screen().tapText("Get started").status, 200);
             // The bar names the page once it has loaded.
             waitFor({{"text", "Sign in"}});
         }},
        {"sign-in-typed",
         [&] {
             ASSERT_EQ(screen().tap({{"id", "veltra_web_authentication_page"}}).status, 200);
             ASSERT_EQ(screen().key("tab").status, 200);
             ASSERT_EQ(screen().type("qx-demo").status, 200);
             ASSERT_EQ(screen().key("tab").status, 200);
             ASSERT_EQ(screen().type("qx-demo-password").status, 200);
         }},
        {"pin-create",
         [&] {
             ASSERT_EQ(screen().key("return").status, 200);
             waitFor({{"id", "veltra_web_authentication_sheet"}}, true);
             waitFor({{"text", "Create a 4 digit PIN"}});
         }},
        {"pin-confirm",
         [&] {
             enterPIN("1234");
             waitFor({{"text", "Confirm your PIN"}});
         }},
        {"portal",
         [&] {
             enterPIN("1234");
             waitForLog("Portal heading: Demo Portal");
             waitForLog("Portal payment: Payment QX-DEMO-1: Approved");
             ASSERT_TRUE(waitForPatch(screen(), portalHeader));
         }},
        {"pin-after-an-absence",
         [&] {
             ASSERT_EQ(screen().control({{"name", "background"}}).status, 200);
             ASSERT_EQ(screen().control({{"name", "sleep"}, {"seconds", 120}}).status, 200);
             ASSERT_EQ(screen().control({{"name", "foreground"}}).status, 200);
             waitFor({{"text", "Enter PIN"}});
         }},
        {"unlocked",
         [&] {
             enterPIN("1234");
             waitFor({{"id", "vka_pin_root"}}, true);
             ASSERT_TRUE(waitForPatch(screen(), portalHeader));
         }},
        {"payment-page",
         [&] {
             tapPatch(portalPay);
             ASSERT_TRUE(waitForPatch(screen(), readyPay));
         }},
        {"payment-approved",
         [&] {
             tapPatch(readyPay);
             ASSERT_TRUE(waitForPatch(screen(), approvedBanner));
             waitForLog("transactionStatus Approved, uniqueID");
         }},
        {"payment-queried",
         [&] {
             tapPatch(queryButton);
             waitForLog(
                 "Payment page: Query QX-PAY-1: <TransactionQueryResponse>"
                 "<ExpressResponseCode>0</ExpressResponseCode>"
                 "<ReferenceNumber>QX-PAY-1</ReferenceNumber>"
                 "<TransactionStatus>Approved</TransactionStatus>");
         }},
        {"stored-transactions",
         [&] {
             // The gateway took the payment at once: the reader keeps nothing to forward.
             const std::string approved = "transactionStatus Approved, uniqueID ";
             const auto& output = client().output();
             const auto line = lineStarting(output.substr(output.rfind(approved)), approved);
             const auto uniqueID = line.substr(approved.size());
             ASSERT_FALSE(uniqueID.empty());
             tapPatch(storedButton);
             waitForLog("Payment page: Stored: []");
             tapPatch(storedOneButton);
             waitForLog("Payment page: Stored " + uniqueID + ": []");
         }},
        {"payment-declined",
         [&] {
             tapPatch(declineSwitch);
             tapPatch(readyPay);
             ASSERT_TRUE(waitForPatch(screen(), declinedBanner));
             waitForLog("transactionStatus Declined, uniqueID");
         }},
        {"reader-disconnected",
         [&] {
             tapPatch(disconnectSwitch);
             tapPatch(readyPay);
             ASSERT_TRUE(waitForPatch(screen(), failedBanner));
             waitForLog("Error: The reader was disconnected.");
         }},
    });
    finish();
}

// A sign-in that the server ends by asking for a new password first: the client opens the
// server's change-password page in a sheet of its own; once the new password is set, the login
// screen says so, and the next sign-in reaches the portal.
TEST_F(Tour, APasswordResetAtSignIn) {
    useOAuth();
    ASSERT_EQ(postToSwitch(*server_, "/kxweb/oauth/scenario", "reset-password"), 200);
    ASSERT_NO_FATAL_FAILURE(startClient());

    walk({
        {"reset-sign-in-typed",
         [&] {
             waitFor({{"text", "Get started"}});
             ASSERT_EQ(screen().tapText("Get started").status, 200);
             waitFor({{"text", "Sign in"}});
             ASSERT_EQ(screen().tap({{"id", "veltra_web_authentication_page"}}).status, 200);
             ASSERT_EQ(screen().key("tab").status, 200);
             ASSERT_EQ(screen().type("qx-demo").status, 200);
             ASSERT_EQ(screen().key("tab").status, 200);
             ASSERT_EQ(screen().type("qx-demo-password").status, 200);
         }},
        {"change-password-page",
         [&] {
             ASSERT_EQ(screen().key("return").status, 200);
             // The sign-in's sheet goes; the change-password page comes in one of its own.
             waitFor({{"text", "Change password"}});
         }},
        {"password-changed",
         [&] {
             ASSERT_EQ(screen().tap({{"id", "veltra_web_authentication_page"}}).status, 200);
             ASSERT_EQ(screen().key("tab").status, 200);
             ASSERT_EQ(screen().type("qx-new-password").status, 200);
             ASSERT_EQ(screen().key("return").status, 200);
             ASSERT_TRUE(server_->waitForOutput("Demo OAuth: password-change", demoStartLimit));
             waitFor({{"id", "veltra_web_authentication_sheet"}}, true);
             waitFor({{"text", "Your password has been changed successfully"}});
             waitFor({{"text", "Log in again"}});
         }},
        {"signed-in-after-the-reset",
         [&] {
             ASSERT_EQ(screen().tapText("Log in again").status, 200);
             waitForLog("Portal heading: Demo Portal");
             ASSERT_TRUE(waitForPatch(screen(), portalHeader));
         }},
    });
    finish();
}

// The web application down for maintenance: the portal's page answers 503, and the client covers
// it with its error view; once the server is back, its "Try again" brings the portal.
TEST_F(Tour, ThePortalFailsToLoad) {
    ASSERT_EQ(postToSwitch(*server_, "/kxweb/portal/scenario", "fail"), 200);
    ASSERT_NO_FATAL_FAILURE(startClient());

    walk({
        {"portal-unavailable",
         [&] {
             waitFor({{"text", "No available connection"}});
             waitFor({{"text", "Try again"}});
             // One error view, not one over the other.
             EXPECT_TRUE(firstFrame("kind", "VKTErrorView")) << "no error view";
             EXPECT_EQ(countOf("VKTErrorView"), 1u);
         }},
        {"portal-after-try-again",
         [&] {
             ASSERT_EQ(postToSwitch(*server_, "/kxweb/portal/scenario", "plain"), 200);
             ASSERT_EQ(screen().tapText("Try again").status, 200);
             waitForLog("Portal heading: Demo Portal");
             waitFor({{"text", "Try again"}}, true);
             EXPECT_FALSE(firstFrame("kind", "VKTErrorView")) << "the error view stays";
             ASSERT_TRUE(waitForPatch(screen(), portalHeader));
         }},
    });
    finish();
}

// A screen recording under way: the client draws a circle under the finger on the screen, in a
// window above everything, so that viewers of the recording can follow the touches; the lifted
// finger's circle fades, and with the recording stopped a touch draws none.
TEST_F(Tour, TheTouchIndicatorWhileTheScreenIsRecorded) {
    ASSERT_NO_FATAL_FAILURE(startClient());
    const auto touch = [&](const char* phase) {
        return screen()
            .command({{"action", "touch"}, {"phase", phase}, {"x", 195}, {"y", 600}})
            .status;
    };
    // Until no circle is left, a bounded number of looks with the device's clock moved on.
    const auto noCircleLeft = [&] {
        for (int look = 0; look < 10; ++look) {
            if (!firstFrame("kind", "FingerTipView"))
                return true;
            EXPECT_EQ(screen().control({{"name", "sleep"}, {"seconds", 1}}).status, 200);
        }
        return false;
    };

    walk({
        {"recording-portal",
         [&] {
             waitForLog("Portal heading: Demo Portal");
             ASSERT_EQ(screen().control({{"name", "captured"}, {"on", true}}).status, 200);
         }},
        {"finger-circle",
         [&] {
             ASSERT_EQ(touch("began"), 200);
             const auto circle = firstFrame("kind", "FingerTipView");
             ASSERT_TRUE(circle) << "no circle under the finger";
             // 50 points round the finger.
             EXPECT_EQ(*circle, (std::array<double, 4>{170, 575, 50, 50}));
         }},
        {"finger-lifted",
         [&] {
             ASSERT_EQ(touch("ended"), 200);
             EXPECT_TRUE(noCircleLeft()) << "the lifted finger's circle stays";
         }},
        {"recording-stopped",
         [&] {
             ASSERT_EQ(screen().control({{"name", "captured"}, {"on", false}}).status, 200);
             ASSERT_EQ(touch("began"), 200);
             EXPECT_FALSE(firstFrame("kind", "FingerTipView")) << "a circle without a recording";
             ASSERT_EQ(touch("ended"), 200);
         }},
    });
    finish();
}

// A client killed in the middle of a synchronisation of the large data set and started again:
// its store ends as that of a client whose synchronisation ran through.
TEST_F(Tour, ASynchronisationKilledAndResumed) {
    ASSERT_EQ(postToSwitch(*server_, "/kxweb/sync/scenario", "large"), 200);
    const std::string announced = "Demo sync: the large data set holds ";
    ASSERT_TRUE(server_->waitForOutput(announced, demoStartLimit));
    const auto said = server_->output().substr(server_->output().rfind(announced));
    const std::string whole =
        "Portal store: " +
        said.substr(announced.size(), said.find(' ', announced.size()) - announced.size()) +
        " items";
    ASSERT_NO_FATAL_FAILURE(startClient());
    std::string resumed;

    walk({
        {"synchronisation-under-way",
         [&] {
             ASSERT_TRUE(server_->waitForOutput("Demo sync: the answer waits in the middle",
                                                demoStartLimit));
             // A part stored, so that the next start has something to continue from.
             waitForLog("Increasing number of processed items to: ");
         }},
        {"client-killed-and-started-again",
         [&] {
             client().signal(SIGKILL);
             ASSERT_EQ(client().wait(demoStopLimit), 128 + SIGKILL);
             ASSERT_NO_FATAL_FAILURE(startClient());
             ASSERT_TRUE(server_->waitForOutput("Demo sync: continuing after ", demoStartLimit));
             waitForLog(whole);
             resumed = lineStarting(client().output(), whole);
         }},
        {"uninterrupted-client",
         [&] {
             stop(client(), "Application will terminate.");
             ASSERT_NO_FATAL_FAILURE(startClient({{"VELTRA_HOME", (folder() / "other").string()}}));
             waitForLog(whole);
             EXPECT_EQ(lineStarting(client().output(), whole), resumed);
         }},
    });
    finish();
}

}  // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    // One road's failure ends the tour: the later legs would only repeat it.
    GTEST_FLAG_SET(fail_fast, true);
    const int status = RUN_ALL_TESTS();
    TourServer::shared().stop();
    TourBook::shared().writeIndex();
    std::cout << "The tour's pictures: " << (TourBook::shared().folder() / "index.html").string()
              << "\n";
    return status;
}
