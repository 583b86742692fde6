/*
 * Keeps a single set of status bar and keyboard views up to date from several sources: a timer
 * that is set again at each minute, battery and keyboard notifications, the network path source,
 * and the picture passed to adaptStatusBar. Frames are set in layoutSubviews, so a keyboard
 * notification only asks for layout; the battery's fill is also resized when its level changes.
 * Callbacks hold the window weakly, and those from other threads move to the main queue before
 * they touch a view. A key's press either switches the layout and rebuilds the keys or goes on to
 * UIKeyboard.
 */
#include "Platform/UIKit/UISystemWindow.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <ctime>

#include "Platform/Foundation/Clock.h"
#include "Platform/Foundation/Dispatch.h"
#include "Platform/Foundation/MainThread.h"
#include "Platform/Network/NetworkPathSource.h"
#include "Platform/UIKit/UIApplication.h"
#include "Platform/UIKit/UIControl.h"
#include "Platform/UIKit/UIDevice.h"
#include "Platform/UIKit/UIFont.h"
#include "Platform/UIKit/UIImage.h"
#include "Platform/UIKit/UIKeyboard.h"
#include "Platform/UIKit/UIScreen.h"
#include "Platform/UIKit/UIViewController.h"

namespace {

// Empty until shared() fills it through this reference; existing() reads the same slot without
// filling it.
std::shared_ptr<UISystemWindow>& sharedWindow() {
    static std::shared_ptr<UISystemWindow> window;
    return window;
}

// The keyboard's look: light keys on a grey tray, the system keys darker.
const UIColor trayColour = UIColor::rgba(0.82, 0.83, 0.85);
const UIColor keyColour = UIColor::whiteColor();
const UIColor systemKeyColour = UIColor::rgba(0.67, 0.69, 0.73);
// With the strip of 44 and 8 more above the first row, four rows end at 52 + 3 * (42 + 12) + 42 =
// 256 points, which the keyboard's frame has to hold.
constexpr CGFloat keyHeight = 42;
constexpr CGFloat keyGap = 6;
constexpr CGFloat rowGap = 12;
constexpr CGFloat trayMargin = 3;
// The suggestions' strip above the keys.
constexpr CGFloat stripHeight = 44;

// The keys that act rather than type, by their names.
constexpr const char* shiftKey = "shift";
// These names are longer than one character, so none can equal a typing key, whose name is its
// single character. press, titleOf and layoutSubviews tell the keys apart by them.
constexpr const char* deleteKey = "delete";
constexpr const char* digitsKey = "123";
constexpr const char* lettersKey = "ABC";
constexpr const char* spaceKey = "space";
constexpr const char* returnKey = "return";

// The space key is left out on purpose of this test's use: it gets the light colour of the
// letters.
bool isSystemKey(const std::string& name) {
    return name == shiftKey || name == deleteKey || name == digitsKey || name == lettersKey ||
           name == returnKey;
}

// Only the title differs: the name stays the key's identity in its press handler and its
// accessibility label.
std::string titleOf(const std::string& name) {
    if (name == shiftKey)
        return "\u21e7";
    if (name == deleteKey)
        return "\u232b";
    if (name == spaceKey)
        return "space";
    return name;
}

// Makes one key for each byte, so the characters must be ASCII; a longer UTF-8 character would be
// split over several keys.
std::vector<std::string> keysOf(const char* characters) {
    std::vector<std::string> keys;
    for (const char* c = characters; *c; ++c)
        keys.emplace_back(1, *c);
    return keys;
}

// The style the key window's top screen asks for: the default leaves it to what is under the bar.
UIStatusBarStyle askedStatusBarStyle() {
    const auto window = UIApplication::shared()->keyWindow();
    // Follows the presented controllers to the topmost one, but stops below one being dismissed,
    // so the bar already takes the style of the screen that is coming back.
    auto controller = window ? window->rootViewController() : nullptr;
    while (controller && controller->presentedViewController() &&
           !controller->presentedViewController()->isBeingDismissed())
        controller = controller->presentedViewController();
    return controller ? controller->preferredStatusBarStyle() : UIStatusBarStyle::defaultStyle;
}

// Whether the picture's top `height` pixels are dark on the whole: their mean luma (BT.709
// weights on the stored values) below the middle grey.
bool isDarkStrip(const UIImageBitmap& bitmap, std::size_t height) {
    // Keeps the loop within the picture. The pixels are read as rows without padding, so the first
    // height * width of them are the top strip.
    height = std::min(height, bitmap.height);
    // An empty strip counts as light, which leads to dark text.
    if (height == 0 || bitmap.width == 0)
        return false;
    // The weights add up to 10000, so one white pixel adds 2,550,000; a 32-bit sum would overflow
    // within 1,700 such pixels.
    std::uint64_t luma = 0;
    for (std::size_t i = 0; i < height * bitmap.width; ++i) {
        const auto& pixel = bitmap.pixels[i];
        luma += 2126u * pixel.red + 7152u * pixel.green + 722u * pixel.blue;
    }
    // Compares sums rather than dividing: a strip of grey 127 gives 1,270,000 a pixel against
    // 1,280,000 and is dark, while grey 128 is equal and is not.
    return luma < std::uint64_t(128) * 10000 * height * bitmap.width;
}

}  // namespace

