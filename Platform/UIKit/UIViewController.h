#pragma once
// A view controller: its view, child controllers, navigation item, appearance callbacks and modal
// presentation. A presented controller joins the hierarchy at once; a dismissed one is marked as
// being dismissed and leaves on a later turn of the main queue. Completions of both run on a later
// turn, as the platform's transitions end. Controllers live on the main thread.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Platform/Foundation/Observation.h"
#include "Platform/Foundation/UniqueFunction.h"
#include "Platform/UIKit/ObserverList.h"
#include "Platform/UIKit/UIView.h"

class UINavigationController;
class UINavigationItem;
class UITabBarController;
class UITabBarItem;

enum class UIUserInterfaceSizeClass { unspecified = 0, compact = 1, regular = 2 };

struct UITraitCollection {
    UIUserInterfaceSizeClass horizontalSizeClass = UIUserInterfaceSizeClass::compact;
    bool operator==(const UITraitCollection&) const = default;
};

enum class UIModalPresentationStyle {
    automatic = -2,
    none = -1,
    fullScreen = 0,
    pageSheet = 1,
    overFullScreen = 5,
};

class UIPresentationController;

// Told when the user takes a sheet down with a swipe.
class UIAdaptivePresentationControllerDelegate {
  public:
    virtual ~UIAdaptivePresentationControllerDelegate() = default;
    virtual bool presentationControllerShouldDismiss(UIPresentationController& controller) {
        (void)controller;
        return true;
    }
    // After the swipe took the sheet down.
    virtual void presentationControllerDidDismiss(UIPresentationController& controller) {
        (void)controller;
    }
};
enum class UIStatusBarStyle { defaultStyle = 0, lightContent = 1, darkContent = 3 };

class UIViewController : public UIResponder {
  public:
    UIViewController() = default;
    static std::shared_ptr<UIViewController> make() { return std::make_shared<UIViewController>(); }

    const std::optional<std::string>& title() const { return title_; }
    virtual void setTitle(std::optional<std::string> title) { title_ = std::move(title); }

    // Loads the view on first use.
    std::shared_ptr<UIView> view();
    bool isViewLoaded() const { return view_ != nullptr; }
    void loadViewIfNeeded() { (void)view(); }
    void setView(std::shared_ptr<UIView> view);

    // Made on first use.
    virtual std::shared_ptr<UINavigationItem> navigationItem();
    // The nearest navigation or tab bar controller among this controller and its ancestors.
    std::shared_ptr<UINavigationController> navigationController() const;
    std::shared_ptr<UITabBarController> tabBarController() const;

    // The item that stands for this controller in a tab bar; none until set.
    const std::shared_ptr<UITabBarItem>& tabBarItem() const { return tabBarItem_; }
    void setTabBarItem(std::shared_ptr<UITabBarItem> item) { tabBarItem_ = std::move(item); }

    // The override a test or a container set, else the parent's traits (compact at the root).
    UITraitCollection traitCollection() const;
    void setOverrideTraitCollection(std::optional<UITraitCollection> traits) {
        overrideTraits_ = traits;
    }

    // Appearance: the will-callback at the begin, the did-callback at the end of a transition;
    // a transition to the state the controller is already in does nothing. Children that are not
    // navigation stacks follow their parent.
    void beginAppearanceTransition(bool isAppearing, bool animated);
    void endAppearanceTransition();
    // True between viewDidAppear and viewWillDisappear.
    bool isAppeared() const { return appearance_ == Appearance::appeared; }
    // The will-appear callback alone, as a container that passes it on sends it; the appearance
    // state stays as it is.
    void sendViewWillAppear(bool animated) { viewWillAppear(animated); }

    // One layout pass, as the platform runs it when the view's bounds change.
    void layoutViewIfNeeded() {
        view()->setNeedsLayout();
        view()->layoutIfNeeded();
    }
    // Called when the root view joins or leaves a window: a child controller of a parent that is
    // on screen appears and disappears with its view, as the platform forwards appearance. Roots
    // and presented controllers are shown by their window and presenter instead.
    void rootViewDidMoveToWindow(bool inWindow);
    // Called by the layout pass when the root view lays out: the will-layout callback, the
    // container's own placing of its children and bars, the view's layoutSubviews, the
    // did-layout callback.
    void layOutRootView();

    // Insets the controller adds to its root view's safe area.
    UIEdgeInsets additionalSafeAreaInsets() const { return additionalSafeAreaInsets_; }
    void setAdditionalSafeAreaInsets(UIEdgeInsets insets);
    // How far the bars of the container that shows this controller cover its root view's edges;
    // set by navigation and tab bar controllers as they lay out.
    UIEdgeInsets containerCoveredInsets() const { return containerCoveredInsets_; }
    void setContainerCoveredInsets(UIEdgeInsets insets);

    // Whether what this controller presents covers only its own view.
    bool definesPresentationContext() const { return definesPresentationContext_; }
    void setDefinesPresentationContext(bool defines) { definesPresentationContext_ = defines; }
    UIModalPresentationStyle modalPresentationStyle() const { return modalPresentationStyle_; }
    void setModalPresentationStyle(UIModalPresentationStyle style) {
        modalPresentationStyle_ = style;
    }
    // What manages this controller's presentation; made on first use.
    const std::shared_ptr<UIPresentationController>& presentationController();
    // Whether a sheet refuses the swipe that would take it down.
    bool isModalInPresentation() const { return modalInPresentation_; }
    void setModalInPresentation(bool modal) { modalInPresentation_ = modal; }
    virtual UIStatusBarStyle preferredStatusBarStyle() { return UIStatusBarStyle::defaultStyle; }
    // Counted, so that tests see that a controller asked.
    void setNeedsStatusBarAppearanceUpdate() { ++statusBarUpdates_; }
    int statusBarAppearanceUpdateCount() const { return statusBarUpdates_; }

