#pragma once
// The case screen's companions: the push from a list or search screen to the case (a band in
// the skin's header colour covers the taller header, which grows out of it while its content
// fades in) and the pop back; and the keyboard tracker, which asks a web tab's page where its
// focused element is and scrolls the case screen's scroll view so that the element stays above
// the keyboard. Main thread only.

#include <memory>
#include <optional>
#include <vector>

#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/Foundation/Observation.h"
#include "Platform/UIKit/UIScrollView.h"
#include "VeltraMobileClient/VeltraMobileClient/Navigation/NavigationController.h"

class WKWebView;

class CaseViewTransitionHandler final : public TransitionHandler {
  public:
    static std::shared_ptr<CaseViewTransitionHandler> make() {
        return std::make_shared<CaseViewTransitionHandler>();
    }
    double duration = UINavigationControllerHideShowBarDuration;

    double transitionDuration() const override { return duration; }
    // Without one of the controllers, their views or the navigation bar, or without a case
    // screen on either side, the transition ends at once, unanimated.
    void animateTransition(
        const std::shared_ptr<UIViewControllerContextTransitioning>& context) override;
};

class CaseKeyboardTracker final : public std::enable_shared_from_this<CaseKeyboardTracker> {
  public:
    static constexpr const char* focusedRectScript =
        "rect = document.activeElement.getBoundingClientRect(); rect.y + \";\" + rect.height;";

    CaseKeyboardTracker(const std::shared_ptr<UIView>& caseView,
                        const std::shared_ptr<UIScrollView>& scrollView)
        : caseView_(caseView), scrollView_(scrollView) {}

    // Resets the state; with a web view, follows the keyboard for its focused element.
    void attach(const std::shared_ptr<WKWebView>& webView);
    std::shared_ptr<WKWebView> webView() const { return webView_.lock(); }
    bool isKeyboardPresented() const { return isKeyboardPresented_; }
    CGFloat initialBottomInset() const { return initialBottomInset_; }
    const std::optional<CGFloat>& lastDeltaOffset() const { return lastDeltaOffset_; }
    bool isObserving() const { return !observations_.empty(); }

    void keyboardWillShow(const Notification& notification);
    void keyboardDidShow();
    void keyboardWillHide();
    // The page's answer "y;height": how far to scroll, given where the keyboard starts.
    void applyFocusedRect(const std::optional<std::string>& answer, CGFloat webTop, CGFloat overlap,
                          CGFloat keyboardTop);
    // The answer's bottom in window points, the height held to 70...150; none when unreadable.
    static std::optional<CGFloat> fieldBottom(const std::optional<std::string>& answer,
                                              CGFloat webTop);

  private:
    std::weak_ptr<UIView> caseView_;
    std::weak_ptr<UIScrollView> scrollView_;
    std::weak_ptr<WKWebView> webView_;
    bool isKeyboardPresented_ = false;
    CGFloat initialBottomInset_ = 0;
    std::optional<CGFloat> lastDeltaOffset_;
    std::vector<ObservationToken> observations_;
};
