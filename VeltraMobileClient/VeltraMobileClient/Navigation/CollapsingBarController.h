#pragma once
// Lets the tab bar (and a screen's extension view) slide out while the user scrolls a native
// screen's content up and back while scrolling down: an invisible child controller of the screen
// whose pan recognizer on the scroll view turns offset changes into bar movements, holds the
// content still while the bars move, finishes a half-way movement when the finger lifts, and sizes
// the screen to end at the tab bar. Main thread only.

#include <functional>
#include <memory>
#include <optional>
#include <string_view>

#include "Platform/Foundation/Observation.h"
#include "Platform/UIKit/UIGestureRecognizer.h"
#include "Platform/UIKit/UINavigationController.h"
#include "Platform/UIKit/UIScrollView.h"
#include "Platform/UIKit/UITabBar.h"

// Moves one view between its shown (expanded) and hidden (contracted) positions.
class CollapsingViewContainer {
  public:
    using CenterFunction = std::function<CGPoint(const UIView&)>;

    CollapsingViewContainer(std::shared_ptr<UIView> view, bool contractsUpwards)
        : view_(std::move(view)), contractsUpwards_(contractsUpwards) {}
    virtual ~CollapsingViewContainer() = default;

    const std::shared_ptr<UIView>& view() const { return view_; }
    bool contractsUpwards() const { return contractsUpwards_; }
    void setExpandedCenter(CenterFunction center) { expandedCenter_ = std::move(center); }
    CGPoint expandedPoint() const { return expandedCenter_ ? expandedCenter_(*view_) : CGPoint{}; }
    CGPoint contractedCenter() const;
    bool isExpanded() const { return isAt(expandedPoint().y); }
    bool isContracted() const { return isAt(contractedCenter().y); }

    // Over 0.25 s, laying out the view's superview.
    void animate(bool contracted);
    virtual void reset() = 0;
    // Positive distances towards the expanded position; the position stays between the two.
    virtual void move(CGFloat distance) = 0;

  protected:
    virtual void place(bool contracted) = 0;
    virtual CGFloat centerY() const;

  private:
    bool isAt(CGFloat y) const;

    std::shared_ptr<UIView> view_;
    bool contractsUpwards_;
    CenterFunction expandedCenter_;
};

// Moves a view laid out by frames by its centre.
class FrameCollapsingViewContainer : public CollapsingViewContainer {
  public:
    using CollapsingViewContainer::CollapsingViewContainer;
    void reset() override { place(false); }
    void move(CGFloat distance) override;

  protected:
    void place(bool contracted) override;
};

// Moves a view by the constant of one of its constraints (0 shown, ± its height hidden).
class AutoLayoutCollapsingViewContainer : public CollapsingViewContainer {
  public:
    AutoLayoutCollapsingViewContainer(std::shared_ptr<UIView> view,
                                      std::shared_ptr<NSLayoutConstraint> constraint,
                                      bool contractsUpwards)
        : CollapsingViewContainer(std::move(view), contractsUpwards),
          constraint_(std::move(constraint)) {}
    const std::shared_ptr<NSLayoutConstraint>& constraint() const { return constraint_; }
    void reset() override;
    void move(CGFloat distance) override;

  protected:
    void place(bool contracted) override;

  private:
    std::shared_ptr<NSLayoutConstraint> constraint_;
};

class CollapsingBarController : public UIViewController, public UIGestureRecognizerDelegate {
  public:
    enum class BarState { closed, contracting, expanding, open };
    static std::string_view rawValue(BarState state);
    static std::optional<BarState> barStateFromRawValue(std::string_view raw);

    // Stops unless the screen is in a navigation controller inside a tab bar controller.
    static std::shared_ptr<CollapsingBarController> make(
        const std::shared_ptr<UIViewController>& viewController,
        const std::shared_ptr<UIScrollView>& scrollView);
    CollapsingBarController(std::weak_ptr<UIViewController> viewController,
                            std::weak_ptr<UIScrollView> scrollView,
                            std::shared_ptr<UINavigationBar> navigationBar,
                            std::shared_ptr<UITabBar> tabBar);
    ~CollapsingBarController() override;

    void setExtensionView(const std::shared_ptr<UIView>& view, bool contractsUpwards);
    BarState currentState() const { return state_; }
    const std::shared_ptr<UIPanGestureRecognizer>& panGesture() const { return pan_; }
    CollapsingViewContainer& tabBarContainer() { return *tabBarContainer_; }
    const std::unique_ptr<CollapsingViewContainer>& extensionContainer() const {
        return extensionContainer_;
    }
    bool hideBottomBarOnScroll() const { return hideBottomBarOnScroll_; }
    // Whether the content is long enough for the bars to collapse.
    bool canCollapse() const;

    // The bars follow the content up and down; a sideways swipe (the case's pages) is the
    // content's own.
    bool gestureRecognizerShouldBegin(UIGestureRecognizer& recognizer) override;
    bool gestureRecognizerShouldRecognizeSimultaneously(UIGestureRecognizer& recognizer,
                                                        UIGestureRecognizer& other) override;

  protected:
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;

  private:
    void setUp();
    void setState(BarState state);
    void handlePan();
    void scrollUpdate();
    void panEnded();
    void reset();
    void adjustHeight();
    void settleState();

    std::weak_ptr<UIViewController> viewController_;
    std::weak_ptr<UIScrollView> scrollView_;
    std::shared_ptr<UINavigationBar> navigationBar_;
    std::unique_ptr<CollapsingViewContainer> tabBarContainer_;
    std::unique_ptr<CollapsingViewContainer> extensionContainer_;
    std::optional<CGFloat> previousYOffset_;
    BarState state_ = BarState::open;
    std::shared_ptr<UIPanGestureRecognizer> pan_;
    bool hideBottomBarOnScroll_;
    ObservationToken activeObservation_;
};
