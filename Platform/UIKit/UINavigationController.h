#pragma once
// Navigation: the item a controller shows in the bar (title and buttons), the navigation bar with
// its styling and the places of its buttons, which take taps (the back button pops the stack), and
// the navigation controller's stack of controllers. Pushes and pops change the
// stack at once; the appearance callbacks of the controllers that come and go follow when the
// stack is on screen. Main thread only.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Platform/UIKit/NSAttributedString.h"
#include "Platform/UIKit/UIBarButtonItem.h"
#include "Platform/UIKit/UIFont.h"
#include "Platform/UIKit/UIImage.h"
#include "Platform/UIKit/UIViewController.h"

class UISearchController;

class UINavigationItem {
  public:
    enum class LargeTitleDisplayMode { automatic = 0, always = 1, never = 2 };
    enum class BackButtonDisplayMode { defaultMode = 0, generic = 1, minimal = 2 };

    const std::optional<std::string>& title() const { return title_; }
    void setTitle(std::optional<std::string> title) { title_ = std::move(title); }
    // A view shown in place of the title, if any.
    const std::shared_ptr<UIView>& titleView() const { return titleView_; }
    void setTitleView(std::shared_ptr<UIView> view) { titleView_ = std::move(view); }
    const std::vector<std::shared_ptr<UIBarButtonItem>>& leftBarButtonItems() const {
        return left_;
    }
    void setLeftBarButtonItems(std::vector<std::shared_ptr<UIBarButtonItem>> items) {
        left_ = std::move(items);
        barNeedsLayout();
    }
    const std::vector<std::shared_ptr<UIBarButtonItem>>& rightBarButtonItems() const {
        return right_;
    }
    void setRightBarButtonItems(std::vector<std::shared_ptr<UIBarButtonItem>> items) {
        right_ = std::move(items);
        barNeedsLayout();
    }
    // Whether the bar shows no back button while this item is on top.
    bool hidesBackButton() const { return hidesBackButton_; }
    void setHidesBackButton(bool hides) {
        hidesBackButton_ = hides;
        barNeedsLayout();
    }
    bool leftItemsSupplementBackButton() const { return supplementsBack_; }
    void setLeftItemsSupplementBackButton(bool supplements) {
        supplementsBack_ = supplements;
        barNeedsLayout();
    }
    LargeTitleDisplayMode largeTitleDisplayMode() const { return largeTitleMode_; }
    void setLargeTitleDisplayMode(LargeTitleDisplayMode mode) { largeTitleMode_ = mode; }
    BackButtonDisplayMode backButtonDisplayMode() const { return backButtonMode_; }
    void setBackButtonDisplayMode(BackButtonDisplayMode mode) { backButtonMode_ = mode; }
    // The search bar shown in the navigation bar, if any.
    const std::shared_ptr<UISearchController>& searchController() const {
        return searchController_;
    }
    void setSearchController(std::shared_ptr<UISearchController> controller) {
        searchController_ = std::move(controller);
    }
    bool hidesSearchBarWhenScrolling() const { return hidesSearchBarWhenScrolling_; }
    void setHidesSearchBarWhenScrolling(bool hides) { hidesSearchBarWhenScrolling_ = hides; }

  private:
    friend class UINavigationBar;
    // The bar places its buttons' custom views when it lays out.
    void barNeedsLayout() {
        if (auto bar = bar_.lock())
            bar->setNeedsLayout();
    }

    std::weak_ptr<UIView> bar_;
    std::optional<std::string> title_;
    std::shared_ptr<UIView> titleView_;
    std::vector<std::shared_ptr<UIBarButtonItem>> left_;
    std::vector<std::shared_ptr<UIBarButtonItem>> right_;
    bool hidesBackButton_ = false;
    bool supplementsBack_ = false;
    LargeTitleDisplayMode largeTitleMode_ = LargeTitleDisplayMode::automatic;
    BackButtonDisplayMode backButtonMode_ = BackButtonDisplayMode::defaultMode;
    std::shared_ptr<UISearchController> searchController_;
    bool hidesSearchBarWhenScrolling_ = true;
};

enum class UIBarStyle { defaultStyle = 0, black = 1 };
// Where a bar sits; one attached to the top of the screen reaches up under the status bar.
enum class UIBarPosition { any = 0, bottom = 1, top = 2, topAttached = 3 };

