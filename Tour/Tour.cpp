/*
 * Runs the steps of each leg against a client and a demo server, and keeps a picture and a view
 * tree of every step it takes. SetUp gives a leg its own copy of the server's bundle and resets
 * the server's switches; startClient then brings up the client and the screen that the other
 * methods act on. walk runs a step, lets arrive wait for and check its screen, and files the
 * result in the book. The book and the server are shared by all legs, so step numbers run on from
 * leg to leg. main stops the server and writes the index once the legs are over.
 */
#include "Tour/Tour.h"

#include <fmt/format.h>
#include <fmt/ranges.h>

#include <fstream>
#include <iostream>
#include <thread>

#include "LoopbackServer/TemporaryDirectory.h"
#include "Platform/Foundation/XMLText.h"
#include "TestSupport/ScreenContrast.h"
#include "TestSupport/TestHooks.h"

namespace {

namespace fs = std::filesystem;

// The last `count` lines of `text`.
std::string tail(const std::string& text, std::size_t count) {
    std::size_t start = text.size();
    // The newline that closes the text counts as well, hence `<=`: with count 2, "a\nb\nc\n" is
    // walked back over three newlines and gives "b\nc\n". A text with fewer lines comes back
    // whole.
    for (std::size_t lines = 0; start > 0 && lines <= count;) {
        if (text[--start] == '\n')
            ++lines;
    }
    return text.substr(start == 0 ? 0 : start + 1);
}

// The tour's folder and the steps taken so far, across its legs.
class TourBook {
  public:
    // Built at first use, which is also the moment the folder is emptied.
    static TourBook& shared() {
        static TourBook book;
        return book;
    }

    const fs::path& folder() const { return folder_; }

    // Keeps the screen's picture and view tree under the step's numbered name; that name.
    std::string keep(const std::string& picture, const std::string& tree, const std::string& step) {
        // The number is the entry's place in the whole tour, from 1 and padded to two digits, so
        // the files sort in the order of the steps: the first step "login" gives "01-login".
        const auto name = fmt::format("{:02}-{}", entries_.size() + 1, step);
        if (!picture.empty())
            std::ofstream(folder_ / (name + ".png"), std::ios::binary) << picture;
        std::ofstream(folder_ / (name + ".json")) << tree;
        // A step without a picture still gets an entry, so the numbering has no gap and the index
        // shows its name alone.
        entries_.push_back({name, !picture.empty(), false});
        return name;
    }
    // Marks the newest entry, so the step must have been kept first; with no entry, back() would
    // be undefined.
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
            // The links are bare file names, since the page lies in the same folder as the
            // pictures; the folder can be moved as a whole.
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
        // An unset and an empty variable both give "tour-pictures" under the working directory.
        // The path is made absolute here, so a later change of that directory does not move it.
        folder_ = fs::absolute(folder && *folder ? folder : "tour-pictures");
        // Whatever the folder held is deleted, so that no picture of an earlier tour mixes with
        // this one's. The variable must name a folder that may be lost.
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
            // An ASSERT cannot stand in a function that returns a value. The leg is stopped by
            // SetUp instead, which asserts that the server has an origin.
            EXPECT_TRUE(process_->waitForOutput("http://127.0.0.1:", demoStartLimit));
        }
        return *process_;
    }
    fs::path bundle() const { return folder_.path() / "bundle"; }
    fs::path paymentEnvironment() const { return folder_.path() / "payment.env"; }
    void stop() {
        // Without a started server there is nothing to stop, as when no leg ran.
        if (process_)
            DemoRun::stop(*process_);
        process_.reset();
    }

  private:
    TemporaryDirectory folder_;
    std::unique_ptr<ProgramProcess> process_;
};

}  // namespace

// The text to find in the configuration and what replaces it, in the form editConfiguration takes;
// the search text has to match the file letter for letter.
const std::pair<std::string, std::string> Tour::offlineMode{
    R"("offline": { "clientStore")", R"("offline": { "enabled": true, "clientStore")"};

void Tour::SetUp() {
    server_ = &TourServer::shared().process();
    ASSERT_FALSE(originOf(*server_).empty()) << server_->output();
    // A fresh copy for each leg, so one leg's edits of the configuration never reach the next.
    fs::copy(TourServer::shared().bundle(), bundle(), fs::copy_options::recursive);
    ASSERT_EQ(postToSwitch(*server_, "/kxweb/portal/scenario", "plain"), 200);
    // The reader's switch is the server's: a leg that left it at "disconnect" would have the next
    // leg's reader lose its connection as it starts.
    ASSERT_EQ(postToSwitch(*server_, "/kxweb/payment/scenario", "approve"), 204);
}

void Tour::startClient(std::map<std::string, std::string> environment) {
    // merge keeps the keys already present, so a leg's own value wins over the one in the payment
    // file.
    environment.merge(readEnvironment(TourServer::shared().paymentEnvironment()));
    // Looked up before the environment is moved into startProgram, after which the map can no
    // longer be relied on.
    const auto ownHome = environment.find("VELTRA_HOME");
    const auto clientHome = ownHome == environment.end() ? std::optional<fs::path>()
                                                         : std::optional<fs::path>(ownHome->second);
    // A leg may start a second client. The first one's terminal is checked now, because its output
    // goes when client_ is replaced.
    if (client_)
        requireAQuietTerminal(*client_);
    client_ = startProgram({}, std::move(environment));
    auto driver = screenOf(*client_, clientHome);
    ASSERT_TRUE(driver);
    screen_.emplace(std::move(*driver));
}