std::shared_ptr<UISystemWindow> UISystemWindow::shared() {
    veltra::checkOnMainThread();
    auto& window = sharedWindow();
    if (!window) {
        // Built in two steps because build() calls shared_from_this, which works only once a
        // shared_ptr owns the window. The views are null until build() has run.
        window = std::make_shared<UISystemWindow>();
        window->build();
    }
    return window;
}

std::shared_ptr<UISystemWindow> UISystemWindow::existing() {
    veltra::checkOnMainThread();
    return sharedWindow();
}

UISystemWindow::UISystemWindow() : UIWindow(UIScreen::mainScreenBounds()) {}

UISystemWindow::~UISystemWindow() {
    // A late run would find the weak pointer expired and do nothing; cancelling drops the wait
    // itself.
    if (nextMinute_)
        nextMinute_->cancel();
}

// Weak because the window owns, through its views and members, the handlers that capture this; a
// strong pointer there would keep the window alive for good.
std::weak_ptr<UISystemWindow> UISystemWindow::weakSelf() {
    return std::static_pointer_cast<UISystemWindow>(shared_from_this());
}

void UISystemWindow::build() {
    // Without a clear, non-opaque background this window would cover the application's window
    // beneath it.
    setBackgroundColor(UIColor::clearColor());
    setOpaque(false);
    statusBar_ = UIView::make();
    statusBar_->setAccessibilityIdentifier(statusBarIdentifier);
    // A touch on the status bar is the application's (its scroll view goes to the top).
    statusBar_->setUserInteractionEnabled(false);
    time_ = UILabel::make();
    time_->setAccessibilityIdentifier(timeIdentifier);
    time_->setFont(UIFont::systemFont(17, UIFontWeight::semibold));
    time_->setTextAlignment(NSTextAlignment::center);
    statusBar_->addSubview(time_);
    signal_ = UIView::make();
    signal_->setAccessibilityIdentifier(signalIdentifier);
    statusBar_->addSubview(signal_);
    // showSignal's label spells out the count of four, so change both together; the layout takes
    // the count from signalBars_.
    for (int bar = 0; bar < 4; ++bar) {
        auto view = UIView::make();
        view->layer().cornerRadius = 1;
        signalBars_.push_back(view);
        signal_->addSubview(view);
    }
    battery_ = UIView::make();
    battery_->setAccessibilityIdentifier(batteryIdentifier);
    battery_->layer().cornerRadius = 3;
    battery_->layer().borderWidth = 1;
    statusBar_->addSubview(battery_);
    batteryLevel_ = UIView::make();
    batteryLevel_->layer().cornerRadius = 1.5;
    battery_->addSubview(batteryLevel_);
    addSubview(statusBar_);

    keyboard_ = UIView::make();
    keyboard_->setAccessibilityIdentifier(keyboardIdentifier);
    keyboard_->setBackgroundColor(trayColour);
    // Hidden until layoutSubviews finds a keyboard frame.
    keyboard_->setHidden(true);
    addSubview(keyboard_);
    // Needs keyboard_ in place, as the keys are added to it.
    buildKeys();
    keyboardObservation_ = NotificationCenter::defaultCenter()->addObserver(
        UIKeyboard::willChangeFrameNotification, nullptr, [weak = weakSelf()](const Notification&) {
            if (auto self = weak.lock())
                self->setNeedsLayout();
        });
    // Posted on a global queue.
    batteryObservation_ = NotificationCenter::defaultCenter()->addObserver(
        UIDevice::batteryLevelDidChangeNotification, nullptr,
        [weak = weakSelf()](const Notification&) {
            // The weak pointer is locked only on the main queue, so the posting thread can never
            // hold the last reference and destroy the window there.
            DispatchQueue::main()->async([weak] {
                if (auto self = weak.lock())
                    self->layOutBatteryLevel();
            });
        });
    // Comes after the label, bars and battery are made, since it colours them all.
    setStatusBarLight(false);
    updateStatusBar();
}