// How a bar's background and titles look; compared by value.
struct UIBarAppearance {
    enum class Background { defaultBackground, opaque, transparent };
    Background background = Background::defaultBackground;
    std::optional<UIColor> backgroundColor;
    std::optional<UIColor> shadowColor;
    bool hasBackgroundEffect = true;
};

struct UINavigationBarAppearance : UIBarAppearance {
    TextAttributes titleTextAttributes;
    TextAttributes largeTitleTextAttributes;

    void configureWithOpaqueBackground() {
        background = Background::opaque;
        backgroundColor = UIColor::whiteColor();
        shadowColor = UIColor::white(0, 0.3);
    }
};

// What navigation and tab bars share: their style, tint and translucency.
class UIBar : public UIView {
  public:
    using UIView::UIView;

    // Its background and items are views of their own on the platform, above a subview put
    // behind them.
    bool coversSubviewsBehind() const override { return true; }

    UIBarStyle barStyle() const { return barStyle_; }
    void setBarStyle(UIBarStyle style) {
        noteAppearancePropertySet("barStyle");
        barStyle_ = style;
    }
    const std::optional<UIColor>& barTintColor() const { return barTintColor_; }
    void setBarTintColor(std::optional<UIColor> color) {
        noteAppearancePropertySet("barTintColor");
        barTintColor_ = std::move(color);
    }
    bool isTranslucent() const { return translucent_; }
    void setTranslucent(bool translucent) {
        noteAppearancePropertySet("translucent");
        translucent_ = translucent;
    }

  private:
    UIBarStyle barStyle_ = UIBarStyle::defaultStyle;
    std::optional<UIColor> barTintColor_;
    bool translucent_ = true;
};

// One button the navigation bar shows and its place in the bar's coordinates: the back button
// (no item), or one of the top item's leading or trailing items.
struct UINavigationBarButton {
    std::shared_ptr<UIBarButtonItem> item;
    // The back button's: the title of the screen it returns to, or "Back".
    std::string backTitle;
    CGRect frame;

    bool isBack() const { return !item; }
    bool isEnabled() const { return !item || item->isEnabled(); }
};

class UINavigationBar : public UIBar {
  public:
    static constexpr CGFloat buttonMargin = 8;
    static constexpr CGFloat buttonSpacing = 8;
    static constexpr CGFloat backButtonWidth = 80;

    using UIBar::UIBar;
    std::string kind() const override { return "UINavigationBar"; }
    void drawContent(_cairo* context, CGRect bounds) override;
    CGRect drawnRect() override;
    const TextAttributes& titleTextAttributes() const { return titleAttributes_; }
    void setTitleTextAttributes(TextAttributes attributes) {
        titleAttributes_ = std::move(attributes);
    }
    const TextAttributes& largeTitleTextAttributes() const { return largeTitleAttributes_; }
    void setLargeTitleTextAttributes(TextAttributes attributes) {
        largeTitleAttributes_ = std::move(attributes);
    }
    const std::shared_ptr<UIImage>& shadowImage() const { return shadowImage_; }
    void setShadowImage(std::shared_ptr<UIImage> image) { shadowImage_ = std::move(image); }
    const std::optional<UINavigationBarAppearance>& standardAppearance() const { return standard_; }
    void setStandardAppearance(std::optional<UINavigationBarAppearance> appearance) {
        standard_ = std::move(appearance);
    }
    const std::optional<UINavigationBarAppearance>& scrollEdgeAppearance() const {
        return scrollEdge_;
    }
    void setScrollEdgeAppearance(std::optional<UINavigationBarAppearance> appearance) {
        scrollEdge_ = std::move(appearance);
    }
    const std::optional<UINavigationBarAppearance>& compactAppearance() const { return compact_; }
    void setCompactAppearance(std::optional<UINavigationBarAppearance> appearance) {
        compact_ = std::move(appearance);
    }

    // Top-attached while a navigation controller holds the bar right under the status bar: its
    // background then reaches up to the top of the screen, as the platform's does.
    UIBarPosition barPosition() const { return position_; }
    void setBarPosition(UIBarPosition position);

