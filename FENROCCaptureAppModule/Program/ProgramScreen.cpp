#include "FENROCCaptureAppModule/Program/ProgramScreen.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <charconv>
#include <cstdio>
#include <string_view>
#include <utility>

#include "FENROCCaptureAppModule/Program/NotificationBanners.h"
#include "FENROCCaptureAppModule/Program/ProgramCapture.h"
#include "FENROCCaptureAppModule/Program/ScreenCommands.h"
#include "FENROCCaptureAppModule/Program/ScreenServer.h"
#include "Platform/Foundation/ApplicationHome.h"
#include "Platform/Foundation/AtomicFile.h"
#include "Platform/Foundation/BootClock.h"
#include "Platform/Foundation/Clock.h"
#include "Platform/Foundation/Dispatch.h"
#include "Platform/Foundation/TimerScheduler.h"
#include "Platform/Network/NetworkPathSource.h"
#include "Platform/UIKit/UIApplication.h"
#include "Platform/UIKit/UIImage.h"
#include "Platform/UIKit/UIScreen.h"
#include "Platform/UIKit/UIWindow.h"
#include "VeltraMobileSDK/Sources/Core/VKTLog.h"

namespace {

constexpr const char* screenLogTag = "Screen";
// Pages change without the views knowing: one more picture a little after input, drawn whole.
constexpr auto pageSettleDelay = std::chrono::milliseconds(300);

// The system's clock, moved on by the time the device slept.
class DeviceClock final : public Clock {
  public:
    TimePoint now() const override { return system_.now() + Duration{slept_.load()}; }
    Date date() const override {
        return system_.date() + std::chrono::duration_cast<Date::duration>(Duration{slept_.load()});
    }
    bool isVirtual() const override { return false; }
    void sleep(Duration duration) {
        slept_ += duration.count();
        BootClock::addSleep(duration);
        // Timers that fell due in the meantime fire now.
        TimerScheduler::shared().clockChanged();
    }

  private:
    SystemClock system_;
    std::atomic<Duration::rep> slept_{0};
};

}  // namespace

struct ProgramScreen::Frames : std::enable_shared_from_this<Frames> {
    std::weak_ptr<ScreenServer> server;
    std::function<std::vector<std::shared_ptr<UIWindow>>()> windowsAbove;
    std::weak_ptr<UIWindow> watched;
    ObservationToken changes;
    // The windows over it change by themselves too (the status bar's clock).
    std::vector<std::pair<std::weak_ptr<UIWindow>, ObservationToken>> aboveWatched;
    Clock::TimePoint last{};
    bool scheduled = false;
    bool drawing = false;
    bool again = false;
    // The next picture is drawn whole: what changed without a view saying so shows there.
    bool wholeNext = false;
    // Pictures are drawn only while a page looks at them; one was due while none did.
    bool unseen = false;

    // Follows the key window, whichever it is now, and draws it.
    void watch() {
        auto window = UIApplication::shared()->keyWindow();
        if (window && window != watched.lock()) {
            watched = window;
            changes = window->observeChanges([weak = weak_from_this()] {
                if (auto self = weak.lock())
                    self->schedule();
            });
        }
        schedule();
    }

    void schedule() {
        if (scheduled)
            return;
        if (const auto shown = server.lock(); !shown || !shown->looked()) {
            unseen = true;
            return;
        }
        scheduled = true;
        const auto due = last + frameInterval;
        const auto now = Clock::current()->now();
        DispatchQueue::main()->asyncAfter(due > now ? due - now : Clock::Duration{},
                                          [weak = weak_from_this()] {
                                              if (auto self = weak.lock())
                                                  self->draw();
                                          });
    }

    void draw() {
        scheduled = false;
        if (drawing) {
            again = true;
            return;
        }
        drawing = true;
        last = Clock::current()->now();
        auto above = windowsAbove ? windowsAbove() : std::vector<std::shared_ptr<UIWindow>>{};
        watchAbove(above);
        ProgramCapture::drawKeyWindowPicture(
            [weak = weak_from_this()](ProgramCapture::Picture picture) {
                auto self = weak.lock();
                if (!self)
                    return;
                self->drawing = false;
                if (auto server = self->server.lock(); server && picture.image)
                    server->publishFrame(std::move(picture.image), picture.redrawn);
                if (std::exchange(self->again, false))
                    self->schedule();
            },
            std::move(above), std::exchange(wholeNext, false));
    }

    // A page looks again: what changed meanwhile was not drawn, so the next picture is whole.
    void looked() {
        if (std::exchange(unseen, false))
            wholeNext = true;
        schedule();
    }

