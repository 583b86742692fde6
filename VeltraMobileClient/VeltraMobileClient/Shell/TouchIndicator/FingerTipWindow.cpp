/*
 * Follows the touches that pass through the main window and shows them as circles in an overlay
 * window. Screen notifications maintain a flag that sendEvent reads: while it is set, a touch that
 * goes down or moves places its circle, and one that ends or is cancelled fades it out. A circle
 * is found again by its tag among the overlay's subviews, so there is no second list to keep in
 * step. A delayed clean-up pass clears marked circles whose touches went quiet, and queues itself
 * again while the overlay has subviews.
 */
#include "VeltraMobileClient/VeltraMobileClient/Shell/TouchIndicator/FingerTipWindow.h"

#include <algorithm>
#include <chrono>
#include <cmath>

#include "Platform/Foundation/Clock.h"
#include "Platform/Foundation/Dispatch.h"
#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/UIKit/UIApplication.h"
#include "Platform/UIKit/UIGestureRecognizer.h"
#include "Platform/UIKit/UIScreen.h"
#include "Platform/UIKit/UITableView.h"

namespace {

// In points. The outline's outer edge lies at 22 + 2 / 2 = 23, inside the half side of 25, so the
// circle is not clipped by the image.
constexpr CGFloat imageSide = 50;
constexpr CGFloat circleRadius = 22;
constexpr CGFloat lineWidth = 2;

Clock::Duration seconds(double value) {
    return std::chrono::duration_cast<Clock::Duration>(std::chrono::duration<double>(value));
}

// Has to run on the same time base as the touch timestamps, since removeInactiveFingerTips
// subtracts one from the other.
double systemUptime() {
    return std::chrono::duration<double>(Clock::current()->now().time_since_epoch()).count();
}

// Components are clamped to 0..1 before scaling, so an out-of-range color cannot wrap around in a
// byte; 0.5 gives 127.5, which rounds to 128. A monochrome color has two components, white and
// alpha, hence c[1] as the last byte.
UIImagePixel pixel(const UIColor& color) {
    const auto& c = color.components();
    const auto byte = [](CGFloat value) {
        return static_cast<std::uint8_t>(std::lround(std::clamp<CGFloat>(value, 0, 1) * 255));
    };
    if (color.colorSpaceModel() == UIColor::ColorSpaceModel::monochrome)
        return {byte(c[0]), byte(c[0]), byte(c[0]), byte(c[1])};
    return {byte(c[0]), byte(c[1]), byte(c[2]), byte(c[3])};
}

}  // namespace

// The cast cannot match the overlay itself, a sibling class, so the lookup does not call back into
// this method.
std::shared_ptr<UIViewController> FingerTipOverlayWindow::rootViewController() const {
    for (const auto& window : UIApplication::shared()->windows()) {
        if (auto main = std::dynamic_pointer_cast<FingerTipWindow>(window))
            return main->rootViewController();
    }
    return UIWindow::rootViewController();
}

std::shared_ptr<FingerTipWindow> FingerTipWindow::make(CGRect frame) {
    return std::make_shared<FingerTipWindow>(frame);
}

// setUp runs inside the constructor, where shared_from_this does not work yet, so it must get by
// with a plain this.
FingerTipWindow::FingerTipWindow(CGRect frame) : UIWindow(frame) {
    setUp();
}

void FingerTipWindow::setUp() {
    // The tokens die with the window, so the blocks never outlive it.
    auto center = NotificationCenter::defaultCenter();
    for (const char* name : {UIScreen::didConnectNotification, UIScreen::didDisconnectNotification,
                             UIScreen::capturedDidChangeNotification}) {
        observations_.push_back(center->addObserver(
            std::string(name), nullptr, [this](const Notification&) { updateActive(); }));
    }
    // The notifications report later changes only; a screen mirrored before this window existed is
    // picked up here.
    updateActive();
}

void FingerTipWindow::updateActive() {
    active_ = alwaysShowTouches() || anyScreenMirroredOrCaptured();
}

bool FingerTipWindow::anyScreenMirroredOrCaptured() {
    const auto& screens = UIScreen::screens();
    return std::any_of(screens.begin(), screens.end(), [](const UIScreen::State& screen) {
        return screen.mirrored || screen.captured;
    });
}