void Tour::walk(const std::vector<Step>& steps) {
    auto& book = TourBook::shared();
    for (const auto& step : steps) {
        std::optional<Views> seen;
        std::string picture;
        try {
            step.run();
            // Counts any failure of the leg so far, an EXPECT inside run included. Such a step
            // does not wait for its screen, and its picture is taken below as it stands.
            if (!HasFailure())
                seen = arrive(step, picture);
        } catch (const StepFailed&) {
        } catch (const std::exception& error) {
            ADD_FAILURE() << "step \"" << step.name << "\" threw: " << error.what();
        }
        // Replaces a picture that arrive may have taken before it failed, so the one kept is the
        // latest.
        if (!seen)
            picture = screen_ ? screen().picture() : std::string();
        // A step that arrived keeps the tree that was checked; a failed one asks for the tree as
        // it is now, and with no screen it stays empty.
        const auto tree = seen      ? seen->tree()
                          : screen_ ? screen().driver().command({{"action", "tree"}}).body
                                    : std::string();
        const auto name = book.keep(picture, tree, step.name);
        // This, not the exception, ends the walk: whoever throws StepFailed must have recorded a
        // failure too, or the next step would run.
        if (HasFailure()) {
            book.markFailed();
            const auto folder = book.folder();
            std::ofstream(folder / (name + ".log")) << client_->output();
            std::cerr << "The tour stopped at step " << name
                      << ". Its last picture: " << (folder / (name + ".png")).string()
                      << "; the client's whole log: " << (folder / (name + ".log")).string()
                      << "\nThe client's log ends:\n"
                      << tail(client_->output(), 40) << "\n";
            // The later steps start from the screen this one should have reached, so they are not
            // tried.
            return;
        }
    }
}

Views Tour::arrive(const Step& step, std::string& picture) const {
    // With nothing named, the wait below would end at once, even on the screen of the step before.
    require(!step.shows.empty(),
            fmt::format("step \"{}\" names nothing its screen shows", step.name));
    // What the step's screen shows or lacks, in one look; an error ends the step at once.
    const auto missing = [&](const Views& views) -> const boost::json::object* {
        // Checked at every look, so an unexpected error view fails the step without waiting for
        // the deadline.
        const auto errors = views.errors();
        require(step.aboutAnError || errors.empty(),
                fmt::format("step \"{}\": the screen shows an error: \"{}\"", step.name,
                            errors.empty() ? "" : errors.front()));
        for (const auto& shown : step.shows) {
            // The pointer leads into step.shows, which outlives the wait; null means that nothing
            // is lacking.
            if (!views.shows(shown))
                return &shown;
        }
        return nullptr;
    };
    const auto deadline = std::chrono::steady_clock::now() + stepLimit;
    // The deadline is tested only when something is lacking, so a screen that is complete at a
    // late look still passes.
    for (auto views = screen().views(); const auto* lacking = missing(views);
         views = screen().views()) {
        require(
            std::chrono::steady_clock::now() < deadline,
            fmt::format("step \"{}\": not in {} s: the screen showing {}; it shows {}", step.name,
                        stepLimit.count(), boost::json::serialize(*lacking), views.texts()));
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    for (const auto colour : step.colours)
        (void)screen().waitForPatch(colour);
    // The look the tour keeps shows all of it at once.
    picture = screen().picture();
    // The colours were awaited one after another, and the screen may have changed meanwhile. Both
    // the views and the picture are therefore checked again below.
    auto views = screen().views();
    if (const auto* lacking = missing(views))
        failStep(fmt::format("step \"{}\": the screen no longer shows {}; it shows {}", step.name,
                             boost::json::serialize(*lacking), views.texts()));
    for (const auto colour : step.colours) {
        require(patchOf(picture, colour).has_value(),
                fmt::format("step \"{}\": the picture no longer shows #{:06x}", step.name, colour));
    }
    requireNothingCovered(step, views);
    // Takes the views and the picture by reference and may renew both, so what is returned and
    // kept is the look that passed.
    requireControlsSeen(step, views, picture);
    requireAWayBack(step);
    return views;
}

void Tour::requireAWayBack(const Step& step) const {
    const auto look = screen().driver().command({{"action", "back"}, {"look", true}});
    if (look.status == 200)
        return;
    const auto answer = boost::json::parse(look.body);
    const auto* root = answer.is_object() ? answer.as_object().if_contains("root") : nullptr;
    // Of the other answers, a 409 with "root": true passes, and one with "root": false passes only
    // for a step marked noWayBack. Any other status, or a missing root, fails.
    require(look.status == 409 && root && root->is_bool() && (root->get_bool() || step.noWayBack),
            fmt::format("step \"{}\": a dead end: neither Escape nor Back leaves this screen ({})",
                        step.name, look.body));
}

void Tour::requireControlsSeen(const Step& step, Views& views, std::string& picture) const {
    // A control fading in or out stands out a moment later; one that never does fails.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    for (auto faint = faintControls(views.tree(), picture); !faint.empty();
         faint = faintControls(views.tree(), picture)) {
        require(std::chrono::steady_clock::now() < deadline,
                fmt::format("step \"{}\": a control does not stand out from what lies under it: {}",
                            step.name, fmt::join(faint, "; ")));
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        // Picture and views are renewed together, since faintControls reads the one against the
        // other.
        picture = screen().picture();
        views = screen().views();
    }
}

