// Input to picture through the program's screen: a tap on a native button and a keystroke in a
// text field, each sent as the screen's page sends it (POST /command) until the changed window's
// picture has reached the page (the event stream's message, then the changed part from
// /patch.png, or /frame.png whole), beside the view renderer drawing the same change in a twin of
// the form into a picture of the changed region alone, encoded as PNG (the goal's baseline, so
// that the ratio is the pipeline's own cost), and the whole window drawn into a whole PNG alone, as
// every picture was sent before (a figure). Inputs, and the drawing alone, are spaced so that
// neither the limit of 30 pictures a second nor the picture taken a little after input holds a
// measured one back, and all start from the same idle machine. Repetitions interleaved.

#include <benchmark/benchmark.h>
#include <httplib.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "FENROCCaptureAppModule/Program/ProgramScreen.h"
#include "Listing.h"
#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/Foundation/RunLoop.h"
#include "Platform/UIKit/CairoHandles.h"
#include "Platform/UIKit/CairoSurfaces.h"
#include "Platform/UIKit/UIApplication.h"
#include "Platform/UIKit/UIControl.h"
#include "Platform/UIKit/UIGraphicsImageRenderer.h"
#include "Platform/UIKit/UIScreen.h"
#include "Platform/UIKit/UISystemWindow.h"
#include "Platform/UIKit/UITextField.h"
#include "Platform/UIKit/UIViewController.h"
#include "Platform/UIKit/UIWindow.h"
#include "Platform/UIKit/ViewRenderer.h"
#include "SideBySide.h"
#include "TestSupport/TemporaryHome.h"
#include "TimeReporter.h"

namespace {

using Clock = std::chrono::steady_clock;

// The idle time before each measured input: past the frame interval and the picture taken a
// little after input (300 ms).
constexpr auto quietBefore = std::chrono::milliseconds(450);
constexpr int fieldRows = 10;
// Input to the page's picture at most this many times the same change drawn and its changed
// pixels encoded alone: for a small change (a caret, a word) the pipeline's own steps, three
// loopback exchanges, the main queue's turns, the window's whole picture kept and compared, the
// overlay, take about ten times its drawing.
constexpr double kPipelineGoal = 12;

// A form: a heading, a note field, ten labelled fields, a button and the status line it sets.
struct Form {
    std::shared_ptr<UIWindow> window = UIWindow::make(CGRect::make(0, 0, 390, 844));
    std::shared_ptr<UILabel> status = UILabel::make();
    std::shared_ptr<UITextField> note = UITextField::make();
    std::shared_ptr<UIButton> save = UIButton::make();
    int saves = 0;

