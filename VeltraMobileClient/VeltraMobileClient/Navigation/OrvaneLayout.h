#pragma once
// The native layout that hosts the UI engine's screens: it carries the engine's navigation items,
// tells the engine about the application's life cycle, and offers the stack operations with which
// screen presenters show and remove their screens (the tab bar layout implements them). The
// bottom drawer lays itself over it. Main thread only.

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "Platform/Foundation/Observation.h"
#include "Platform/UIKit/UIAlertController.h"
#include "VeltraMobileClient/VeltraMobileClient/Navigation/ApplicationLayout.h"
#include "VeltraMobileClient/VeltraMobileClient/Navigation/OrvanePresenter.h"
#include "VeltraMobileClient/VeltraMobileClient/UI/ErrorViewPresenter.h"

class OrvaneLayoutPresenter;
class VKTAlertOperation;

class OrvaneLayout : public ApplicationLayout, public OrvaneErrorPresenting {
  public:
    std::shared_ptr<OrvaneLayoutDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<OrvaneLayoutDelegate> delegate) {
        delegate_ = std::move(delegate);
    }
    void setOnNavigationInitialized(std::function<void()> handler) {
        onNavigationInitialized_ = std::move(handler);
    }
    const std::vector<OrvaneNavigationItem>& navigationItems() const { return navigationItems_; }
    const std::optional<OrvaneNavigationItem>& selectedItem() const { return selectedItem_; }
    const std::shared_ptr<OrvaneLayoutPresenter>& layoutPresenter() const {
        return layoutPresenter_;
    }
    void setLayoutPresenter(std::shared_ptr<OrvaneLayoutPresenter> presenter) {
        layoutPresenter_ = std::move(presenter);
    }
    bool isInitialized() const { return !navigationItems_.empty(); }

    virtual void configureNavigation(const std::vector<OrvaneNavigationItem>& items) {
        (void)items;
    }
    virtual void add(const std::shared_ptr<UIViewController>& controller,
                     const OrvaneNavigationItemId& id) {
        (void)controller, (void)id;
    }
    virtual void remove(const std::shared_ptr<UIViewController>& controller,
                        const OrvaneNavigationItemId& id) {
        (void)controller, (void)id;
    }
    // The selected item becomes the first with the id, or none.
    virtual void selectItem(const OrvaneNavigationItemId& id);

    // The first configuration of the navigation; later ones are refused with a warning.
    void initialize(std::vector<OrvaneNavigationItem> items);
    // Sends the item's selection to the engine's shell; false without one.
    bool dispatchItemSelectAction(const OrvaneNavigationItem& item);

    // Stops the engine and withdraws the attachment handler.
    void dispose() override;

    // Error views cover the whole layout; it does nothing when they come and go.
    std::shared_ptr<UIView> errorPresentingView() override { return view(); }

    // An alert presented from the layout; an action sheet on a wide screen points at the
    // layout's bottom edge.
    virtual std::shared_ptr<VKTAlertOperation> createAlertOperation(
        std::optional<std::string> title, std::optional<std::string> message,
        UIAlertController::Style preferredStyle);

  protected:
    void viewDidLoad() override;
    // The position of the first item with the id.
    std::optional<std::size_t> indexOfItem(const OrvaneNavigationItemId& id) const;

  private:
    orvane::OrvaneApplication& application() const;

    std::weak_ptr<OrvaneLayoutDelegate> delegate_;
    std::function<void()> onNavigationInitialized_;
    std::vector<OrvaneNavigationItem> navigationItems_;
    std::optional<OrvaneNavigationItem> selectedItem_;
    std::shared_ptr<OrvaneLayoutPresenter> layoutPresenter_;
    ObservationToken foregroundObservation_;
    // URLs the system opens the app with go to the engine's routing.
    ObservationToken openURLObservation_;
    ObservationToken backgroundObservation_;
};
