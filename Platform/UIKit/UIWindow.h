#pragma once
// A window: the root of a view tree, shown with its root view controller. The application keeps
// the windows that were made visible and knows which one is key. When anything its views show
// changes, the window lays out on a later turn of the main queue and tells its change observers
// (the screen redraws then).

#include <functional>
#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "Platform/UIKit/ObserverList.h"
#include "Platform/UIKit/UIView.h"

class UIGestureRecognizer;
class UITouch;
class UIViewController;
struct UIEvent;

class UIWindow : public UIView {
  public:
    explicit UIWindow(CGRect frame = CGRectZero) : UIView(frame) {}
    static std::shared_ptr<UIWindow> make(CGRect frame = CGRectZero) {
        return std::make_shared<UIWindow>(frame);
    }
    // What the root and its children present leaves with the window: it is dismissed.
    ~UIWindow() override;

    virtual std::shared_ptr<UIViewController> rootViewController() const {
        return rootViewController_;
    }
    // Installs the controller's view as the window's content, replacing the previous one. What
    // the previous root and its children present leaves the window with them: it is dismissed.
    void setRootViewController(std::shared_ptr<UIViewController> controller);

    // Shows the window and makes it the application's key window. Hidden or released, it stops
    // being key, and the window made key before it that is still shown becomes key again.
    void makeKeyAndVisible();
    bool isKeyWindow() const;

    // Delivers an event of the application to the window's views: a touch that begins goes to
    // the view hit-tested at its location and stays with it. The gesture recognizers of that view
    // and its ancestors see each phase first (except ancestors' taps over a control, which the
    // control takes), innermost first; once one recognises its gesture, the others stop seeing
    // the touch unless a delegate lets them recognise theirs beside it, and, when it cancels
    // touches in view, the view hears that the touch was cancelled.
    virtual void sendEvent(const UIEvent& event);
    int deliveredEventCount() const { return deliveredEventCount_; }

    // The view that takes the keyboard's input; null when none.
    std::shared_ptr<UIView> firstResponder() const { return firstResponder_.lock(); }
    // Called by the views: the previous first responder is told it resigned
    // (didResignFirstResponder), then the new one that it became one. False when `view` is not in
    // this window.
    bool makeFirstResponder(const std::shared_ptr<UIView>& view);

    std::shared_ptr<UIWindow> window() override;
    UIWindow* asWindow() override { return this; }
    std::string kind() const override { return "UIWindow"; }
    // The screen's safe area where the window covers it.
    UIEdgeInsets safeAreaInsets() const override;

    // The observer runs on the main queue after the window's tree changed and was laid out, at
    // most once per turn however many changes came; never while nothing changes.
    ObservationToken observeChanges(std::function<void()> observer);
    // Called by the views of the tree when what they show or their layout changes.
    void scheduleChangeNotification();
    // Where a view that left the window was drawn (the window's coordinates), for the next picture
    // drawn in part; taken by it, leaving nothing.
    void invalidateDrawing(CGRect rect) { invalidated_ = CGRectUnion(invalidated_, rect); }
    CGRect takeInvalidatedDrawing() { return std::exchange(invalidated_, CGRect{}); }

  private:
    CGRect invalidated_{};
    struct TrackedTouch {
        std::vector<std::shared_ptr<UIGestureRecognizer>> recognizers;
        // Those that recognised their gesture, in order.
        std::vector<std::shared_ptr<UIGestureRecognizer>> recognized;
        bool cancelledInView = false;
    };
    void deliver(const std::shared_ptr<UITouch>& touch, TrackedTouch& tracked,
                 const UIEvent& event);

    std::shared_ptr<UIViewController> rootViewController_;
    int deliveredEventCount_ = 0;
    std::map<int, TrackedTouch> touches_;  // by the touch's hash, while it is down
    std::weak_ptr<UIView> firstResponder_;
    ObserverList<int> changeObservers_;
    std::size_t changeObserverCount_ = 0;
    bool changeScheduled_ = false;
    ObservationToken hiddenObservation_;  // while the application counts the window as key
};