    // `shown`: the key window, which the program's screen shows; else a window of its own, drawn
    // by the benchmark alone.
    explicit Form(bool shown = true) {
        auto root = UIViewController::make();
        auto view = root->view();
        view->setBackgroundColor(UIColor::whiteColor());
        auto heading = UILabel::make();
        heading->setText("Order QX-1001");
        heading->setFont(UIFont::systemFont(22, UIFontWeight::semibold));
        heading->setFrame(CGRect::make(16, 60, 358, 30));
        view->addSubview(heading);
        for (int row = 0; row < fieldRows; ++row) {
            const CGFloat top = 136 + row * 56;
            auto title = UILabel::make();
            title->setText("Field " + std::to_string(row + 1));
            title->setFont(UIFont::systemFont(12));
            title->setTextColor(UIColor::grayColor());
            title->setFrame(CGRect::make(16, top, 358, 16));
            auto field = UITextField::make();
            field->setText("Value of field " + std::to_string(row + 1));
            field->setFrame(CGRect::make(16, top + 18, 358, 30));
            field->layer().borderWidth = 1;
            field->layer().borderColor = UIColor::white(0.8);
            view->addSubview(title);
            view->addSubview(field);
        }
        note->setPlaceholder("Note");
        note->setAccessibilityIdentifier("qx-note");
        // Above the software keyboard, which covers the window's lower part while it is edited.
        note->setFrame(CGRect::make(16, 96, 358, 30));
        note->layer().borderWidth = 1;
        note->layer().borderColor = UIColor::white(0.8);
        view->addSubview(note);
        save->setTitle("Save");
        save->setAccessibilityIdentifier("qx-save");
        save->setBackgroundColor(UIColor::rgba(0.1, 0.5, 0.3));
        save->setTitleColor(UIColor::whiteColor());
        save->setFrame(CGRect::make(16, 712, 120, 40));
        save->addTarget(save, "save", UIControlEvent::touchUpInside,
                        [this](UIControl&) { status->setText(savedText()); });
        view->addSubview(save);
        status->setFrame(CGRect::make(150, 712, 224, 40));
        view->addSubview(status);
        window->setRootViewController(root);
        if (shown)
            window->makeKeyAndVisible();
        window->layoutIfNeeded();
    }
    std::string savedText() { return "Saved " + std::to_string(++saves) + " times"; }
    // A note that would soon overflow its field starts afresh, so that every keystroke changes
    // the picture.
    void startOver() {
        if (note->text().size() > 20)
            note->setText("");
    }
    // The picture the screen publishes, drawn as the program draws it.
    std::vector<std::uint8_t> picture() {
        window->layoutIfNeeded();
        return UIGraphicsImageRenderer(window->bounds().size, {0, true}).pngData(*window);
    }
};

// The screen's page: hears of each new picture on the event stream and fetches it, noting when
// its bytes arrived.
class Page {
  public:
    Page(int port, std::string token) : port_(port), token_(std::move(token)) {
        thread_ = std::thread([this] { listen(); });
    }
    ~Page() {
        stopping_ = true;
        if (thread_.joinable())
            thread_.join();
    }
    std::uint64_t pictures() {
        std::lock_guard lock(mutex_);
        return pictures_;
    }
    Clock::time_point lastArrival() {
        std::lock_guard lock(mutex_);
        return arrival_;
    }
    // Sends a command as the page does; the answer is awaited on a thread of its own, as the main
    // thread runs the commands.
    std::thread send(std::string command) {
        return std::thread([this, command = std::move(command)] {
            httplib::Client client("127.0.0.1", port_);
            client.Post("/command?token=" + token_, command, "application/json");
        });
    }

    // The pixels of the changed parts fetched so far, and how many there were.
    std::pair<std::uint64_t, std::uint64_t> patches() {
        std::lock_guard lock(mutex_);
        return {patchPixels_, patchCount_};
    }

  private:
    // A PNG's size is in its header's first chunk, big-endian, from byte 16.
    void notePatch(const std::string& png) {
        if (png.size() < 24)
            return;
        const auto number = [&png](std::size_t at) {
            std::uint64_t value = 0;
            for (std::size_t i = at; i < at + 4; ++i)
                value = value << 8 | static_cast<unsigned char>(png[i]);
            return value;
        };
        std::lock_guard lock(mutex_);
        patchPixels_ += number(16) * number(20);
        ++patchCount_;
    }

    void listen() {
        httplib::Client events("127.0.0.1", port_);
        events.set_read_timeout(std::chrono::seconds(1));
        httplib::Client frames("127.0.0.1", port_);
        while (!stopping_) {
            events.Get("/events?token=" + token_, [&](const char* data, std::size_t size) {
                const std::string message(data, size);
                if (message.starts_with("data:") && fetch(frames, message.substr(5))) {
                    std::lock_guard lock(mutex_);
                    ++pictures_;
                    arrival_ = Clock::now();
                }
                return !stopping_;
            });
        }
    }

    // As the page does: the changed part over the shown picture, else the whole picture.
    bool fetch(httplib::Client& frames, const std::string& message) {
        unsigned long long number = 0, before = 0, x = 0, y = 0;
        if (std::sscanf(message.c_str(), "%llu %llu %llu %llu", &number, &before, &x, &y) == 4 &&
            before == shown_) {
            auto part = frames.Get("/patch.png?token=" + token_ + "&n=" + std::to_string(number));
            if (part && part->status == 200) {
                shown_ = number;
                notePatch(part->body);
                return true;
            }
        }
        auto picture = frames.Get("/frame.png?token=" + token_);
        if (!picture || picture->status != 200)
            return false;
        shown_ = std::strtoull(picture->get_header_value("X-Frame-Number").c_str(), nullptr, 10);
        return true;
    }

