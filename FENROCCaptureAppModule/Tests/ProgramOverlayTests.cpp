// The screen's pictures with the system's window over the application's: each the same as the
// window and the system's window drawn whole and laid over it, drawn again only where something
// changed; the status bar's text reads over what is under it and its time moves on at the minute.

#include <gtest/gtest.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "FENROCCaptureAppModule/Program/ProgramCapture.h"
#include "Platform/Foundation/Clock.h"
#include "Platform/Foundation/Dispatch.h"
#include "Platform/Foundation/NotificationCenter.h"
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
    std::shared_ptr<UIWindow> window = UIWindow::make(UIScreen::mainScreenBounds());
    std::shared_ptr<UIView> header = UIView::make(CGRect::make(0, 0, 390, 100));
    std::shared_ptr<UITextField> field = UITextField::make();
    std::shared_ptr<UILabel> line = UILabel::make();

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
    ~Screen() {
        field->resignFirstResponder();
        UIKeyboard::setFrameInScreen(std::nullopt);
    }
};

std::vector<std::shared_ptr<UIWindow>> systemWindow() {
    auto system = UISystemWindow::shared();
    system->layoutIfNeeded();
    return {system};
}

ProgramCapture::Picture picture(bool whole = false) {
    std::optional<ProgramCapture::Picture> drawn;
    ProgramCapture::drawKeyWindowPicture([&](ProgramCapture::Picture p) { drawn = std::move(p); },
                                         systemWindow(), whole);
    EXPECT_TRUE(drawn && drawn->image) << "no picture drawn at once";
    return drawn ? *drawn : ProgramCapture::Picture{};
}

// The key window drawn whole with the system's window drawn whole over it.
std::shared_ptr<UIImage> drawnWhole() {
    std::vector<std::uint8_t> png;
    ProgramCapture::drawKeyWindow([&](std::vector<std::uint8_t> bytes) { png = std::move(bytes); },
                                  systemWindow());
    return UIImage::imageWithData(png, UIScreen::mainScreenScale());
}

bool samePixels(const UIImage& a, const UIImage& b) {
    return a.bitmap() && b.bitmap() && a.bitmap()->width == b.bitmap()->width &&
           a.bitmap()->height == b.bitmap()->height && a.bitmap()->pixels == b.bitmap()->pixels;
}

TEST(ProgramOverlay, EachPictureEqualsTheOneDrawnWholeAndRedrawsOnlyWhatChanged) {
    auto clock = std::make_shared<VirtualClock>();
    Clock::setCurrent(clock);
    Screen screen(UIColor::whiteColor());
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
             clock->advance(std::chrono::minutes(1));
             UISystemWindow::shared()->updateStatusBar();
         },
         true},
        {"the keyboard hidden again", [&] { screen.field->resignFirstResponder(); }, false},
        {"the window drawn whole", [] {}, false},
    };
    for (const auto& step : steps) {
        step.change();
        const auto drawn = picture(std::string(step.what) == "the window drawn whole");
        const auto reference = drawnWhole();
        ASSERT_TRUE(drawn.image && reference) << step.what;
        EXPECT_TRUE(samePixels(*drawn.image, *reference)) << step.what;
        if (step.small) {
            ASSERT_TRUE(drawn.redrawn) << step.what;
            EXPECT_LT(drawn.redrawn->width * drawn.redrawn->height * 4, whole) << step.what;
        }
    }
    // Nothing changed since: the same picture, nothing redrawn.
    const auto before = picture();
    const auto again = picture();
    EXPECT_EQ(again.image, before.image);
    ASSERT_TRUE(again.redrawn);
    EXPECT_EQ(again.redrawn->width * again.redrawn->height, 0u);
    Clock::setCurrent(nullptr);
}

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
        const auto drawn = picture();
        EXPECT_EQ(UISystemWindow::shared()->isStatusBarLight(), c.light) << c.what;
        // The picture shows it, as the one drawn whole does.
        const auto reference = drawnWhole();
        ASSERT_TRUE(drawn.image && reference) << c.what;
        EXPECT_TRUE(samePixels(*drawn.image, *reference)) << c.what;
        // The time's text has pixels of the bar's ink.
        const auto& bitmap = *drawn.image->bitmap();
        const std::size_t scale = std::size_t(UIScreen::mainScreenScale());
        bool inked = false;
        for (std::size_t y = 12 * scale; y < 35 * scale && !inked; ++y)
            for (std::size_t x = 24 * scale; x < 104 * scale && !inked; ++x) {
                const auto& pixel = bitmap.at(x, y);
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

TEST(ProgramOverlay, AScreenThatAsksForAStyleGetsIt) {
    Screen screen(UIColor::whiteColor());
    auto root = std::make_shared<LightScreen>();
    root->view()->setBackgroundColor(UIColor::whiteColor());
    screen.window->setRootViewController(root);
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
        const auto drain = [] {
            while (DispatchQueue::main()->drainMainQueue()) {
            }
        };
        picture(true);
        drain();
        changes = 0;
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
        drain();
        EXPECT_EQ(changes, 2);
    }
    Clock::setCurrent(nullptr);
}

TEST(ProgramOverlay, TheBatteryIsRedrawnAsItsLevelChanges) {
    Clock::setCurrent(std::make_shared<VirtualClock>());
    auto& device = UIDevice::current();
    device.setBatteryMonitoringEnabled(true);
    device.setSimulatedBattery(1, UIDevice::BatteryState::full);
    {
        Screen screen(UIColor::whiteColor());
        picture(true);
        device.setSimulatedBattery(0.25f, UIDevice::BatteryState::unplugged);
        std::optional<ProgramCapture::Picture> changed;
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
    device.setSimulatedBattery(1, UIDevice::BatteryState::full);
    device.setBatteryMonitoringEnabled(false);
    Clock::setCurrent(nullptr);
}

}  // namespace
