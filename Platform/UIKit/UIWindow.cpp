/*
 * Runs a window: which controller's view fills it, which view is first responder and who gets each
 * touch. sendEvent() picks a touch's view and recognizers when it begins and keeps the recognizers
 * in touches_ until it ends, while deliver() hands each phase to the recognizers first and then to
 * the view. Setting a root sends appearance callbacks only while the window is visible and key,
 * and makeKeyAndVisible() makes up for them otherwise. Changes are gathered into one notification
 * on the main queue.
 */
#include "Platform/UIKit/UIWindow.h"

#include <algorithm>

#include "Platform/Foundation/Dispatch.h"
#include "Platform/UIKit/UIApplication.h"
#include "Platform/UIKit/UIControl.h"
#include "Platform/UIKit/UIGestureRecognizer.h"
#include "Platform/UIKit/UIKeyboard.h"
#include "Platform/UIKit/UIScreen.h"
#include "Platform/UIKit/UIScrollView.h"
#include "Platform/UIKit/UITouch.h"
#include "Platform/UIKit/UIViewController.h"

namespace {

// Dismisses, without animation, what the controller or one of its children presents, unless it
// is `kept` (a presented controller that becomes the root itself).
void dismissPresentations(UIViewController& controller, const UIViewController* kept) {
    // One call takes down the whole chain above the presented controller too, so only the children
    // need the recursion.
    if (auto presented = controller.presentedViewController(); presented && presented.get() != kept)
        controller.dismiss(false);
    for (const auto& child : controller.children())
        dismissPresentations(*child, kept);
}

}  // namespace

UIWindow::~UIWindow() {
    // A first responder leaves with its window, and the keyboard with it.
    if (!firstResponder_.expired())
        UIKeyboard::hide();
    if (rootViewController_)
        dismissPresentations(*rootViewController_, nullptr);
}

void UIWindow::setRootViewController(std::shared_ptr<UIViewController> controller) {
    if (rootViewController_ == controller)
        return;
    // Before the window is shown the root gets no appearance callbacks here; makeKeyAndVisible()
    // sends them later.
    const bool visible = !isHidden() && isKeyWindow();
    if (rootViewController_ && rootViewController_->isViewLoaded()) {
        if (visible)
            rootViewController_->beginAppearanceTransition(false, false);
        rootViewController_->view()->removeFromSuperview();
        if (visible)
            rootViewController_->endAppearanceTransition();
    }
    // The new root is in place before the old one's presentations go, so that it can be passed as
    // the one to keep when the old root was presenting it.
    auto previous = std::exchange(rootViewController_, std::move(controller));
    if (previous)
        dismissPresentations(*previous, rootViewController_.get());
    if (rootViewController_) {
        auto view = rootViewController_->view();
        view->setFrame(bounds());
        if (visible)
            rootViewController_->beginAppearanceTransition(true, false);
        addSubview(view);
        if (visible)
            rootViewController_->endAppearanceTransition();
    }
}

void UIWindow::makeKeyAndVisible() {
    setHidden(false);
    UIApplication::shared()->makeKeyWindow(std::static_pointer_cast<UIWindow>(shared_from_this()));
    // Observes once, however often the window is shown.
    if (!hiddenObservation_.isValid()) {
        hiddenObservation_ = observeHidden([this] {
            // The token dies with the window, so `this` is alive here.
            if (isHidden())
                UIApplication::shared()->resignKeyWindow(*this);
        });
    }
    if (rootViewController_ && !rootViewController_->isAppeared()) {
        rootViewController_->beginAppearanceTransition(true, false);
        rootViewController_->endAppearanceTransition();
    }
}

