#pragma once
// The one bottom drawer of the native layout: a sheet that slides up over the layout's screen and
// shows one content controller under its header, expanded (44 points below the safe-area top,
// the screen behind dimmed) or collapsed (its top 81 points showing). The user moves it with the
// header's toggle or by dragging; a second screen can be pushed over the content and popped with
// the header's back button. The floating action button is off while the drawer is shown. Main
// thread only.

#include <functional>
#include <memory>
#include <optional>

#include "Platform/Foundation/CompletionHandler.h"
#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/Foundation/UniqueFunction.h"
#include "Platform/UIKit/UIViewController.h"
#include "VeltraMobileClient/VeltraMobileClient/Navigation/DrawerHeader.h"

class DrawerViewController;

class DrawerViewControllerDelegate {
  public:
    enum class State { collapsed = 0, expanded = 1, dismissed = 2 };
    virtual ~DrawerViewControllerDelegate() = default;
    virtual void drawerStateWillChange(DrawerViewController& drawer, State from, State to) {
        (void)drawer, (void)from, (void)to;
    }
    virtual void drawerDidTapHeader(DrawerViewController& drawer) { (void)drawer; }
    virtual void drawerDidTapPrimaryAction(DrawerViewController& drawer) { (void)drawer; }
    virtual void drawerDidTapSecondaryAction(DrawerViewController& drawer,
                                             DrawerActionButton& button) {
        (void)drawer, (void)button;
    }
    // Whether the current content may go away: the delegate calls `decision` exactly once,
    // possibly later, with true to go on.
    virtual void drawerShouldDismiss(DrawerViewController& drawer,
                                     UniqueFunction<void(bool)> decision) = 0;
};

class DrawerChildControllerDelegate {
  public:
    using State = DrawerViewControllerDelegate::State;
    virtual ~DrawerChildControllerDelegate() = default;
    virtual void drawerWillPopChild(DrawerViewController& drawer) { (void)drawer; }
    virtual void drawerStateWillChange(DrawerViewController& drawer, State from, State to) {
        (void)drawer, (void)from, (void)to;
    }
    virtual void drawerDidTapHeader(DrawerViewController& drawer) { (void)drawer; }
};

// Pushes a second screen over the drawer's content and pops it again.
class DrawerChildPresenter {
  public:
    struct AnimationElements {
        std::shared_ptr<NSLayoutConstraint> childViewLeading;
        std::shared_ptr<NSLayoutConstraint> childTitleLabelLeading;
        std::shared_ptr<DrawerHeader::TitleLabel> childTitleLabel;
        std::shared_ptr<UIView> alphaView;
    };

    DrawerChildPresenter(std::weak_ptr<DrawerHeader> header,
                         std::weak_ptr<UIViewController> contentVC)
        : header_(std::move(header)), contentVC_(std::move(contentVC)) {}

    const std::shared_ptr<UIViewController>& childController() const { return childController_; }
    bool isChildPresented() const { return isChildPresented_; }
    const std::optional<AnimationElements>& animationElements() const { return elements_; }

    void present(const std::shared_ptr<UIViewController>& child, DrawerViewController& drawer);
    void pop(DrawerViewController& drawer);
    // At once, without animation.
    void removeChild();

  private:
    void setChildShown(bool shown, CGFloat offset);

    std::weak_ptr<DrawerHeader> header_;
    std::weak_ptr<UIViewController> contentVC_;
    std::shared_ptr<UIViewController> childController_;
    bool isChildPresented_ = false;
    std::optional<AnimationElements> elements_;
};

class DrawerViewController : public UIViewController, public DrawerHeaderDelegate {
  public:
    using State = DrawerViewControllerDelegate::State;
    struct Margins {
        CGFloat top = 44;
        CGFloat bottom = 81;
        CGFloat left = 16;
    };
    static constexpr double slideDuration = 0.5;
    static constexpr double childDuration = 0.35;

    static const std::shared_ptr<DrawerViewController>& shared();
    // Use shared(); public for make_shared and for tests that want a drawer of their own.
    DrawerViewController() = default;
    static std::shared_ptr<DrawerViewController> make();