void UISystemWindow::buildKeys() {
    // Dropping rows_ alone would leave the old keys in the tray, because keyboard_ holds its
    // subviews too.
    for (const auto& row : rows_)
        for (const auto& key : row)
            key->removeFromSuperview();
    rows_.clear();
    std::vector<std::vector<std::string>> names;
    // The digits have no shift key, so their third row starts with a plain mark; layoutSubviews
    // allows for that.
    if (layout_ == Layout::digits) {
        names = {keysOf("1234567890"), keysOf("-/:;()$&@\""), keysOf(".,?!'")};
        names[2].push_back(deleteKey);
        names.push_back({lettersKey, spaceKey, returnKey});
    } else {
        const bool shifted = layout_ == Layout::shiftedLetters;
        names = {keysOf(shifted ? "QWERTYUIOP" : "qwertyuiop"),
                 keysOf(shifted ? "ASDFGHJKL" : "asdfghjkl"),
                 keysOf(shifted ? "ZXCVBNM" : "zxcvbnm")};
        // Shift must be first and delete last in the row: layoutSubviews looks for them only at
        // the ends.
        names[2].insert(names[2].begin(), shiftKey);
        names[2].push_back(deleteKey);
        // The last row must have exactly three keys with space in the middle, as layoutSubviews
        // places them by index.
        names.push_back({digitsKey, spaceKey, returnKey});
    }
    for (const auto& row : names) {
        std::vector<std::shared_ptr<UIButton>> keys;
        for (const auto& name : row) {
            auto key = UIButton::make();
            key->setTitle(titleOf(name));
            // The label holds the name, not the title; layoutSubviews reads it back to recognise
            // shift and delete.
            key->setAccessibilityLabel(name);
            key->setTitleColor(UIColor::blackColor());
            key->setBackgroundColor(isSystemKey(name) ? systemKeyColour : keyColour);
            key->setCornerRadius(5);
            key->layer().cornerRadius = 5;
            key->titleLabel()->setFont(
                UIFont::systemFont(name.size() == 1 || name == shiftKey ? 22 : 16));
            // The name is captured by value, since the list it comes from is gone when the key is
            // pressed.
            key->addTarget(weakSelf(), "key", UIControlEvent::touchUpInside,
                           [weak = weakSelf(), name](UIControl&) {
                               if (auto self = weak.lock())
                                   self->press(name);
                           });
            keyboard_->addSubview(key);
            keys.push_back(std::move(key));
        }
        rows_.push_back(std::move(keys));
    }
    // The new keys have no frames until the next layout pass.
    setNeedsLayout();
}