void UIWindow::sendEvent(const UIEvent& event) {
    ++deliveredEventCount_;
    const auto self = std::static_pointer_cast<UIWindow>(shared_from_this());
    for (const auto& touch : event.touches) {
        if (touch->phase() == UITouchPhase::began) {
            touch->setWindow(self);
            const auto view = hitTest(touch->locationInView(this));
            touch->setView(view);
            TrackedTouch tracked;
            const bool overControl = std::dynamic_pointer_cast<UIControl>(view) != nullptr;
            // Walks from the hit view up through its superviews, so inner recognizers are asked
            // before those of their ancestors.
            for (auto current = view; current; current = current->superview()) {
                // A scroll view takes a finger's drags through its own recognizer.
                if (auto* scroll = dynamic_cast<UIScrollView*>(current.get()))
                    scroll->panGestureRecognizer();
                for (const auto& recognizer : current->gestureRecognizers()) {
                    const bool tap = dynamic_cast<UITapGestureRecognizer*>(recognizer.get());
                    // On a control, the taps of the views around it are left out, so a button in a
                    // tappable row does not also set off the row's tap. The control's own tap
                    // recognizers and the ancestors' other gestures stay.
                    if (recognizer->isEnabled() && !(overControl && tap && current != view))
                        tracked.recognizers.push_back(recognizer);
                }
            }
            touch->setGestureRecognizers(tracked.recognizers);
            touches_.insert_or_assign(touch->hash(), std::move(tracked));
        }
        // A touch whose beginning this window did not see has no entry and is skipped.
        const auto found = touches_.find(touch->hash());
        if (found == touches_.end())
            continue;
        // Moved out first: what the views do may send further events.
        auto tracked = std::move(found->second);
        touches_.erase(found);
        deliver(touch, tracked, event);
        // Put back under the same key unless the touch is over, so that an ended touch leaves
        // nothing behind.
        if (touch->phase() != UITouchPhase::ended && touch->phase() != UITouchPhase::cancelled)
            touches_.insert_or_assign(touch->hash(), std::move(tracked));
    }
}

namespace {

// Whether either recognizer's delegate lets the two run at once.
bool simultaneous(UIGestureRecognizer& a, UIGestureRecognizer& b) {
    const auto first = a.delegate(), second = b.delegate();
    // Each delegate is asked with its own recognizer first, and one yes is enough.
    return (first && first->gestureRecognizerShouldRecognizeSimultaneously(a, b)) ||
           (second && second->gestureRecognizerShouldRecognizeSimultaneously(b, a));
}

}  // namespace

void UIWindow::deliver(const std::shared_ptr<UITouch>& touch, TrackedTouch& tracked,
                       const UIEvent& event) {
    const auto phase = touch->phase();
    // A copy: those that lose to one that recognised its gesture leave the list meanwhile.
    const auto recognizers = tracked.recognizers;
    for (const auto& recognizer : recognizers) {
        // One that an earlier recognizer in this loop pushed out has already had touchCancelled()
        // and must not get this phase as well.
        if (std::find(tracked.recognizers.begin(), tracked.recognizers.end(), recognizer) ==
            tracked.recognizers.end())
            continue;
        switch (phase) {
            case UITouchPhase::began:
                recognizer->touchBegan(*touch);
                break;
            case UITouchPhase::moved:
            case UITouchPhase::stationary:
                recognizer->touchMoved(*touch);
                break;
            case UITouchPhase::ended:
                recognizer->touchEnded(*touch);
                break;
            default:
                recognizer->touchCancelled();
                break;
        }
        // While hasRecognized() stays true over further phases, this keeps the steps below to one
        // run for each recognizer and touch.
        const bool recognizedBefore =
            std::find(tracked.recognized.begin(), tracked.recognized.end(), recognizer) !=
            tracked.recognized.end();
        if (!recognizer->hasRecognized() || recognizedBefore)
            continue;
        // The gesture is this recognizer's from now on, and theirs that may run beside it.
        tracked.recognized.push_back(recognizer);
        // With a pan and a tap on one view, the pan recognising cancels and drops the tap, unless
        // either delegate allows both.
        std::erase_if(tracked.recognizers, [&](const auto& other) {
            if (other == recognizer || simultaneous(*recognizer, *other))
                return false;
            other->touchCancelled();
            return true;
        });
        // The view hears of the cancel once and then nothing more of this touch: a tap that
        // recognises in its touchEnded() gives the view touchesCancelled and no touchesEnded.
        if (recognizer->cancelsTouchesInView() && !tracked.cancelledInView) {
            tracked.cancelledInView = true;
            if (auto view = touch->view())
                view->touchesCancelled({touch}, event);
        }
    }
    std::erase_if(tracked.recognizers, [](const auto& recognizer) {
        return recognizer->state() == UIGestureRecognizerState::failed;
    });
    const auto view = touch->view();
    if (!view || tracked.cancelledInView)
        return;
    switch (phase) {
        case UITouchPhase::began:
            return view->touchesBegan({touch}, event);
        case UITouchPhase::moved:
        case UITouchPhase::stationary:
            return view->touchesMoved({touch}, event);
        case UITouchPhase::ended:
            return view->touchesEnded({touch}, event);
        default:
            return view->touchesCancelled({touch}, event);
    }
}

