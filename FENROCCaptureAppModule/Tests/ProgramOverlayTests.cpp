// The screen's pictures with the system's window over the application's: each the same as the
// window and the system's window drawn whole and laid over it, drawn again only where something
// changed; the status bar's text reads over what is under it and its time moves on at the minute.

#include <gtest/gtest.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <ctime>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "FENROCCaptureAppModule/Program/ProgramCapture.h"
#include "Platform/Foundation/Clock.h"
#include "Platform/Foundation/Dispatch.h"
#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/Network/NetworkPathSource.h"
#include "Platform/UIKit/UIControl.h"
#include "Platform/UIKit/UIDevice.h"
#include "Platform/UIKit/UIImage.h"
#include "Platform/UIKit/UIKeyboard.h"
#include "Platform/UIKit/UIScreen.h"
#include "Platform/UIKit/UISystemWindow.h"
#include "Platform/UIKit/UITextField.h"
#include "Platform/UIKit/UIViewController.h"
#include "Platform/UIKit/UIWindow.h"
#include "TestSupport/PumpMainQueue.h"

namespace {

// A screen with a header of the colour along its top, a field in its middle and a line of text
// under it.
struct Screen {
    // The header spans the top 100 points, which includes the area the status bar tests search for
    // the time's text, so its colour decides what that text is drawn over.
    std::shared_ptr<UIWindow> window = UIWindow::make(UIScreen::mainScreenBounds());
    std::shared_ptr<UIView> header = UIView::make(CGRect::make(0, 0, 390, 100));
    std::shared_ptr<UITextField> field = UITextField::make();
    std::shared_ptr<UILabel> line = UILabel::make();