void UISystemWindow::press(const std::string& name) {
    if (name == shiftKey || name == digitsKey || name == lettersKey) {
        // Shift toggles: letters become shifted, shifted letters go back. Coming back from the
        // digits with ABC gives small letters, even if shift was on before.
        layout_ = name == digitsKey                   ? Layout::digits
                  : name == lettersKey                ? Layout::letters
                  : layout_ == Layout::shiftedLetters ? Layout::letters
                                                      : Layout::shiftedLetters;
        // The name may belong to the handler of a key that buildKeys removes, so nothing here
        // reads it after that call.
        return buildKeys();
    }
    if (name == deleteKey) {
        UIKeyboard::deleteBackward();
    } else if (name == returnKey) {
        UIKeyboard::pressReturn();
    } else {
        // The space key's name is a word and must be turned into a blank; the other keys that
        // reach this branch type their own name.
        UIKeyboard::typeText(name == spaceKey ? " " : name);
        // A shifted letter shifts once, as on a phone.
        if (layout_ == Layout::shiftedLetters) {
            // Space ends the shift too, while delete and return leave it on.
            layout_ = Layout::letters;
            buildKeys();
        }
    }
    // What was typed shows in the application's window.
    if (auto window = UIApplication::shared()->keyWindow())
        window->scheduleChangeNotification();
}

bool UISystemWindow::isKeyboardShown() const {
    veltra::checkOnMainThread();
    // Tells the state of the last layout pass, so it can lag behind UIKeyboard's frame until the
    // pending layout runs.
    return !keyboard_->isHidden();
}

std::shared_ptr<UIView> UISystemWindow::viewTaking(CGPoint point) {
    veltra::checkOnMainThread();
    // A keyboard that has just come up or gone is placed or hidden only by layout, so the hit test
    // would otherwise work on old frames.
    layoutIfNeeded();
    auto hit = hitTest(point);
    // The window itself as the hit means that no system view is there. A hit on the tray between
    // the keys still counts as taken.
    if (!hit || hit.get() == this)
        return nullptr;
    return hit;
}

void UISystemWindow::updateStatusBar() {
    veltra::checkOnMainThread();
    const auto now = std::chrono::system_clock::to_time_t(Clock::current()->date());
    std::tm local{};
    // Gives the local time zone's hour and minute; the text pads only the minutes, as in 9:05 or
    // 0:07.
    localtime_r(&now, &local);
    // Only what changed is drawn again: the same text or frame marks nothing.
    time_->setText(std::to_string(local.tm_hour) + ":" + (local.tm_min < 10 ? "0" : "") +
                   std::to_string(local.tm_min));
    layOutBatteryLevel();
    followNetworkPath();
    scheduleNextMinute();
}

// The path source a test or the screen installed after this window was made is followed from
// its next update on.
void UISystemWindow::followNetworkPath() {
    const auto source = NetworkPathSource::current();
    if (!source)
        return;
    // The same source is not observed again at each minute. If the old source is gone, lock()
    // gives null, which differs from the new one, so that is followed.
    if (pathSource_.lock() != source) {
        pathSource_ = source;
        // Observers hear paths on any thread.
        pathObservation_ = source->observe([weak = weakSelf()](const NWPath& path) {
            DispatchQueue::main()->async([weak, service = path.status == NWPathStatus::satisfied] {
                if (auto self = weak.lock())
                    self->showSignal(service);
            });
        });
    }
    // Shows the present path at once rather than waiting for the next change.
    showSignal(source->currentPath().status == NWPathStatus::satisfied);
}

// Without service the bars stay as faint outlines of themselves, as a phone shows them.
void UISystemWindow::showSignal(bool service) {
    signal_->setAccessibilityLabel(service ? "4 of 4 bars" : "No service");
    for (const auto& bar : signalBars_)
        bar->setAlpha(service ? 1 : 0.25);
}