void FingerTipWindow::sendEvent(const UIEvent& event) {
    if (active_) {
        for (const auto& touch : event.touches) {
            switch (touch->phase()) {
                case UITouchPhase::began:
                case UITouchPhase::moved:
                case UITouchPhase::stationary:
                    updateFingerTip(*touch);
                    break;
                case UITouchPhase::ended:
                case UITouchPhase::cancelled:
                    removeFingerTip(touch->hash(), true);
                    break;
                default:
                    break;
            }
        }
    }
    // Runs whether or not circles are drawn: the window observes touches and still delivers them.
    UIWindow::sendEvent(event);
    if (!fingerTipRemovalScheduled_)
        scheduleRemoval();
}

// Drawn on the first call and then kept, at the scale the main screen has at that moment.
const std::shared_ptr<UIImage>& FingerTipWindow::touchImage() {
    if (touchImage_)
        return touchImage_;
    const CGFloat scale = UIScreen::mainScreenScale();
    const auto side = static_cast<std::size_t>(std::lround(imageSide * scale));
    UIImageBitmap bitmap{side, side, std::vector<UIImagePixel>(side * side)};
    const UIImagePixel stroke = pixel(strokeColor());
    const UIImagePixel fill = pixel(fillColor());
    // Stroked first, then filled: the fill covers the inner half of the outline.
    for (std::size_t y = 0; y < side; ++y) {
        for (std::size_t x = 0; x < side; ++x) {
            // Measures from the pixel's centre to the image's centre, in points. At scale 2 the
            // side is 100 pixels, and x = 0 gives 0.5 / 2 - 25 = -24.75.
            const CGFloat dx = (static_cast<CGFloat>(x) + 0.5) / scale - imageSide / 2;
            const CGFloat dy = (static_cast<CGFloat>(y) + 0.5) / scale - imageSide / 2;
            const CGFloat distance = std::hypot(dx, dy);
            auto& target = bitmap.pixels[y * side + x];
            if (distance <= circleRadius)
                target = fill;
            else if (distance <= circleRadius + lineWidth / 2)
                target = stroke;
        }
    }
    touchImage_ = UIImage::make(std::move(bitmap), scale);
    return touchImage_;
}

// Built on first use with the window's frame at that time, then reused. It must be unhidden here,
// or circles added to it would not show.
const std::shared_ptr<FingerTipOverlayWindow>& FingerTipWindow::overlayWindow() {
    if (overlayWindow_)
        return overlayWindow_;
    overlayWindow_ = std::make_shared<FingerTipOverlayWindow>(frame());
    overlayWindow_->setBackgroundColor(UIColor::clearColor());
    overlayWindow_->setHidden(false);
    return overlayWindow_;
}

// The tag alone is not enough: a subview of another type could carry the same number, so the type
// is checked as well.
std::shared_ptr<FingerTipView> FingerTipWindow::fingerTip(int tag) {
    for (const auto& view : overlayWindow()->subviews()) {
        if (view->tag() == tag) {
            if (auto tip = std::dynamic_pointer_cast<FingerTipView>(view))
                return tip;
        }
    }
    return nullptr;
}

void FingerTipWindow::updateFingerTip(const UITouch& touch) {
    auto tip = fingerTip(touch.hash());
    // A resting finger does not get a new circle, so one already cleared as stale stays away until
    // the finger moves.
    if (!tip && touch.phase() == UITouchPhase::stationary)
        return;
    if (tip && tip->isFadingOut) {
        // A finger back down on a fading circle gets a fresh one at once.
        tip->removeFromSuperview();
        // The delayed removal queued for the old circle refers to that view alone, so it cannot
        // take away the new one.
        tip = nullptr;
    }
    if (!tip) {
        tip = std::make_shared<FingerTipView>(CGRect{{}, touchImage()->size()});
        tip->setImage(touchImage());
        overlayWindow()->addSubview(tip);
    }
    tip->setAlpha(touchAlpha);
    const CGPoint center = touch.locationInView(overlayWindow().get());
    const CGSize size = tip->frame().size;
    // Centres the circle on the finger: a touch at (100, 200) with a 50-point image puts the
    // origin at (75, 175).
    tip->setFrame({{center.x - size.width / 2, center.y - size.height / 2}, size});
    tip->setTag(touch.hash());
    tip->timestamp = touch.timestamp();
    // Worked out again on each update, because the touch's view and recognizers can change while
    // it is under way.
    tip->shouldAutomaticallyRemoveAfterTimeout = shouldAutomaticallyRemove(touch);
}