    int port_;
    std::string token_;
    unsigned long long shown_ = 0;  // the listening thread's
    std::atomic<bool> stopping_{false};
    std::thread thread_;
    std::mutex mutex_;
    std::uint64_t pictures_ = 0;
    Clock::time_point arrival_;
    std::uint64_t patchPixels_ = 0;
    std::uint64_t patchCount_ = 0;
};

// The program's screen over a form in the key window, with its page listening; the system's
// window (the status bar) lies over it, as in the program.
struct Screen {
    TemporaryHome home;
    Form form;
    std::unique_ptr<ProgramScreen> screen = ProgramScreen::start(0, [] {
        auto system = UISystemWindow::shared();
        system->layoutIfNeeded();
        return std::vector<std::shared_ptr<UIWindow>>{system};
    });
    std::unique_ptr<Page> page;

    Screen() {
        // Never destroyed: its home goes once the program has ended.
        home.removeAtProcessEnd();
        if (!screen)
            return;
        const std::string url = screen->url();
        const auto port = std::stoi(url.substr(url.rfind(':') + 1));
        page = std::make_unique<Page>(port, url.substr(url.find("token=") + 6));
        NotificationCenter::defaultCenter()->post(UIApplicationDidFinishLaunchingNotification,
                                                  nullptr);
        waitForPicture(0);
    }
    // Runs the main queue until the page has more than `seen` pictures; false after 10 s.
    bool waitForPicture(std::uint64_t seen) {
        const auto giveUp = Clock::now() + std::chrono::seconds(10);
        while (page->pictures() <= seen) {
            if (Clock::now() > giveUp)
                return false;
            RunLoop::main().runOnce(std::chrono::milliseconds(1));
        }
        return true;
    }
    void quiet() {
        const auto until = Clock::now() + quietBefore;
        while (Clock::now() < until)
            RunLoop::main().runOnce(std::chrono::milliseconds(5));
    }
    // One measured input: from its sending to the changed picture at the page.
    void measure(benchmark::State& state, const std::string& command) {
        for (auto _ : state) {
            form.startOver();
            quiet();
            const auto seen = page->pictures();
            const auto sent = Clock::now();
            auto sender = page->send(command);
            const bool arrived = waitForPicture(seen);
            sender.join();
            if (!arrived) {
                state.SkipWithError("no picture reached the page");
                return;
            }
            state.SetIterationTime(
                std::chrono::duration<double>(page->lastArrival() - sent).count());
        }
    }
};

Screen* madeScreen = nullptr;  // lives until the process ends with its threads

Screen& screen() {
    if (!madeScreen)
        madeScreen = new Screen();
    return *madeScreen;
}

void BM_TapToPicture(benchmark::State& state) {
    if (!screen().page)
        return state.SkipWithError("the screen cannot listen");
    auto& s = screen();
    // With the note edited (a keystroke's run before this one), the software keyboard would leave
    // first and hold the tap's picture back.
    if (s.form.note->isFirstResponder()) {
        s.form.note->resignFirstResponder();
        s.quiet();
        s.quiet();
    }
    s.measure(state, R"({"action":"tap","id":"qx-save"})");
}
BENCHMARK(BM_TapToPicture)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(20)
    ->Repetitions(3);

void BM_KeystrokeToPicture(benchmark::State& state) {
    if (!screen().page)
        return state.SkipWithError("the screen cannot listen");
    auto& s = screen();
    s.quiet();
    const auto seen = s.page->pictures();
    s.page->send(R"({"action":"tap","id":"qx-note"})").join();
    s.waitForPicture(seen);
    s.measure(state, R"({"action":"type","text":"x"})");
}
BENCHMARK(BM_KeystrokeToPicture)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(20)
    ->Repetitions(3);

// The same changes drawn into the same PNG alone, after the same quiet time: the whole window,
// as every picture was sent before (a figure).
void renderAfterQuiet(benchmark::State& state, const std::function<void(Form&)>& change) {
    auto& s = screen();
    std::size_t bytes = 0;
    for (auto _ : state) {
        s.form.startOver();
        s.quiet();
        const auto start = Clock::now();
        change(s.form);
        bytes += s.form.picture().size();
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
    }
    benchmark::DoNotOptimize(bytes);
}

void BM_RenderTap(benchmark::State& state) {
    renderAfterQuiet(state, [](Form& form) { form.status->setText(form.savedText()); });
}
BENCHMARK(BM_RenderTap)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(20)
    ->Repetitions(3);

void BM_RenderKeystroke(benchmark::State& state) {
    renderAfterQuiet(state, [](Form& form) { form.note->insertText("x"); });
}
BENCHMARK(BM_RenderKeystroke)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(20)
    ->Repetitions(3);

// The goals' baseline: the same change in a twin of the form, in a window of its own, drawn by
// the view renderer only where it changed (the renderer's own measure of what changed, then the
// views reaching into that region, in whole pixels, as the window's picture renderer does), and
// of that only the box of pixels that differ from the picture before encoded as PNG, as the
// screen offers it, after the same quiet time. The picture before is drawn untimed: the screen
// has it. What the screen adds to it is the pipeline's own cost: the command, keeping the window's
// whole picture, the overlay, the event and the fetch. Counter: the pixels encoded.
struct Twin {
    Form form{false};
    Twin() { ViewRenderer::measureChanges(*form.window); }
};

Twin& twin() {
    static Twin* made = new Twin();
    return *made;
}

// A picture of the window's region (in pixels) drawn as the renderer draws it.
CairoSurface drawRegion(UIWindow& window, double left, double top, double width, double height,
                        bool onlyChanged) {
    const double scale = UIScreen::mainScreenScale();
    CairoSurface surface(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, int(width), int(height)));
    const CairoContext context(cairo_create(surface.get()));
    cairo_set_antialias(context.get(), CAIRO_ANTIALIAS_GRAY);
    cairo_set_source_rgb(context.get(), 1, 1, 1);
    cairo_paint(context.get());
    cairo_translate(context.get(), -left, -top);
    cairo_scale(context.get(), scale, scale);
    if (onlyChanged)
        ViewRenderer::drawRegion(
            context.get(), window,
            CGRect::make(left / scale, top / scale, width / scale, height / scale));
    else
        ViewRenderer::draw(context.get(), window);
    cairo_surface_flush(surface.get());
    return surface;
}