    // Containment.
    std::shared_ptr<UIViewController> parentViewController() const { return parent_.lock(); }
    const std::vector<std::shared_ptr<UIViewController>>& children() const { return children_; }
    void addChild(std::shared_ptr<UIViewController> child);
    void removeFromParent();
    virtual void willMove(const std::shared_ptr<UIViewController>& parent) { (void)parent; }
    virtual void didMove(const std::shared_ptr<UIViewController>& parent) { (void)parent; }

    // Modal presentation.
    std::shared_ptr<UIViewController> presentedViewController() const { return presented_; }
    std::shared_ptr<UIViewController> presentingViewController() const {
        return presenting_.lock();
    }
    bool isBeingPresented() const { return beingPresented_; }
    bool isBeingDismissed() const { return beingDismissed_; }
    // Refused, as on the platform, when this controller already presents one or the controller is
    // already presented; the completion then never runs. The presented view covers the window
    // (full screen), or all of it but a strip under the status bar (a page sheet, also what
    // `automatic` is on a phone); alerts lay out their own backdrop over the whole window.
    void present(std::shared_ptr<UIViewController> controller, bool animated,
                 UniqueFunction<void()> completion = nullptr);
    // Takes down the controller this one presents, else this one when it is presented, together
    // with every controller presented above it. The completion runs on a later main-queue turn,
    // also when there was nothing to dismiss.
    void dismiss(bool animated, UniqueFunction<void()> completion = nullptr);

    // Observers run on the main thread after the property changed.
    enum class ObservedKey {
        parentViewController,
        presentingViewController,
        presentedViewController
    };
    ObservationToken observe(ObservedKey key, std::function<void()> observer);

    // The parent, else the presenting controller, else the view's superview.
    std::shared_ptr<UIResponder> nextResponder() const override;

  protected:
    // Makes the view; the default is an empty view.
    virtual void loadView();
    virtual void viewDidLoad() {}
    virtual void viewWillAppear(bool animated) { (void)animated; }
    virtual void viewDidAppear(bool animated) { (void)animated; }
    virtual void viewWillDisappear(bool animated) { (void)animated; }
    virtual void viewDidDisappear(bool animated) { (void)animated; }
    virtual void viewWillLayoutSubviews() {}
    virtual void viewDidLayoutSubviews() {}
    // Containers place their children's views and their bars here, before layoutSubviews.
    virtual void layoutContainerViews() {}
    // Where the view goes when this controller is presented in `window`.
    virtual CGRect presentedFrame(const UIView& window) const;
    // Children whose appearance follows this controller's; navigation stacks name their top one.
    virtual std::vector<std::shared_ptr<UIViewController>> appearanceChildren() const {
        return children_;
    }

  private:
    std::shared_ptr<UIViewController> self() {
        return std::static_pointer_cast<UIViewController>(shared_from_this());
    }
    void takeDown(std::shared_ptr<UIViewController> target, UniqueFunction<void()> completion);

    enum class Appearance { disappeared, appearing, appeared, disappearing };

    std::optional<std::string> title_;
    std::shared_ptr<UIView> view_;
    std::shared_ptr<UINavigationItem> navigationItem_;
    std::shared_ptr<UITabBarItem> tabBarItem_;
    std::optional<UITraitCollection> overrideTraits_;
    UIEdgeInsets additionalSafeAreaInsets_;
    UIEdgeInsets containerCoveredInsets_;
    Appearance appearance_ = Appearance::disappeared;
    UIModalPresentationStyle modalPresentationStyle_ = UIModalPresentationStyle::automatic;
    int statusBarUpdates_ = 0;
    bool definesPresentationContext_ = false;
    std::weak_ptr<UIViewController> parent_;
    std::vector<std::shared_ptr<UIViewController>> children_;
    std::shared_ptr<UIViewController> presented_;
    std::weak_ptr<UIViewController> presenting_;
    std::shared_ptr<UIPresentationController> presentationController_;
    bool modalInPresentation_ = false;
    bool beingPresented_ = false;
    bool beingDismissed_ = false;
    ObserverList<ObservedKey> observers_;
};

// The presentation of one controller. A sheet (any style but the full-screen ones) can be taken
// down by the user's swipe, which its delegate hears of; the delegate is held weakly.
class UIPresentationController {
  public:
    explicit UIPresentationController(std::weak_ptr<UIViewController> presented)
        : presented_(std::move(presented)) {}

    std::shared_ptr<UIViewController> presentedViewController() const { return presented_.lock(); }
    std::shared_ptr<UIAdaptivePresentationControllerDelegate> delegate() const {
        return delegate_.lock();
    }
    void setDelegate(std::weak_ptr<UIAdaptivePresentationControllerDelegate> delegate) {
        delegate_ = std::move(delegate);
    }

    // The user swipes the sheet down: unless the controller is not presented, covers the full
    // screen, is modal in presentation or its delegate refuses, it is dismissed and the delegate
    // told once the dismissal ended. False when the swipe took nothing down.
    bool dismissBySwipe();
    // Whether a swipe would take the sheet down, asking the delegate.
    bool canDismissBySwipe();

  private:
    std::weak_ptr<UIViewController> presented_;
    std::weak_ptr<UIAdaptivePresentationControllerDelegate> delegate_;
};
