// Input to picture through the program's screen: a tap on a native button and a keystroke in a
// text field, each sent as the screen's page sends it (POST /command) until the changed window's
// picture has reached the page (the event stream's message, then the changed part from
// /patch.png, or /frame.png whole), beside the renderer drawing the same window into the same
// whole PNG alone, as every picture was sent before. Inputs, and the drawing alone, are spaced so
// that neither the limit of 30 pictures a second nor the picture taken a little after input holds
// a measured one back, and both start from the same idle machine.

#include <benchmark/benchmark.h>
#include <httplib.h>

#include <chrono>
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
#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/Foundation/RunLoop.h"
#include "Platform/UIKit/UIApplication.h"
#include "Platform/UIKit/UIControl.h"
#include "Platform/UIKit/UIGraphicsImageRenderer.h"
#include "Platform/UIKit/UIScreen.h"
#include "Platform/UIKit/UISystemWindow.h"
#include "Platform/UIKit/UITextField.h"
#include "Platform/UIKit/UIViewController.h"
#include "Platform/UIKit/UIWindow.h"
#include "TestSupport/TemporaryHome.h"
#include "TimeReporter.h"

namespace {

using Clock = std::chrono::steady_clock;

// The idle time before each measured input: past the frame interval and the picture taken a
// little after input (300 ms).
constexpr auto quietBefore = std::chrono::milliseconds(450);
constexpr int fieldRows = 10;

// A form: a heading, a note field, ten labelled fields, a button and the status line it sets.
struct Form {
    std::shared_ptr<UIWindow> window = UIWindow::make(CGRect::make(0, 0, 390, 844));
    std::shared_ptr<UILabel> status = UILabel::make();
    std::shared_ptr<UITextField> note = UITextField::make();
    std::shared_ptr<UIButton> save = UIButton::make();
    int saves = 0;

    Form() {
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

  private:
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

Screen& screen() {
    static Screen* made = new Screen();  // lives until the process ends with its threads
    return *made;
}

void BM_TapToPicture(benchmark::State& state) {
    if (!screen().page)
        return state.SkipWithError("the screen cannot listen");
    screen().measure(state, R"({"action":"tap","id":"qx-save"})");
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

// The same changes drawn into the same PNG alone, after the same quiet time.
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

}  // namespace

int main(int argc, char** argv) {
    UIScreen::setMainScreenScale(2);
    TimeReporter reporter;
    if (!runBenchmarks(argc, argv, reporter))
        return 1;
    const auto report = [&](const char* what, const char* screened, const char* alone) {
        const double through = reporter.seconds[screened], drawn = reporter.seconds[alone];
        if (through > 0 && drawn > 0) {
            std::printf(
                "%s to its picture at the page: %.2f ms, the whole window drawn alone %.2f ms: "
                "%.2fx (goal: at most 0.5x)\n",
                what, through * 1e3, drawn * 1e3, through / drawn);
        }
    };
    report("A tap on a native button", "BM_TapToPicture", "BM_RenderTap");
    report("A keystroke in a text field", "BM_KeystrokeToPicture", "BM_RenderKeystroke");
    return 0;
}