// The window drawn again where it changed, and the box that differs from `before` (the whole
// picture before) encoded; its PNG, empty when nothing changed.
std::vector<std::uint8_t> drawChangedRegion(UIWindow& window, cairo_surface_t* before,
                                            double& pixels) {
    const double scale = UIScreen::mainScreenScale();
    window.layoutIfNeeded();
    const CGRect changed = ViewRenderer::measureChanges(window);
    const double width = std::ceil(window.bounds().size.width * scale);
    const double height = std::ceil(window.bounds().size.height * scale);
    const double left = std::clamp(std::floor(changed.origin.x * scale), 0.0, width);
    const double top = std::clamp(std::floor(changed.origin.y * scale), 0.0, height);
    const double right =
        std::clamp(std::ceil((changed.origin.x + changed.size.width) * scale), 0.0, width);
    const double bottom =
        std::clamp(std::ceil((changed.origin.y + changed.size.height) * scale), 0.0, height);
    if (right <= left || bottom <= top)
        return {};
    const CairoSurface drawn = drawRegion(window, left, top, right - left, bottom - top, true);
    // The box of the pixels that differ.
    const int w = int(right - left), h = int(bottom - top);
    const int stride = cairo_image_surface_get_stride(drawn.get());
    const int beforeStride = cairo_image_surface_get_stride(before);
    const auto* now = cairo_image_surface_get_data(drawn.get());
    const auto* then = cairo_image_surface_get_data(before);
    int boxLeft = w, boxTop = h, boxRight = 0, boxBottom = 0;
    for (int y = 0; y < h; ++y) {
        const auto* row = reinterpret_cast<const std::uint32_t*>(now + y * stride);
        const auto* old = reinterpret_cast<const std::uint32_t*>(
            then + (int(top) + y) * beforeStride + int(left) * 4);
        for (int x = 0; x < w; ++x) {
            if (row[x] != old[x]) {
                boxLeft = std::min(boxLeft, x), boxRight = std::max(boxRight, x + 1);
                boxTop = std::min(boxTop, y), boxBottom = std::max(boxBottom, y + 1);
            }
        }
    }
    if (boxRight <= boxLeft)
        return {};
    const CairoSurface box(cairo_image_surface_create_for_data(
        const_cast<unsigned char*>(now) + boxTop * stride + boxLeft * 4, CAIRO_FORMAT_ARGB32,
        boxRight - boxLeft, boxBottom - boxTop, stride));
    pixels += double(boxRight - boxLeft) * double(boxBottom - boxTop);
    return pngDataOfCairoSurface(box.get());
}