    // Whether the top item's title and buttons show; a search presented over the bar hides them.
    bool showsItems() const { return showsItems_; }
    void setShowsItems(bool shows) {
        if (shows == showsItems_)
            return;
        showsItems_ = shows;
        setNeedsLayout();
        setNeedsDisplay();
    }

    // The items of the navigation stack, bottom first; a navigation controller keeps them.
    const std::vector<std::shared_ptr<UINavigationItem>>& items() const { return items_; }
    void setItems(std::vector<std::shared_ptr<UINavigationItem>> items);
    std::shared_ptr<UINavigationItem> topItem() const {
        return items_.empty() ? nullptr : items_.back();
    }
    // The item below the top one, whose screen the back button returns to.
    std::shared_ptr<UINavigationItem> backItem() const {
        return items_.size() < 2 ? nullptr : items_[items_.size() - 2];
    }
    // A back button shows when there is a back item, unless the top item hides it or its left
    // items replace it.
    bool showsBackButton() const;

    // The font of the buttons' titles.
    static std::shared_ptr<UIFont> buttonFont();
    // Where the back button and the top item's buttons go, leading ones first: from the leading
    // edge the back button, then the leading items; from the trailing edge the trailing items.
    // Mirrored in a right-to-left layout. Drawing and touches both read these places.
    std::vector<UINavigationBarButton> buttons() const;
    // The back button pops the navigation controller whose bar this is; an item sends its action.
    // False when the button is disabled or nothing took the tap.
    bool tapButton(const UINavigationBarButton& button);

    void layoutSubviews() override;
    void touchesBegan(const UITouches& touches, const UIEvent& event) override;
    void touchesMoved(const UITouches& touches, const UIEvent& event) override;
    void touchesEnded(const UITouches& touches, const UIEvent& event) override;
    void touchesCancelled(const UITouches& touches, const UIEvent& event) override;

  private:
    std::optional<UINavigationBarButton> buttonAt(CGPoint point) const;

    std::optional<UINavigationBarButton> pressed_;
    std::vector<std::weak_ptr<UIView>> placedCustomViews_;
    TextAttributes titleAttributes_;
    TextAttributes largeTitleAttributes_;
    std::shared_ptr<UIImage> shadowImage_;
    std::optional<UINavigationBarAppearance> standard_;
    std::optional<UINavigationBarAppearance> scrollEdge_;
    std::optional<UINavigationBarAppearance> compact_;
    std::vector<std::shared_ptr<UINavigationItem>> items_;
    UIBarPosition position_ = UIBarPosition::top;
    bool showsItems_ = true;
};

// What an animator of a push or pop works with: both controllers, the container the views
// move in, where they start and end; the animator calls completeTransition once, when done.
class UIViewControllerContextTransitioning {
  public:
    UIViewControllerContextTransitioning(std::shared_ptr<UIView> container,
                                         std::shared_ptr<UIViewController> from,
                                         std::shared_ptr<UIViewController> to, CGRect fromFrame,
                                         CGRect toFrame, std::function<void(bool)> completion);
    const std::shared_ptr<UIView>& containerView() const { return container_; }
    const std::shared_ptr<UIViewController>& fromViewController() const { return from_; }
    const std::shared_ptr<UIViewController>& toViewController() const { return to_; }
    std::shared_ptr<UIView> toView() const;
    // The start of a controller's view: the from controller's frame; none for the other.
    CGRect initialFrame(const UIViewController& controller) const;
    // The end of a controller's view: the to controller fills the container; none for the other.
    CGRect finalFrame(const UIViewController& controller) const;
    // Later calls do nothing.
    void completeTransition(bool didComplete);
    bool isCompleted() const { return completed_.has_value(); }
    const std::optional<bool>& completedFlag() const { return completed_; }

  private:
    std::shared_ptr<UIView> container_;
    std::shared_ptr<UIViewController> from_;
    std::shared_ptr<UIViewController> to_;
    CGRect fromFrame_;
    CGRect toFrame_;
    std::function<void(bool)> completion_;
    std::optional<bool> completed_;
};

// An object that animates a transition between two controllers.
class UIViewControllerAnimatedTransitioning {
  public:
    virtual ~UIViewControllerAnimatedTransitioning() = default;
    virtual double transitionDuration() const { return 0.35; }
    // Without an animation of its own, the transition ends at once.
    virtual void animateTransition(
        const std::shared_ptr<UIViewControllerContextTransitioning>& context) {
        context->completeTransition(true);
    }
};