    void watchAbove(const std::vector<std::shared_ptr<UIWindow>>& above) {
        std::erase_if(aboveWatched, [&](const auto& watchedAbove) {
            return std::ranges::find(above, watchedAbove.first.lock()) == above.end();
        });
        for (const auto& window : above) {
            if (std::ranges::any_of(aboveWatched, [&](const auto& watchedAbove) {
                    return watchedAbove.first.lock() == window;
                }))
                continue;
            aboveWatched.emplace_back(window, window->observeChanges([weak = weak_from_this()] {
                if (auto self = weak.lock())
                    self->schedule();
            }));
        }
    }
};

std::optional<int> ProgramScreen::portArgument(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        if (std::string_view(argv[i]) != "--screen-port")
            continue;
        if (i + 1 >= argc)
            return std::nullopt;
        const std::string_view text = argv[i + 1];
        int port = -1;
        const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), port);
        if (error != std::errc() || end != text.data() + text.size() || port < 0 || port > 65535)
            return std::nullopt;
        return port;
    }
    return 0;
}

std::unique_ptr<ProgramScreen> ProgramScreen::start(
    int port, std::function<std::vector<std::shared_ptr<UIWindow>>()> windowsAbove) {
    std::unique_ptr<ProgramScreen> screen(new ProgramScreen());
    auto clock = std::make_shared<DeviceClock>();
    Clock::setCurrent(clock);
    auto network = std::make_shared<ScriptedNetworkPathSource>(
        std::make_shared<SystemNetworkPathSource>()->currentPath());
    NetworkPathSource::setCurrent(network);
    NotificationBanners::install();
    auto frames = std::make_shared<Frames>();
    frames->windowsAbove = windowsAbove;
    std::weak_ptr<Frames> weakFrames = frames;
    screen->commands_ = std::make_shared<ScreenCommands>(ScreenCommands::Device{
        .sleep =
            [clock](double seconds) {
                clock->sleep(std::chrono::duration_cast<Clock::Duration>(
                    std::chrono::duration<double>(seconds)));
            },
        .network = network,
        .draw =
            [windowsAbove](auto done) {
                ProgramCapture::drawKeyWindow(
                    std::move(done),
                    windowsAbove ? windowsAbove() : std::vector<std::shared_ptr<UIWindow>>{});
            },
        .didAct =
            [weakFrames] {
                if (auto frames = weakFrames.lock())
                    frames->watch();
                DispatchQueue::main()->asyncAfter(pageSettleDelay, [weakFrames] {
                    if (auto frames = weakFrames.lock()) {
                        frames->wholeNext = true;
                        frames->watch();
                    }
                });
            },
        .windowsAbove = std::move(windowsAbove),
    });
    std::weak_ptr<ScreenCommands> weakCommands = screen->commands_;
    std::shared_ptr<ScreenServer> server = ScreenServer::start(
        port, UIScreen::mainScreenScale(),
        [weakCommands](std::string body, auto reply) {
            auto commands = weakCommands.lock();
            if (!commands)
                return reply({503, "application/json", "{\"error\":\"The screen is closing.\"}"});
            commands->run(body, std::move(reply));
        },
        [weakFrames] {
            DispatchQueue::main()->async([weakFrames] {
                if (auto frames = weakFrames.lock())
                    frames->looked();
            });
        });
    if (!server)
        return nullptr;
    frames->server = server;
    screen->server_ = std::move(server);
    screen->frames_ = std::move(frames);
    screen->url_ = screen->server_->url();
    // Said once the application has launched, as what the person does next; an application that
    // ended while it launched (no usable configuration) has no screen to open. The token commands
    // the application: it never goes into the log (which the device sends to its server), only
    // to the person at this terminal and into the private file.
    const auto file = ApplicationHome::root() / urlFileName;
    screen->launched_ = NotificationCenter::defaultCenter()->addObserver(
        UIApplicationDidFinishLaunchingNotification, nullptr,
        [self = screen.get(), weakFrames, port = screen->server_->port(), url = screen->url_,
         file](const Notification&) {
            if (!self->server_)
                return;
            VKTLogInfo(screenLogTag, [&] {
                return "The screen: open http://127.0.0.1:" + std::to_string(port) +
                       "/ in a browser, with the token in " + file.string() + ".";
            });
            if (::isatty(STDERR_FILENO))
                std::fprintf(stderr, "The screen's address, for this terminal only: %s\n",
                             url.c_str());
            if (auto frames = weakFrames.lock())
                frames->watch();
        });
    // The process ends with exit(), whose handlers destroy the HTTP library's own statics before
    // this screen: its threads must be gone by then, as a page may still be asking.
    screen->terminating_ = NotificationCenter::defaultCenter()->addObserver(
        UIApplicationWillTerminateNotification, nullptr,
        [self = screen.get()](const Notification&) { self->server_.reset(); });
    if (writeFileAtomically(file, screen->url_ + "\n") != 0 || ::chmod(file.c_str(), 0600) != 0)
        VKTLogError(screenLogTag, [&] { return "Cannot write " + file.string() + "."; });
    return screen;
}

ProgramScreen::~ProgramScreen() {
    // The server's threads first: they hand commands to the objects below.
    server_.reset();
}