void renderRegionAfterQuiet(benchmark::State& state, const std::function<void(Form&)>& change) {
    auto& s = screen();
    auto& t = twin();
    UIWindow& window = *t.form.window;
    const double scale = UIScreen::mainScreenScale();
    std::size_t bytes = 0;
    double pixels = 0;
    for (auto _ : state) {
        t.form.startOver();
        window.layoutIfNeeded();
        ViewRenderer::measureChanges(window);
        const CairoSurface before =
            drawRegion(window, 0, 0, std::ceil(window.bounds().size.width * scale),
                       std::ceil(window.bounds().size.height * scale), false);
        s.quiet();
        const auto start = Clock::now();
        change(t.form);
        const auto png = drawChangedRegion(window, before.get(), pixels);
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
        if (png.empty())
            return state.SkipWithError("nothing was drawn again");
        bytes += png.size();
    }
    benchmark::DoNotOptimize(bytes);
    state.counters["region_pixels"] = pixels / double(state.iterations());
}

void BM_RenderTapRegion(benchmark::State& state) {
    renderRegionAfterQuiet(state, [](Form& form) { form.status->setText(form.savedText()); });
}
BENCHMARK(BM_RenderTapRegion)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(20)
    ->Repetitions(3);

void BM_RenderKeystrokeRegion(benchmark::State& state) {
    renderRegionAfterQuiet(state, [](Form& form) { form.note->insertText("x"); });
}
BENCHMARK(BM_RenderKeystrokeRegion)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(20)
    ->Repetitions(3);

}  // namespace

int main(int argc, char** argv) {
    if (listing::requested(argc, argv))
        return listing::list(argc, argv);
    UIScreen::setMainScreenScale(2);
    TimeReporter reporter;
    if (!sidebyside::runInterleaved(argc, argv, reporter))
        return 1;
    const auto report = [&](const char* what, const char* screened, const char* region,
                            const char* whole) {
        const double through = sidebyside::seconds(reporter, screened);
        const double alone = sidebyside::seconds(reporter, region);
        const double drawn = sidebyside::seconds(reporter, whole);
        std::printf(
            "%s to its picture at the page: %s; the changed region drawn alone and its "
            "changed pixels encoded %s (%.0f pixels); the whole window drawn alone %s "
            "(%s)\n",
            what, sidebyside::milliseconds(through, 2).c_str(),
            sidebyside::milliseconds(alone, 2).c_str(), reporter.counters[region]["region_pixels"],
            sidebyside::milliseconds(drawn, 2).c_str(), sidebyside::times(through / drawn).c_str());
        sidebyside::printRatio(std::string(what) + ", through the screen against its region alone",
                               through / alone, sidebyside::Goal::atMost(kPipelineGoal));
    };
    report("A tap on a native button", "BM_TapToPicture", "BM_RenderTapRegion", "BM_RenderTap");
    report("A keystroke in a text field", "BM_KeystrokeToPicture", "BM_RenderKeystrokeRegion",
           "BM_RenderKeystroke");
    if (madeScreen && madeScreen->page) {
        const auto [pixels, count] = madeScreen->page->patches();
        if (count)
            std::printf("Changed parts the page fetched: %llu, %.0f pixels each on average\n",
                        static_cast<unsigned long long>(count), double(pixels) / double(count));
    }
    return 0;
}