bool UIWindow::makeFirstResponder(const std::shared_ptr<UIView>& view) {
    // Null is let through: it leaves the window with no first responder.
    if (view && view.get() != this && !view->isDescendant(*this))
        return false;
    auto previous = firstResponder_.lock();
    if (previous == view)
        return true;
    // Stored before the callbacks, so that both run with the new responder in place; the old one
    // is told first.
    firstResponder_ = view;
    if (previous)
        previous->didResignFirstResponder();
    if (view)
        view->didBecomeFirstResponder();
    return true;
}

bool UIWindow::isKeyWindow() const {
    return UIApplication::shared()->keyWindow().get() == this;
}

std::shared_ptr<UIWindow> UIWindow::window() {
    return std::static_pointer_cast<UIWindow>(shared_from_this());
}

UIEdgeInsets UIWindow::safeAreaInsets() const {
    const UIEdgeInsets screen = UIScreen::safeAreaInsets();
    const CGRect bounds = UIScreen::mainScreenBounds();
    const CGRect frame = this->frame();
    // Each inset is how far the window reaches past the screen's safe area on that side, and at
    // least 0. On a screen 800 high with insets of 50 at the top and 30 at the bottom, a window at
    // y 20 and 760 high gets 50 - 20 = 30 and 780 - 770 = 10.
    return {
        std::max<CGFloat>(0, bounds.origin.y + screen.top - frame.origin.y),
        std::max<CGFloat>(0, bounds.origin.x + screen.left - frame.origin.x),
        std::max<CGFloat>(0, frame.origin.y + frame.size.height -
                                 (bounds.origin.y + bounds.size.height - screen.bottom)),
        std::max<CGFloat>(0, frame.origin.x + frame.size.width -
                                 (bounds.origin.x + bounds.size.width - screen.right)),
    };
}

ObservationToken UIWindow::observeChanges(std::function<void()> observer) {
    ++changeObserverCount_;
    auto token = changeObservers_.add(0, std::move(observer));
    // Held weakly, as the token may outlive the window; there is then no count left to lower.
    std::weak_ptr<UIResponder> weak = weak_from_this();
    // Counted so that windows nobody watches schedule nothing.
    return ObservationToken([weak, token = std::make_shared<ObservationToken>(std::move(token))] {
        token->invalidate();
        if (auto window = std::static_pointer_cast<UIWindow>(weak.lock()))
            --window->changeObserverCount_;
    });
}

void UIWindow::scheduleChangeNotification() {
    // Many changes before the block runs give one notification, since the flag stays set until
    // then.
    if (changeScheduled_ || changeObserverCount_ == 0)
        return;
    changeScheduled_ = true;
    std::weak_ptr<UIResponder> weak = weak_from_this();
    DispatchQueue::main()->async([weak] {
        auto window = std::static_pointer_cast<UIWindow>(weak.lock());
        if (!window)
            return;
        // Changes the layout itself makes belong to this notification.
        window->layoutIfNeeded();
        // Cleared only after the layout, or its changes would schedule a second round, and before
        // the observers run, so that what they change is notified again.
        window->changeScheduled_ = false;
        window->changeObservers_.notify(0);
    });
}