// At the next minute of the clock's date; a clock moved on (the device slept) fires it at once.
void UISystemWindow::scheduleNextMinute() {
    // updateStatusBar can also be called from outside, so the pending run is replaced to keep a
    // single timer going.
    if (nextMinute_)
        nextMinute_->cancel();
    const auto clock = Clock::current();
    const auto date = clock->date();
    // At 10:41:20 this is 10:42:00, a wait of 40 seconds; exactly on a minute the wait is a full
    // 60 seconds, never zero.
    const auto next = std::chrono::floor<std::chrono::minutes>(date) + std::chrono::minutes(1);
    nextMinute_ = DispatchQueue::main()->asyncAfter(
        clock->now() + std::chrono::duration_cast<Clock::Duration>(next - date),
        [weak = weakSelf()] {
            if (auto self = weak.lock())
                self->updateStatusBar();
        });
}

void UISystemWindow::adaptStatusBar(const UIImage& under) {
    veltra::checkOnMainThread();
    // A style the screen asks for outright wins, and the picture is not read at all.
    switch (askedStatusBarStyle()) {
        case UIStatusBarStyle::lightContent:
            return setStatusBarLight(true);
        case UIStatusBarStyle::darkContent:
            return setStatusBarLight(false);
        case UIStatusBarStyle::defaultStyle:
            break;
    }
    const auto bitmap = under.bitmap();
    // Without pixels to judge, the bar keeps its present colour.
    if (!bitmap)
        return;
    // Turns points into pixels: an inset of 47 at scale 3 gives 141 rows. A negative value is
    // raised to zero below, since converting it to an unsigned size would be undefined.
    const double height = std::ceil(UIScreen::safeAreaInsets().top * under.scale());
    setStatusBarLight(isDarkStrip(*bitmap, std::size_t(std::max(height, 0.0))));
}

void UISystemWindow::setStatusBarLight(bool light) {
    // Skips the redraw when nothing changes. The text colour is tested as well because
    // lightContent_ starts false, and the first call from build() must still set the colours.
    if (light == lightContent_ && time_->textColor())
        return;
    lightContent_ = light;
    const UIColor ink = light ? UIColor::whiteColor() : UIColor::blackColor();
    time_->setTextColor(ink);
    for (const auto& bar : signalBars_)
        bar->setBackgroundColor(ink);
    battery_->layer().borderColor = ink.withAlphaComponent(0.5);
    battery_->setNeedsDisplay();
    batteryLevel_->setBackgroundColor(ink);
}

void UISystemWindow::layOutBatteryLevel() {
    float level = UIDevice::current().batteryLevel();
    // Made before an unknown level is replaced by 1, which would otherwise read as 100 %. A level
    // of 0.456 reads as 46 %.
    battery_->setAccessibilityLabel(
        level < 0 ? "Battery level unknown"
                  : "Battery " + std::to_string(int(std::lround(level * 100))) + " %");
    // An unknown level (the battery not monitored) shows full, as the platform's bar does.
    if (level < 0)
        level = 1;
    const CGSize size = battery_->bounds().size;
    // Keeps 2 points clear on each side: in the 25 by 12 battery a level of 0.5 gives a fill 10.5
    // wide and 8 high.
    batteryLevel_->setFrame(CGRect::make(2, 2, (size.width - 4) * level, size.height - 4));
}