void Tour::requireNothingCovered(const Step& step, const Views& views) {
    // The system's window lists its views after the application's: the keyboard and the bar.
    require(!views.first("id", "veltra_keyboard") || views.shows({{"focused", true}}),
            fmt::format("step \"{}\": the keyboard is up, and nothing on the screen is edited",
                        step.name));
    const auto bar = views.first("id", "veltra_status_bar");
    if (!bar)
        return;
    const double barBottom = bar->origin.y + bar->size.height;
    for (const auto& page : views.ofKind("WKWebView")) {
        // Half a point is allowed for rounding: under a bar ending at 59, a page from 58.5 passes
        // and one from 58 fails. Pages without height cover nothing and are passed over.
        require(page.size.height <= 0 || page.origin.y >= barBottom - 0.5,
                fmt::format("step \"{}\": the status bar lies over a page, which begins at {} "
                            "while the bar ends at {}",
                            step.name, page.origin.y, barBottom));
    }
}

const std::filesystem::path& Tour::tourFolder() {
    return TourBook::shared().folder();
}

void Tour::finish() {
    if (!client_)
        return;
    // The terminal is checked after the stop, so lines written while the client ends count too.
    stop(*client_, "Application will terminate.");
    requireAQuietTerminal(*client_);
}

void Tour::waitForLog(const std::string& line, std::size_t times,
                      std::source_location where) const {
    // The throw ends the running step and is caught in walk, so this belongs inside a step's run.
    if (!client_->waitForOutput(line, demoStartLimit, times, where))
        throw StepFailed{};
}

void Tour::waitForServer(const std::string& line, std::size_t times,
                         std::source_location where) const {
    if (!server_->waitForOutput(line, demoStartLimit, times, where))
        throw StepFailed{};
}

void Tour::setScenario(const std::string& path, const std::string& scenario,
                       std::source_location where) const {
    // Only for switches that answer 200; the payment switch answers 204, as SetUp expects, and
    // would fail here.
    require(postToSwitch(*server_, path, scenario) == 200,
            fmt::format("the demo server refused the scenario \"{}\" of {}", scenario, path),
            where);
}

void Tour::useTheTabBar() const {
    ASSERT_NO_FATAL_FAILURE(editConfiguration(
        {{R"("layout": { "type": "legacy" })", R"("layout": { "type": "tabBar" })"}, offlineMode}));
    // The server keeps this scenario until the next leg's SetUp sets "plain" again.
    ASSERT_EQ(postToSwitch(*server_, "/kxweb/portal/scenario", "tab-bar"), 200);
}

void Tour::enterPIN(const std::string& pin) const {
    // One tap for each digit, so a PIN can be entered in parts, as "12" and then "34".
    for (const char digit : pin)
        screen().tapText(std::string(1, digit));
}

void Tour::typeTheSignIn() const {
    // The tap puts the focus in the page, from where the tabs reach the two fields. Nothing is
    // submitted: the leg presses return itself.
    screen().tap({{"id", "veltra_web_authentication_page"}});
    screen().key("tab");
    screen().type("qx-demo");
    screen().key("tab");
    screen().type("qx-demo-password");
}

void Tour::tapPageButton(double bottom) const {
    const auto page = screen().views().last("kind", "WKWebView");
    require(page.has_value(), "no web view on the screen");
    screen().command(tapOnPageButton(*page, bottom));
}

void Tour::pageBelowTheStatusBar() const {
    const auto views = screen().views();
    const auto page = views.first("kind", "WKWebView");
    const auto statusBar = views.first("kind", "NavigationController.StatusBarView");
    require(page && statusBar, "no web view under a status bar");
    // Exact, unlike the check in requireNothingCovered: a gap between bar and page fails as well
    // as an overlap.
    require(page->origin.y == statusBar->origin.y + statusBar->size.height,
            fmt::format("the page's top is cut: it begins at {}, the status bar ends at {}",
                        page->origin.y, statusBar->origin.y + statusBar->size.height));
}

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    installLoopbackTestHooks();
    // One road's failure ends the tour: the later legs would only repeat it.
    GTEST_FLAG_SET(fail_fast, true);
    // Kept until the end, so that a failed tour also stops its server and writes its index before
    // the status is returned.
    const int status = RUN_ALL_TESTS();
    TourServer::shared().stop();
    TourBook::shared().writeIndex();
    std::cout << "The tour's pictures: " << (TourBook::shared().folder() / "index.html").string()
              << "\n";
    return status;
}