// How long the platform takes to show or hide a bar.
inline constexpr double UINavigationControllerHideShowBarDuration = 0.2;

enum class UINavigationControllerOperation { none = 0, push = 1, pop = 2 };

class UINavigationControllerDelegate {
  public:
    virtual ~UINavigationControllerDelegate() = default;
    virtual void navigationControllerWillShow(UINavigationController& navigationController,
                                              const std::shared_ptr<UIViewController>& controller,
                                              bool animated) {
        (void)navigationController, (void)controller, (void)animated;
    }
    virtual void navigationControllerDidShow(UINavigationController& navigationController,
                                             const std::shared_ptr<UIViewController>& controller,
                                             bool animated) {
        (void)navigationController, (void)controller, (void)animated;
    }
    // The animator of a push or pop; null for the default transition.
    virtual std::shared_ptr<UIViewControllerAnimatedTransitioning> animationController(
        UINavigationController& navigationController, UINavigationControllerOperation operation,
        const std::shared_ptr<UIViewController>& from,
        const std::shared_ptr<UIViewController>& to) {
        (void)navigationController, (void)operation, (void)from, (void)to;
        return nullptr;
    }
};

class UINavigationController : public UIViewController {
  public:
    static constexpr CGFloat barHeight = 44;

    UINavigationController() = default;
    static std::shared_ptr<UINavigationController> make(
        std::shared_ptr<UIViewController> root = nullptr) {
        auto controller = std::make_shared<UINavigationController>();
        if (root)
            controller->pushViewController(std::move(root), false);
        return controller;
    }

    const std::vector<std::shared_ptr<UIViewController>>& viewControllers() const { return stack_; }
    std::shared_ptr<UIViewController> topViewController() const {
        return stack_.empty() ? nullptr : stack_.back();
    }
    // Refused (nothing happens) for a controller that already has a parent.
    virtual void pushViewController(std::shared_ptr<UIViewController> controller, bool animated);
    // Null when only the root is left.
    virtual std::shared_ptr<UIViewController> popViewController(bool animated);
    // Pops every controller above `controller`; returns them, none when it is not in the stack.
    std::vector<std::shared_ptr<UIViewController>> popToViewController(
        const std::shared_ptr<UIViewController>& controller, bool animated);
    void setViewControllers(std::vector<std::shared_ptr<UIViewController>> controllers,
                            bool animated);

    std::shared_ptr<UINavigationControllerDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<UINavigationControllerDelegate> delegate) {
        delegate_ = std::move(delegate);
    }
    // The animator the delegate chose for the last transition (null: the default one).
    const std::shared_ptr<UIViewControllerAnimatedTransitioning>& lastTransitionAnimator() const {
        return lastAnimator_;
    }
    // The context the chosen animator was given for the last animated transition.
    const std::shared_ptr<UIViewControllerContextTransitioning>& lastTransitionContext() const {
        return lastContext_;
    }

    const std::shared_ptr<UINavigationBar>& navigationBar();
    bool isNavigationBarHidden() const { return barHidden_; }
    void setNavigationBarHidden(bool hidden, bool animated);

  protected:
    void loadView() override;
    std::vector<std::shared_ptr<UIViewController>> appearanceChildren() const override;
    // The bar below the top safe area, the top controller's view over the whole bounds with the
    // bar covering its top. The top item's search bar shows under the title, in the bar.
    void layoutContainerViews() override;

  private:
    // Replaces the stack, telling the delegate about the new top controller.
    void replaceStack(std::vector<std::shared_ptr<UIViewController>> controllers, bool animated,
                      UINavigationControllerOperation operation);

    std::vector<std::shared_ptr<UIViewController>> stack_;
    std::weak_ptr<UINavigationControllerDelegate> delegate_;
    std::shared_ptr<UIViewControllerAnimatedTransitioning> lastAnimator_;
    std::shared_ptr<UIViewControllerContextTransitioning> lastContext_;
    std::shared_ptr<UINavigationBar> bar_;
    std::weak_ptr<UIView> shownSearchBar_;
    bool barHidden_ = false;
};
