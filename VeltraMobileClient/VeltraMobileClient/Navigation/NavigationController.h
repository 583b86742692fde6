#pragma once
// The navigation stack of every tab. Beyond the platform's stack it hides and shows the bars as
// the user drags a long web page (when the class flag asks for it), keeps the top page clear of
// the offline indicator, hands list/case transitions to a registered animator, refuses to push a
// screen twice and never pops down to an empty stack. Main thread only.

#include <memory>
#include <vector>

#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/UIKit/UIGestureRecognizer.h"
#include "Platform/UIKit/UINavigationController.h"
#include "Platform/UIKit/UIScrollView.h"

class VKTWebViewComponent;

// Animates the transitions between list or search screens and the case screen.
class TransitionHandler : public UIViewControllerAnimatedTransitioning {};

// The part a screen plays in the list/case transitions.
enum class CaseTransitionRole { list, search, caseView };
class CaseTransitionParticipant {
  public:
    virtual ~CaseTransitionParticipant() = default;
    virtual CaseTransitionRole caseTransitionRole() const = 0;
};

class NavigationController : public UINavigationController,
                             public UINavigationControllerDelegate,
                             public UIGestureRecognizerDelegate {
  public:
    // The backdrop of the status bar, a class of its own so that the theme colours every one
    // through its appearance proxy.
    class StatusBarView : public UIView {
      public:
        using UIView::UIView;
        std::string kind() const override { return "NavigationController.StatusBarView"; }
    };

    // Whether new instances hide the bars while a long page is dragged up; false until set.
    static bool shouldHideBarsOnScroll();
    static void setShouldHideBarsOnScroll(bool hides);

    static std::shared_ptr<NavigationController> make(
        std::shared_ptr<UIViewController> rootViewController,
        const std::shared_ptr<UIView>& extensionView = nullptr);
    // Use make(); public for make_shared.
    NavigationController();

    std::shared_ptr<UIView> extensionView() const { return extensionView_.lock(); }
    void setExtensionView(const std::shared_ptr<UIView>& view) { extensionView_ = view; }
    bool hidesBarsOnScroll() const { return shouldHideBarsOnScroll_; }
    const std::shared_ptr<UIPanGestureRecognizer>& panGestureRecognizer() const {
        return panGestureRecognizer_;
    }
    std::shared_ptr<VKTWebViewComponent> topmostWebViewComponent() const {
        return topmostWebViewComponent_.lock();
    }
    const std::shared_ptr<NSLayoutConstraint>& webViewNotOverlapWithOfflineIndicator() const {
        return offlineIndicatorConstraint_;
    }
    // Owners append; the first one animates the qualifying transitions.
    std::vector<std::shared_ptr<TransitionHandler>>& transitionHandlers() {
        return transitionHandlers_;
    }

    // Refuses, with an error in the log, a screen that is already on the stack.
    void pushViewController(std::shared_ptr<UIViewController> controller, bool animated) override;
    // Popping the root leaves a placeholder screen and answers the former root.
    std::shared_ptr<UIViewController> popViewController(bool animated) override;

    UIStatusBarStyle preferredStatusBarStyle() override;

    // The height of the tab bar when it shows two or more items, else 0.
    CGFloat shownTabBarHeight() const;

    // Navigation delegate (the controller is its own).
    void navigationControllerWillShow(UINavigationController& navigationController,
                                      const std::shared_ptr<UIViewController>& controller,
                                      bool animated) override;
    void navigationControllerDidShow(UINavigationController& navigationController,
                                     const std::shared_ptr<UIViewController>& controller,
                                     bool animated) override;
    std::shared_ptr<UIViewControllerAnimatedTransitioning> animationController(
        UINavigationController& navigationController, UINavigationControllerOperation operation,
        const std::shared_ptr<UIViewController>& from,
        const std::shared_ptr<UIViewController>& to) override;

    // Gesture delegate: the pan tracks vertical drags only, beside the page's own scrolling.
    bool gestureRecognizerShouldBegin(UIGestureRecognizer& recognizer) override;
    bool gestureRecognizerShouldRecognizeSimultaneously(UIGestureRecognizer& recognizer,
                                                        UIGestureRecognizer& other) override;

  protected:
    void viewDidLoad() override;
    void viewWillDisappear(bool animated) override;

  private:
    void handlePan();
    void showBars();
    void hideBars();
    void setBarsHidden(bool hidden);
    void checkContentHeight();
    std::shared_ptr<UIScrollView> topScrollView() const;

    std::weak_ptr<UIView> extensionView_;
    std::shared_ptr<UIPanGestureRecognizer> panGestureRecognizer_;
    std::weak_ptr<VKTWebViewComponent> topmostWebViewComponent_;
    ObservationToken webViewContentHeightObservation_;
    bool shouldHideBarsOnScroll_;
    std::vector<std::shared_ptr<TransitionHandler>> transitionHandlers_;
    std::shared_ptr<NSLayoutConstraint> offlineIndicatorConstraint_;
    ObservationToken resignActiveObservation_;
};

// Puts a screen onto a stack: alone on a stack that is empty or shows its placeholder, popped
// back to when it is already there, pushed otherwise.
void pushOrPop(UINavigationController& navigationController,
               const std::shared_ptr<UIViewController>& controller);
