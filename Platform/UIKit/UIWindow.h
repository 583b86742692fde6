#pragma once
// A window: the root of a view tree, shown with its root view controller. The application keeps
// the windows that were made visible and knows which one is key. When anything its views show
// changes, the window lays out on a later turn of the main queue and tells its change observers
// (the screen redraws then).

#include <functional>
#include <memory>

#include "Platform/UIKit/ObserverList.h"
#include "Platform/UIKit/UIView.h"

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

    // Delivers an event of the application to the window's views. The stand-in has no touch
    // handling in views; it counts the events delivered.
    virtual void sendEvent(const UIEvent& event);
    int deliveredEventCount() const { return deliveredEventCount_; }

    std::shared_ptr<UIWindow> window() override;
    std::string kind() const override { return "UIWindow"; }
    // The screen's safe area where the window covers it.
    UIEdgeInsets safeAreaInsets() const override;

    // The observer runs on the main queue after the window's tree changed and was laid out, at
    // most once per turn however many changes came; never while nothing changes.
    ObservationToken observeChanges(std::function<void()> observer);
    // Called by the views of the tree when what they show or their layout changes.
    void scheduleChangeNotification();

  private:
    std::shared_ptr<UIViewController> rootViewController_;
    int deliveredEventCount_ = 0;
    ObserverList<int> changeObservers_;
    std::size_t changeObserverCount_ = 0;
    bool changeScheduled_ = false;
    ObservationToken hiddenObservation_;  // while the application counts the window as key
};