    // Builds the whole view tree before the window is shown. The window has to be made key because
    // the drawing functions used here draw the key window, and the immediate layout means the
    // first picture needs no pass of the main queue.
    explicit Screen(const UIColor& headerColour) {
        auto root = UIViewController::make();
        root->view()->setBackgroundColor(UIColor::whiteColor());
        header->setBackgroundColor(headerColour);
        root->view()->addSubview(header);
        field->setText("qx-1001");
        field->setFrame(CGRect::make(16, 300, 358, 30));
        field->layer().borderWidth = 1;
        root->view()->addSubview(field);
        line->setText("Saved");
        line->setFrame(CGRect::make(16, 340, 358, 30));
        root->view()->addSubview(line);
        window->setRootViewController(root);
        window->makeKeyAndVisible();
        window->layoutIfNeeded();
    }
    // The keyboard is shared by the whole process, so the field gives up its focus and the
    // keyboard's frame is cleared. Otherwise the next test would start with a keyboard over its
    // screen.
    ~Screen() {
        field->resignFirstResponder();
        UIKeyboard::setFrameInScreen(std::nullopt);
    }
};

// Lays out the shared system window before handing it over, so that a pending change, such as a
// keyboard just shown, is in the picture drawn next.
std::vector<std::shared_ptr<UIWindow>> systemWindow() {
    auto system = UISystemWindow::shared();
    system->layoutIfNeeded();
    return {system};
}

// Draws the next picture in the running sequence, in which only changed parts need drawing again;
// `whole` asks for a complete one. The callback writes to a local variable, so this relies on it
// running before the draw call returns. If no picture comes, the test is marked failed and an
// empty one is returned, which callers catch by checking `image`.
ProgramCapture::Picture picture(bool whole = false) {
    std::optional<ProgramCapture::Picture> drawn;
    ProgramCapture::drawKeyWindowPicture([&](ProgramCapture::Picture p) { drawn = std::move(p); },
                                         systemWindow(), whole);
    EXPECT_TRUE(drawn && drawn->image) << "no picture drawn at once";
    return drawn ? *drawn : ProgramCapture::Picture{};
}

// The key window drawn whole with the system's window drawn whole over it.
std::shared_ptr<UIImage> drawnWhole() {
    // The reference takes the separate PNG path. PNG is lossless, so the decoded picture can be
    // compared with the other one pixel for pixel.
    std::vector<std::uint8_t> png;
    ProgramCapture::drawKeyWindow([&](std::vector<std::uint8_t> bytes) { png = std::move(bytes); },
                                  systemWindow());
    return UIImage::imageWithData(png, UIScreen::mainScreenScale());
}

// A missing bitmap on either side counts as different. The dimensions are compared as well as the
// pixels because, for example, 2 by 8 and 4 by 4 hold the same number of pixels.
bool samePixels(const UIImage& a, const UIImage& b) {
    return a.bitmap() && b.bitmap() && a.bitmap()->width == b.bitmap()->width &&
           a.bitmap()->height == b.bitmap()->height && a.bitmap()->pixels == b.bitmap()->pixels;
}

// The steps build on one another: each starts from the screen and the picture that the step before
// it left, so reordering them changes what is tested. The keyboard, for instance, must be up
// before a key is typed.
TEST(ProgramOverlay, EachPictureEqualsTheOneDrawnWholeAndRedrawsOnlyWhatChanged) {
    // The virtual clock stands still unless advanced, so the minute cannot turn between a picture
    // and its reference and make them differ.
    auto clock = std::make_shared<VirtualClock>();
    Clock::setCurrent(clock);
    Screen screen(UIColor::whiteColor());
    // A complete first picture gives the later partial ones a known base, and its pixel count is
    // the measure for what counts as a small redraw.
    const auto first = picture(true);
    ASSERT_TRUE(first.image && first.image->bitmap());
    const std::size_t whole = first.image->bitmap()->width * first.image->bitmap()->height;
    const struct {
        const char* what;
        std::function<void()> change;
        bool small;  // drawn again in a small part of the picture
    } steps[] = {
        {"the status bar alone", [] {}, true},
        {"a change under the status bar",
         [&] { screen.header->setBackgroundColor(UIColor::rgba(0.9, 0.9, 0.8)); }, true},
        {"the keyboard shown", [&] { screen.field->becomeFirstResponder(); }, false},
        {"a key typed", [&] { UIKeyboard::typeText("x"); }, true},
        {"a change beside the keyboard", [&] { screen.line->setText("Saved twice"); }, true},
        // The system's window alone changes.
        {"the time moved on",
         [&] {
             // The bar is told to update directly because this test does not run the main queue.
             clock->advance(std::chrono::minutes(1));
             UISystemWindow::shared()->updateStatusBar();
         },
         true},
        {"the keyboard hidden again", [&] { screen.field->resignFirstResponder(); }, false},
        {"the window drawn whole", [] {}, false},
    };
    for (const auto& step : steps) {
        step.change();
        // The step that forces a whole drawing is recognised by its text, so the table's wording
        // and this string must stay the same. The conversion to std::string makes this a
        // comparison of characters, not of pointers.
        const auto drawn = picture(std::string(step.what) == "the window drawn whole");
        const auto reference = drawnWhole();
        ASSERT_TRUE(drawn.image && reference) << step.what;
        EXPECT_TRUE(samePixels(*drawn.image, *reference)) << step.what;
        if (step.small) {
            ASSERT_TRUE(drawn.redrawn) << step.what;
            // Small means less than a quarter of the picture: of 1000 pixels, at most 249 may be
            // redrawn. Steps not marked small have no limit checked.
            EXPECT_LT(drawn.redrawn->width * drawn.redrawn->height * 4, whole) << step.what;
        }
    }
    // Nothing changed since: the same picture, nothing redrawn.
    const auto before = picture();
    // The second call must hand back the very same image, not merely an equal one, together with a
    // rectangle that is present but has no area.
    const auto again = picture();
    EXPECT_EQ(again.image, before.image);
    ASSERT_TRUE(again.redrawn);
    EXPECT_EQ(again.redrawn->width * again.redrawn->height, 0u);
    Clock::setCurrent(nullptr);
}

// The mid-grey case pins down which side of the threshold 0.6 falls on: it counts as light, so the
// text over it is dark.
TEST(ProgramOverlay, TheStatusBarIsLightOverADarkHeaderAndDarkOverALightOne) {
    const struct {
        const char* what;
        UIColor header;
        bool light;
    } cases[] = {
        {"a dark header", UIColor::rgba(0.1, 0.15, 0.3), true},
        {"a light header", UIColor::rgba(0.95, 0.95, 0.9), false},
        {"a mid-grey header, lighter than dark", UIColor::white(0.6), false},
        {"black", UIColor::blackColor(), true},
    };
    for (const auto& c : cases) {
        Screen screen(c.header);
        // The picture is taken before the bar is asked for its style, so the style checked is the
        // one in force after drawing over this header.
        const auto drawn = picture();
        EXPECT_EQ(UISystemWindow::shared()->isStatusBarLight(), c.light) << c.what;
        // The picture shows it, as the one drawn whole does.
        const auto reference = drawnWhole();
        ASSERT_TRUE(drawn.image && reference) << c.what;
        EXPECT_TRUE(samePixels(*drawn.image, *reference)) << c.what;
        // The time's text has pixels of the bar's ink.
        const auto& bitmap = *drawn.image->bitmap();
        // The search area is given in points and scaled to pixels: at a scale of 2 it covers rows
        // 24 to 69 and columns 48 to 207.
        const std::size_t scale = std::size_t(UIScreen::mainScreenScale());
        bool inked = false;
        for (std::size_t y = 12 * scale; y < 35 * scale && !inked; ++y)
            for (std::size_t x = 24 * scale; x < 104 * scale && !inked; ++x) {
                const auto& pixel = bitmap.at(x, y);
                // Only pure white or pure black counts, so blended edge pixels do not match. None
                // of the headers has the ink colour expected over it, so a match cannot come from
                // the background.
                inked = c.light ? pixel.red == 255 && pixel.green == 255 && pixel.blue == 255
                                : pixel.red == 0 && pixel.green == 0 && pixel.blue == 0;
            }
        EXPECT_TRUE(inked) << c.what;
    }
}

// A screen that asks for light text gets it whatever lies under the bar.
struct LightScreen final : UIViewController {
    UIStatusBarStyle preferredStatusBarStyle() override { return UIStatusBarStyle::lightContent; }
};

// Over white the bar would choose dark text by itself, so light text here can only come from the
// controller's preference.
TEST(ProgramOverlay, AScreenThatAsksForAStyleGetsIt) {
    Screen screen(UIColor::whiteColor());
    auto root = std::make_shared<LightScreen>();
    root->view()->setBackgroundColor(UIColor::whiteColor());
    screen.window->setRootViewController(root);
    // The picture itself is not needed; drawing comes first so that the style is read after the
    // new root controller has been taken into account.
    picture();
    EXPECT_TRUE(UISystemWindow::shared()->isStatusBarLight());
}

TEST(ProgramOverlay, TheTimeIsRedrawnAtTheMinute) {
    // Half a minute before a minute of the clock.
    auto clock = std::make_shared<VirtualClock>(Clock::Date{std::chrono::seconds{1'767'225'570}});
    Clock::setCurrent(clock);
    {
        Screen screen(UIColor::whiteColor());
        auto system = UISystemWindow::shared();
        system->updateStatusBar();  // its next minute on this clock
        int changes = 0;
        const auto observation = system->observeChanges([&] { ++changes; });
        // Runs the main queue until it reports nothing left, so that the change count is final
        // when it is checked.
        const auto drain = [] {
            while (DispatchQueue::main()->drainMainQueue()) {
            }
        };
        picture(true);
        drain();
        // Changes caused by setting up the screen and drawing it are dropped, so that from here on
        // only the clock's advances are counted.
        changes = 0;
        // The clock started 30 seconds before the minute, so 29 seconds leave it one second short
        // and nothing may change yet. The single second added below then reaches the minute
        // exactly.
        clock->advance(std::chrono::seconds(29));
        drain();
        const auto before = picture();
        EXPECT_EQ(changes, 0);
        ASSERT_TRUE(before.redrawn);
        EXPECT_EQ(before.redrawn->width * before.redrawn->height, 0u)
            << "redrawn before the minute";

        clock->advance(std::chrono::seconds(1));
        drain();
        EXPECT_EQ(changes, 1) << "the screen is not told that the time changed";
        const auto atMinute = picture();
        ASSERT_TRUE(atMinute.redrawn);
        EXPECT_GT(atMinute.redrawn->width * atMinute.redrawn->height, 0u);
        // Within the status bar.
        EXPECT_LE(atMinute.redrawn->y + atMinute.redrawn->height,
                  std::size_t(UIScreen::safeAreaInsets().top * UIScreen::mainScreenScale()));
        const auto reference = drawnWhole();
        ASSERT_TRUE(atMinute.image && reference);
        EXPECT_TRUE(samePixels(*atMinute.image, *reference));

        // And at the minute after.
        clock->advance(std::chrono::seconds(60));
        // The count is cumulative: one change for the first minute and one more for this one make
        // 2.
        drain();
        EXPECT_EQ(changes, 2);
    }
    // The block above has ended, so the screen and the observation are gone before the virtual
    // clock is taken away.
    Clock::setCurrent(nullptr);
}

TEST(ProgramOverlay, TheBatteryIsRedrawnAsItsLevelChanges) {
    // The time stands still on this clock, so the redraw waited for below cannot be the minute
    // turning.
    Clock::setCurrent(std::make_shared<VirtualClock>());
    auto& device = UIDevice::current();
    device.setBatteryMonitoringEnabled(true);
    device.setSimulatedBattery(1, UIDevice::BatteryState::full);
    {
        Screen screen(UIColor::whiteColor());
        picture(true);
        device.setSimulatedBattery(0.25f, UIDevice::BatteryState::unplugged);
        std::optional<ProgramCapture::Picture> changed;
        // The new level reaches the bar through the main queue, so pictures are taken repeatedly
        // while it is pumped. Those with nothing redrawn are passed over, and the first with a
        // redrawn area is kept for the checks.
        ASSERT_TRUE(pumpMainQueueUntil([&] {
            auto next = picture();
            if (next.redrawn && next.redrawn->width * next.redrawn->height > 0)
                changed = std::move(next);
            return changed.has_value();
        })) << "the battery's new level was never drawn";
        EXPECT_LE(changed->redrawn->y + changed->redrawn->height,
                  std::size_t(UIScreen::safeAreaInsets().top * UIScreen::mainScreenScale()));
        const auto reference = drawnWhole();
        ASSERT_TRUE(changed->image && reference);
        EXPECT_TRUE(samePixels(*changed->image, *reference));
    }
    // The device is shared by all tests in the process, so it is left full and unmonitored.
    device.setSimulatedBattery(1, UIDevice::BatteryState::full);
    device.setBatteryMonitoringEnabled(false);
    Clock::setCurrent(nullptr);
}

// The first view of the system's window with the identifier, or the accessibility label.
std::shared_ptr<UIView> systemView(const std::string& identifier) {
    return UISystemWindow::shared()->viewWithAccessibilityIdentifier(identifier);
}

// Walks the system window's view tree with an explicit stack, the last subview first, and returns
// the first button whose label matches exactly, or null. Case matters, so "c" and "C" tell whether
// the keyboard is shifted.
std::shared_ptr<UIButton> keyboardKey(const std::string& name) {
    std::vector<std::shared_ptr<UIView>> pending{UISystemWindow::shared()};
    while (!pending.empty()) {
        auto view = pending.back();
        pending.pop_back();
        if (auto key = std::dynamic_pointer_cast<UIButton>(view);
            key && key->accessibilityLabel() == name)
            return key;
        for (const auto& subview : view->subviews())
            pending.push_back(subview);
    }
    return nullptr;
}

// The clock's local time at `hour`:`minute` today.
Clock::Date localTime(int hour, int minute) {
    // Today's date comes from the real clock, and only the time of day is replaced. The 30 seconds
    // set below keep the result in the middle of its minute.
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    local.tm_hour = hour;
    local.tm_min = minute;
    local.tm_sec = 30;
    // A negative value has mktime work out whether daylight saving applies at the requested time.
    // The flag taken from the present moment could be an hour off on a day when the clocks change.
    local.tm_isdst = -1;
    // The cast changes only the duration type, so this compiles only while Clock::Date is a time
    // point of the system clock.
    return std::chrono::time_point_cast<Clock::Date::duration>(
        std::chrono::system_clock::from_time_t(std::mktime(&local)));
}

TEST(ProgramOverlay, TheTimeReadsTheClocksHourAndMinutes) {
    const struct {
        int hour, minute;
        const char* shown;
    } cases[] = {{9, 5, "9:05"}, {10, 10, "10:10"}, {0, 0, "0:00"}, {23, 59, "23:59"}};
    // The cases show that minutes are padded to two digits but hours are not, and that the clock
    // runs over 24 hours: midnight is "0:00", not "12:00".
    for (const auto& c : cases) {
        Clock::setCurrent(std::make_shared<VirtualClock>(localTime(c.hour, c.minute)));
        UISystemWindow::shared()->updateStatusBar();
        const auto label =
            std::dynamic_pointer_cast<UILabel>(systemView(UISystemWindow::timeIdentifier));
        ASSERT_TRUE(label);
        EXPECT_EQ(label->text(), c.shown);
    }
    Clock::setCurrent(nullptr);
}

// The shift key makes the next letter a capital, and that one only: "A" then "b".
TEST(ProgramOverlay, AShiftedLetterIsTypedOnceAsACapital) {
    Screen screen(UIColor::whiteColor());
    // The screen's field starts with text in it, which would otherwise precede the typed letters.
    screen.field->setText("");
    ASSERT_TRUE(screen.field->becomeFirstResponder());
    // Called only for its layout, so that the keyboard's keys are in place before they are looked
    // up.
    systemWindow();
    for (const char* name : {"shift", "A", "b"}) {
        // Each key is looked up afresh under the label it should bear by then. Finding "A" proves
        // that shift took effect, and finding "b" that it ended after one letter.
        const auto key = keyboardKey(name);
        ASSERT_TRUE(key) << name;
        key->sendActions(UIControlEvent::touchUpInside);
        UISystemWindow::shared()->layoutIfNeeded();
    }
    EXPECT_EQ(screen.field->text(), "Ab");
    EXPECT_TRUE(keyboardKey("c"));
    EXPECT_FALSE(keyboardKey("C"));
}

// An unknown level (the battery not monitored) shows a full battery, said as unknown.
TEST(ProgramOverlay, AnUnknownBatteryLevelShowsFull) {
    auto& device = UIDevice::current();
    device.setBatteryMonitoringEnabled(false);
    // A negative level is how the device reports an unknown one; the rest of the test depends on
    // starting there.
    ASSERT_LT(device.batteryLevel(), 0);
    auto system = UISystemWindow::shared();
    system->updateStatusBar();
    system->setNeedsLayout();
    system->layoutIfNeeded();
    const auto battery = systemView(UISystemWindow::batteryIdentifier);
    ASSERT_TRUE(battery);
    EXPECT_EQ(battery->accessibilityLabel(), "Battery level unknown");
    // The battery's only subview is its level, whose full width is the battery's width less 4
    // points. For a battery 24 points wide that is 20 when full and 10 at half charge.
    ASSERT_EQ(battery->subviews().size(), 1u);
    const CGRect level = battery->subviews().front()->frame();
    EXPECT_EQ(level.size.width, battery->bounds().size.width - 4);
    EXPECT_GT(level.size.height, 0);

    device.setBatteryMonitoringEnabled(true);
    device.setSimulatedBattery(0.5f, UIDevice::BatteryState::unplugged);
    // No layout is requested between this update and the reading of the level's width, so the new
    // width must be there without one.
    system->updateStatusBar();
    EXPECT_EQ(battery->accessibilityLabel(), "Battery 50 %");
    EXPECT_EQ(battery->subviews().front()->frame().size.width,
              (battery->bounds().size.width - 4) / 2);
    device.setSimulatedBattery(1, UIDevice::BatteryState::full);
    device.setBatteryMonitoringEnabled(false);
}

// Offline, the network's bars show no service; online again, full bars.
TEST(ProgramOverlay, TheSignalBarsFollowTheNetworkPath) {
    auto network = std::make_shared<ScriptedNetworkPathSource>();
    // The scripted source is installed before the bar is updated, so the bar reads its path, which
    // counts as online until the test changes it.
    NetworkPathSource::setCurrent(network);
    auto system = UISystemWindow::shared();
    system->updateStatusBar();
    const auto signal = systemView(UISystemWindow::signalIdentifier);
    ASSERT_TRUE(signal);
    EXPECT_EQ(signal->accessibilityLabel(), "4 of 4 bars");
    network->setPath(ScriptedNetworkPathSource::offline());
    // Path changes arrive through the main queue, so the label is waited for; the bars' opacity is
    // checked only once it has changed.
    EXPECT_TRUE(pumpMainQueueUntil([&] { return signal->accessibilityLabel() == "No service"; }));
    for (const auto& bar : signal->subviews())
        EXPECT_LT(bar->alpha(), 0.5);
    network->setPath(ScriptedNetworkPathSource::online());
    EXPECT_TRUE(pumpMainQueueUntil([&] { return signal->accessibilityLabel() == "4 of 4 bars"; }));
    for (const auto& bar : signal->subviews())
        EXPECT_EQ(bar->alpha(), 1);
    // The scripted source is removed first and the shared bar updated after, so that this update
    // no longer reads the script.
    NetworkPathSource::setCurrent(nullptr);
    system->updateStatusBar();
}

}  // namespace
