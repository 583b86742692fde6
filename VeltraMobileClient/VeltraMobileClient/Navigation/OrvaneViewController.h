#pragma once
// The base of the native screens that show engine content: the screen's primary action becomes
// the application's floating action button while the screen is on top of a tab, its additional
// actions become icon buttons and one menu button on the right of its navigation bar, and while
// an error view covers it the button and the search bar step aside. Main thread only.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Platform/Foundation/Observation.h"
#include "Platform/UIKit/UIBarButtonItem.h"
#include "VeltraMobileClient/VeltraMobileClient/Navigation/FABItem.h"
#include "VeltraMobileClient/VeltraMobileClient/UI/ErrorViewPresenter.h"
#include "VeltraMobileSDK/Sources/ViewComponents/VKTViewController.h"

class PlaceholderViewController;
class UISearchController;
class VKTOperationQueue;

// The menu button of a screen's additional actions: a tap offers its titled actions, in order, as
// an action sheet ending with Cancel, run on the button's own operation queue.
class ActionsBarButtonItem final : public UIBarButtonItem {
  public:
    static constexpr const char* showMenuSelector = "showMenu:";
    struct Action {
        std::string title;
        std::function<void()> handler;
    };
    static std::shared_ptr<ActionsBarButtonItem> make(std::vector<Action> actions = {});
    explicit ActionsBarButtonItem(std::vector<Action> actions);
    const std::vector<Action>& actions() const { return actions_; }
    const std::shared_ptr<VKTOperationQueue>& operationQueue() const { return operationQueue_; }
    // The sheet is anchored at `sender`; without one nothing is shown.
    void showMenu(const std::shared_ptr<UIBarButtonItem>& sender);

  private:
    std::shared_ptr<VKTOperationQueue> operationQueue_;
    std::vector<Action> actions_;
};

class OrvaneViewController : public VKTViewController,
                             public OrvaneErrorPresenting,
                             public FABEventHandling {
  public:
    // The screen's own view, which the skin colours by class.
    class RootView : public UIView {
      public:
        std::string kind() const override { return "OrvaneViewController.RootView"; }
    };

    static constexpr const char* handleActionSelector = "handleAction:";
    static constexpr CGFloat fabIconSide = 45;

    struct Action {
        std::string title;
        std::optional<std::string> veltraIcon;
        std::function<void()> handler;
    };
    using ActionPtr = std::shared_ptr<Action>;

    static std::shared_ptr<OrvaneViewController> make() {
        return std::make_shared<OrvaneViewController>();
    }
    OrvaneViewController();

    const std::shared_ptr<VKTOperationQueue>& operationQueue() const { return operationQueue_; }
    const ActionPtr& primaryAction() const { return primaryAction_; }
    void setPrimaryAction(ActionPtr action) { primaryAction_ = std::move(action); }
    const std::vector<ActionPtr>& secondaryActions() const { return secondaryActions_; }
    void setSecondaryActions(std::vector<ActionPtr> actions) {
        secondaryActions_ = std::move(actions);
    }
    const std::vector<ActionPtr>& additionalActions() const { return additionalActions_; }
    void setAdditionalActions(std::vector<ActionPtr> actions) {
        additionalActions_ = std::move(actions);
    }
    const std::vector<ActionPtr>& additionalMenuActions() const { return additionalMenuActions_; }
    const std::vector<ActionPtr>& additionalRegularActions() const {
        return additionalRegularActions_;
    }
    // The menu button of the additional actions without icon, if there are any.
    const std::shared_ptr<ActionsBarButtonItem>& menuButton() const { return menuButton_; }
    const std::optional<FABConfiguration>& fabConfiguration() const { return fabConfiguration_; }
    bool isReadyToControlFAB() const { return isReadyToControlFAB_; }

    // The FAB shows the action's icon and runs it; without an icon this screen offers no FAB.
    // Only a presented screen changes the shared button; a covered one keeps it for later.
    virtual void updatePrimaryAction(ActionPtr action);
    // Icon actions become icon buttons, the rest one menu button placed first.
    virtual void updateAdditionalActions(std::vector<ActionPtr> actions);
    // A bar button's tap: runs the action behind it, if any.
    virtual void handleAction(const std::shared_ptr<UIBarButtonItem>& sender);
    // Makes a tap on `button`, one of this screen's bar buttons, reach handleAction.
    void setHandleActionTarget(UIBarButtonItem& button);

    void fabItemDidSelect(const std::optional<VKTJSValue>& userInfo) override;

    std::shared_ptr<UIView> errorPresentingView() override { return view(); }
    void willPresent(VKTErrorView& errorView) override;
    void didDismiss(VKTErrorView& errorView) override;

    // The style the theme chose for native screens, if any.
    static void setThemeStatusBarStyle(std::optional<UIStatusBarStyle> style);
    UIStatusBarStyle preferredStatusBarStyle() override;

    void showFloatingActionButton();
    void hideFloatingActionButton();

  protected:
    void loadView() override;
    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;

  private:
    std::shared_ptr<VKTOperationQueue> operationQueue_;
    ActionPtr primaryAction_;
    std::vector<ActionPtr> secondaryActions_;
    std::vector<ActionPtr> additionalActions_;
    std::vector<ActionPtr> additionalMenuActions_;
    std::vector<ActionPtr> additionalRegularActions_;
    std::shared_ptr<ActionsBarButtonItem> menuButton_;
    std::shared_ptr<PlaceholderViewController> placeholderController_;
    std::optional<FABConfiguration> fabConfiguration_;
    bool isReadyToControlFAB_ = false;
    ObservationToken fabIsEnabledObservation_;
    std::shared_ptr<UISearchController> hiddenSearchController_;
};