    State state() const { return state_; }
    std::shared_ptr<DrawerViewControllerDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<DrawerViewControllerDelegate> delegate) {
        delegate_ = std::move(delegate);
    }
    void setChildControllerDelegate(std::weak_ptr<DrawerChildControllerDelegate> delegate) {
        childDelegate_ = std::move(delegate);
    }
    void setChildPopHandler(std::function<void()> handler) {
        childPopHandler_ = std::move(handler);
    }
    bool hasChildPopHandler() const { return static_cast<bool>(childPopHandler_); }
    void setTitleExtras(std::optional<DrawerHeader::TitleExtras> extras);
    void setSecondaryActionConfiguration(
        std::optional<DrawerHeader::SecondaryActionConfiguration> configuration);
    const std::shared_ptr<DrawerHeader>& header() const { return header_; }
    const std::shared_ptr<DrawerChildPresenter>& childPresenter() const { return childPresenter_; }
    // The header shows the title unless a nested child is presented.
    void setTitle(std::optional<std::string> title) override;

    const std::shared_ptr<NSLayoutConstraint>& top() const { return top_; }
    CGFloat minTopConstant() const { return minTopConstant_; }
    CGFloat maxTopConstant() const { return maxTopConstant_; }
    const std::shared_ptr<UIView>& bottomView() const { return bottomView_; }
    const std::shared_ptr<UIView>& dimmedView() const { return dimmedView_; }
    const std::shared_ptr<UIPanGestureRecognizer>& panGestureRecognizer() const { return pan_; }

    // Answers once: true when the drawer goes on to show the controller, false when it does not
    // (refused, no layout to lie over, or the drawer is closing).
    void requestPresentation(const std::shared_ptr<UIViewController>& controller, bool withActions,
                             UniqueFunction<void(bool)> completion = nullptr);
    // The same request from any thread: it starts on the main queue, and `completion` receives
    // the answer there, always exactly once.
    void requestPresentationAsync(std::shared_ptr<UIViewController> controller, bool withActions,
                                  CompletionHandler<void(bool)> completion);
    void toggle();
    void close();
    void closeUnlessShowingForm();
    void popChild();
    void pushChild(const std::shared_ptr<UIViewController>& child);

    // Colours the drawer's own views from the drawer section of the current theme.
    void applyTheme();
    // Which children count as a form screen; the form screen registers itself.
    static void setFormScreenTest(std::function<bool(const UIViewController&)> isForm);

    void drawerHeaderDidTapToggle(DrawerHeader& header) override;
    void drawerHeaderDidTapClose(DrawerHeader& header) override;
    void drawerHeaderDidTapBack(DrawerHeader& header) override;
    void drawerHeaderDidTapPrimaryAction(DrawerHeader& header) override;
    void drawerHeaderDidTapSecondaryAction(DrawerHeader& header,
                                           DrawerActionButton& button) override;
    void drawerHeaderDidTap(DrawerHeader& header) override;

  protected:
    // Passed on to every child and to the nested child: a screen in the drawer hears of the
    // application's return to the foreground as if it appeared again.
    void viewWillAppear(bool animated) override;

  private:
    void setUp();
    void setState(State state);
    void present(const std::shared_ptr<UIViewController>& controller, bool withActions,
                 const std::shared_ptr<UIViewController>& base);
    void install(const std::shared_ptr<UIViewController>& controller,
                 const std::shared_ptr<UIView>& base);
    void removePresentation();
    void animateTop(CGFloat target, double duration, std::function<void()> animations = nullptr,
                    std::function<void(bool)> completion = nullptr);
    CGFloat dimmingAlpha(CGFloat constant) const;
    void handlePan();
    std::shared_ptr<DrawerViewController> self() {
        return std::static_pointer_cast<DrawerViewController>(shared_from_this());
    }

    State state_ = State::dismissed;
    std::weak_ptr<DrawerViewControllerDelegate> delegate_;
    std::weak_ptr<DrawerChildControllerDelegate> childDelegate_;
    std::function<void()> childPopHandler_;
    std::optional<DrawerHeader::TitleExtras> titleExtras_;
    std::optional<DrawerHeader::SecondaryActionConfiguration> secondaryAction_;
    std::shared_ptr<DrawerHeader> header_;
    std::shared_ptr<DrawerChildPresenter> childPresenter_;
    std::shared_ptr<NSLayoutConstraint> top_;
    Margins margins_;
    CGFloat minTopConstant_ = 0;
    CGFloat maxTopConstant_ = 0;
    std::shared_ptr<UIView> bottomView_;
    std::shared_ptr<UIView> dimmedView_;
    std::shared_ptr<UIPanGestureRecognizer> pan_;
    ObservationToken foregroundObservation_;
};

// The layout the drawer lies over: the first native layout among the children of the key
// window's root view controller (or of its children); null when there is none.
std::shared_ptr<UIViewController> drawerBaseViewController();