// Walks from the deepest view under the finger up to the root. A cell counts if the touch has a
// swipe recognizer, a table if the recognizer list exists but is empty; a missing list counts for
// neither.
bool FingerTipWindow::shouldAutomaticallyRemove(const UITouch& touch) {
    const auto view = touch.view();
    if (!view)
        return false;
    // Table views swallow the end of touches that start a swipe or scroll.
    for (auto current = view->hitTest(touch.locationInView(view.get())); current;
         current = current->superview()) {
        if (std::dynamic_pointer_cast<UITableViewCell>(current)) {
            const auto& recognizers = touch.gestureRecognizers();
            if (recognizers &&
                std::any_of(recognizers->begin(), recognizers->end(), [](const auto& recognizer) {
                    return dynamic_cast<const UISwipeGestureRecognizer*>(recognizer.get());
                }))
                return true;
        } else if (std::dynamic_pointer_cast<UITableView>(current)) {
            if (touch.gestureRecognizers() && touch.gestureRecognizers()->empty())
                return true;
        }
    }
    return false;
}

void FingerTipWindow::removeFingerTip(int tag, bool animated) {
    auto tip = fingerTip(tag);
    // A circle that is already fading is left alone, so a repeated end neither restarts the fade
    // nor queues a second removal.
    if (!tip || tip->isFadingOut)
        return;
    const auto grow = [tip] {
        const CGRect frame = tip->frame();
        tip->setFrame({{frame.origin.x - frame.size.width, frame.origin.y - frame.size.height},
                       {frame.size.width * 2, frame.size.height * 2}});
        tip->setAlpha(0);
    };
    if (animated)
        UIView::animate(fadeDuration, grow);
    else
        grow();
    // The circle keeps its tag and stays in the overlay until the block below runs; this flag is
    // how the other methods tell it from a live one.
    tip->isFadingOut = true;
    std::weak_ptr<FingerTipView> weakTip = tip;
    DispatchQueue::main()->asyncAfter(seconds(fadeDuration), [weakTip] {
        if (auto fading = weakTip.lock())
            fading->removeFromSuperview();
    });
}

void FingerTipWindow::scheduleRemoval() {
    fingerTipRemovalScheduled_ = true;
    // The weak pointer lets the window go while a pass is pending. shared_from_this requires that
    // a shared pointer owns the window, as make ensures.
    std::weak_ptr<FingerTipWindow> weakSelf =
        std::static_pointer_cast<FingerTipWindow>(shared_from_this());
    DispatchQueue::main()->asyncAfter(seconds(cleanUpDelay), [weakSelf] {
        if (auto self = weakSelf.lock())
            self->removeInactiveFingerTips();
    });
}

void FingerTipWindow::removeInactiveFingerTips() {
    // Cleared first, or the check at the end would take this pass for a pending one and the
    // clean-up would stop.
    fingerTipRemovalScheduled_ = false;
    const double now = systemUptime();
    // Removal edits the subviews, so the stale tags are collected first.
    std::vector<int> stale;
    for (const auto& view : overlayWindow()->subviews()) {
        auto tip = std::dynamic_pointer_cast<FingerTipView>(view);
        // Unmarked circles wait for their touch to end. A marked one last updated at 10.0 stays at
        // 10.15 and goes at 10.25, past the 0.2 second limit.
        if (tip && tip->shouldAutomaticallyRemoveAfterTimeout && now - tip->timestamp > staleAge)
            stale.push_back(tip->tag());
    }
    for (int tag : stale)
        removeFingerTip(tag, true);
    // Fading circles still count as subviews, so passes go on until they are gone; after that the
    // next event starts a new one.
    if (!overlayWindow()->subviews().empty() && !fingerTipRemovalScheduled_)
        scheduleRemoval();
}