void UISystemWindow::layoutSubviews() {
    veltra::checkOnMainThread();
    UIWindow::layoutSubviews();
    const CGRect screen = UIScreen::mainScreenBounds();
    // Taken from the screen at each layout, so the window follows a change of its size.
    setFrame(screen);
    const CGFloat top = UIScreen::safeAreaInsets().top;
    statusBar_->setFrame(CGRect::make(0, 0, screen.size.width, top));
    // The time left of the notch, the bars and the battery right of it.
    time_->setFrame(CGRect::make(24, top / 2 - 11, 80, 22));
    const CGFloat right = screen.size.width - 24;
    const CGFloat batteryWidth = 25, batteryHeight = 12;
    battery_->setFrame(CGRect::make(right - batteryWidth, top / 2 - batteryHeight / 2, batteryWidth,
                                    batteryHeight));
    // The fill's width depends on the battery's bounds, so it must follow the frame set above.
    layOutBatteryLevel();
    // The height of the tallest bar: with four bars 4 + 2.5 * 3 = 11.5, the bars being 4, 6.5, 9
    // and 11.5 high.
    const CGFloat signalHeight = 4 + 2.5 * CGFloat(signalBars_.size() - 1);
    signal_->setFrame(CGRect::make(right - batteryWidth - 30, top / 2 + 5 - signalHeight,
                                   5 * CGFloat(signalBars_.size()), signalHeight));
    for (std::size_t bar = 0; bar < signalBars_.size(); ++bar) {
        const CGFloat height = 4 + 2.5 * CGFloat(bar);
        // Offsetting by the difference in height lines the bars up at the bottom.
        signalBars_[bar]->setFrame(
            CGRect::make(5 * CGFloat(bar), signalHeight - height, 3, height));
    }

    // No frame means that the keyboard is down; the keys then keep their old frames unseen.
    const auto frame = UIKeyboard::frameInScreen();
    keyboard_->setHidden(!frame);
    if (!frame)
        return;
    keyboard_->setFrame(*frame);
    const CGFloat width = frame->size.width;
    // Each row's keys share its width: a letter as wide as a row of ten allows, the system keys
    // of the third row wider, the space bar what the last row leaves.
    const CGFloat letter = (width - 2 * trayMargin - 9 * keyGap) / 10;
    // On a width of 390 a letter is (390 - 6 - 54) / 10 = 33 points and a wide key 42.9.
    const CGFloat wide = letter * 1.3;
    for (std::size_t row = 0; row < rows_.size(); ++row) {
        const auto& keys = rows_[row];
        const CGFloat y = stripHeight + 8 + CGFloat(row) * (keyHeight + rowGap);
        if (row + 1 == rows_.size()) {
            // On a width of 390 the side keys are 82.5 wide, and the space bar gets 390 - 2 * (3 +
            // 82.5 + 6) = 207.
            const CGFloat side = letter * 2.5;
            keys[0]->setFrame(CGRect::make(trayMargin, y, side, keyHeight));
            keys[1]->setFrame(CGRect::make(trayMargin + side + keyGap, y,
                                           width - 2 * (trayMargin + side + keyGap), keyHeight));
            keys[2]->setFrame(CGRect::make(width - trayMargin - side, y, side, keyHeight));
            continue;
        }
        // The plain keys are those from first up to, but not including, last; shift and delete are
        // taken off the ends.
        std::size_t first = 0, last = keys.size();
        const auto name = [&](std::size_t i) { return *keys[i]->accessibilityLabel(); };
        if (name(0) == shiftKey) {
            keys[0]->setFrame(CGRect::make(trayMargin, y, wide, keyHeight));
            first = 1;
        }
        if (name(last - 1) == deleteKey) {
            keys[last - 1]->setFrame(CGRect::make(width - trayMargin - wide, y, wide, keyHeight));
            --last;
        }
        // Centres the plain keys on the whole width: nine letters on 390 take 9 * 33 + 8 * 6 = 345
        // and start at 22.5. At least one plain key must remain, or the unsigned count of gaps
        // would wrap.
        const CGFloat used = CGFloat(last - first) * letter + CGFloat(last - first - 1) * keyGap;
        CGFloat x = (width - used) / 2;
        for (std::size_t i = first; i < last; ++i) {
            keys[i]->setFrame(CGRect::make(x, y, letter, keyHeight));
            x += letter + keyGap;
        }
    }
}
