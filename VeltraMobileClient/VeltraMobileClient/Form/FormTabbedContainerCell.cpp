/*
 * Shows the children of a view widget's first region as tabs, with one content view at a time
 * below a tab switcher. make wires the cell and calls render, which turns the visible, labelled
 * children into TabItems and selects the first. The contents come from the cell factory, either at
 * once or after a deferred widget has loaded. selectTab swaps the shown content, both for render
 * and for the switcher's delegate call. The widget is held weakly, and rendering after it is gone
 * gives no tabs.
 */
#include "VeltraMobileClient/VeltraMobileClient/Form/FormTabbedContainerCell.h"

#include "Orvane/Widgets/Model/DeferredLoading.h"
#include "Orvane/Widgets/Model/Widget.h"
#include "Orvane/Widgets/View/OwnedSubscription.h"
#include "Platform/Foundation/MainThread.h"
#include "Platform/UIKit/UIScrollView.h"
#include "VeltraMobileClient/VeltraMobileClient/Form/FormCellFactory.h"
#include "VeltraMobileClient/VeltraMobileClient/Form/WidgetVisibility.h"
#include "VeltraMobileClient/VeltraMobileClient/Theme/ViewLayout.h"
#include "VeltraMobileSDK/Sources/Core/VKTLog.h"

namespace {

using namespace orvane::view;

// A widget whose state isn't a container state counts as having no errors.
bool hasFieldErrors(const Widget& widget) {
    const auto* container = stateAs<ContainerWidgetState>(widget.state().get());
    return container && !container->fieldErrors.empty();
}

void pinInto(UIView& parent, const std::shared_ptr<UIView>& view) {
    ::addSubview(parent, view, {}, {}, Constraint::allEdges());
}

}  // namespace

FormTabbedContainerCell::TabItem::TabItem(std::string title, bool hasError)
    : CaseTabItem(std::move(title), hasError) {}

std::shared_ptr<FormTabbedContainerCell> FormTabbedContainerCell::make(
    const std::shared_ptr<ViewWidget>& widget, std::shared_ptr<FormCellFactory> factory) {
    // The wiring sits here and not in the constructor because the visibility binding, the delegate
    // and the shared_from_this in makeTabItem all need a cell that a shared_ptr already owns.
    auto cell = std::make_shared<FormTabbedContainerCell>(widget, std::move(factory));
    cell->setDisposable(bindVisibility(*widget, cell));
    cell->switcher_->setDelegate(std::static_pointer_cast<CaseTabSwitcherViewDelegate>(cell));
    ::addSubview(*cell, cell->switcher_, {}, 44,
                 {Constraint::equal(NSLayoutAttribute::leading, 16),
                  Constraint::equal(NSLayoutAttribute::trailing, -16),
                  Constraint::equal(NSLayoutAttribute::top)});
    ::addSubview(*cell, cell->container_, {}, {},
                 {Constraint::equal(NSLayoutAttribute::leading),
                  Constraint::equal(NSLayoutAttribute::trailing),
                  Constraint::equal(NSLayoutAttribute::bottom),
                  Constraint::equal(NSLayoutAttribute::top,
                                    anchorOf(*cell->switcher_, NSLayoutAttribute::bottom), 16)});
    cell->render();
    return cell;
}

FormTabbedContainerCell::FormTabbedContainerCell(const std::shared_ptr<ViewWidget>& widget,
                                                 std::shared_ptr<FormCellFactory> factory)
    : factory_(std::move(factory)),
      widget_(widget),
      switcher_(CaseTabSwitcherView::make()),
      container_(UIView::make()) {}

std::shared_ptr<FormTabbedContainerCell::TabItem> FormTabbedContainerCell::makeTabItem(
    const WidgetPtr& candidate) {
    veltra::checkOnMainThread();
    const auto* labeled = stateAs<LabeledWidgetState>(candidate->state().get());
    // A tab takes its title from the labelled state. A child without one is logged and returned as
    // null, which render leaves out.
    if (!labeled) {
        VKTLogError(std::string(kind()), "Skipping tab without label.");
        return nullptr;
    }
    auto item = std::make_shared<TabItem>(labeled->label, hasFieldErrors(*candidate));
    if (auto container = std::dynamic_pointer_cast<ContainerWidget>(candidate)) {
        std::weak_ptr<TabItem> weakItem = item;
        std::weak_ptr<CaseTabSwitcherView> weakSwitcher = switcher_;
        // The item owns this subscription, so the callback holds the item weakly; a strong capture
        // would let the item keep itself alive.
        item->errorSubscription = orvane::view::ownedSubscription(container->onContainerChanged(
            [weakItem, weakSwitcher](const std::shared_ptr<const ContainerWidgetState>& state) {
                auto tab = weakItem.lock();
                auto switcher = weakSwitcher.lock();
                if (!tab || !switcher || !state)
                    return;
                const bool hasError = !state->fieldErrors.empty();
                // The tabs reload only when the flag flips: going from two errors to one changes
                // nothing, going from one to none does.
                if (hasError == tab->hasError)
                    return;
                tab->hasError = hasError;
                switcher->reloadTabs();
            }));
    }
    // A deferred widget gets its tab at once, with a spinner as content, and its cell is created
    // only in the load callback. The return at the end of this branch keeps the normal path from
    // creating a cell before the content is there.
    if (auto deferred = std::dynamic_pointer_cast<DeferLoadWidget>(candidate);
        deferred && !deferred->state()->contentLoaded) {
        auto spinner = UIActivityIndicatorView::make(UIActivityIndicatorView::Style::large);
        spinner->startAnimating();
        pinInto(*item->view(), spinner);
        std::weak_ptr<FormTabbedContainerCell> weakCell =
            std::static_pointer_cast<FormTabbedContainerCell>(shared_from_this());
        std::weak_ptr<DeferLoadWidget> weakWidget = deferred;
        std::weak_ptr<TabItem> weakItem = item;
        std::weak_ptr<UIView> weakSpinner = spinner;
        // Loading may finish after the cell, the widget or the tab is gone. The weak pointers let
        // the callback notice this and drop the result.
        load({deferred}, [weakCell, weakWidget, weakItem, weakSpinner] {
            auto cell = weakCell.lock();
            auto widget = weakWidget.lock();
            auto tab = weakItem.lock();
            if (!cell || !widget || !tab)
                return;
            if (auto shown = weakSpinner.lock())
                shown->removeFromSuperview();
            pinInto(*tab->view(), cell->factory_->createCell(widget));
        });
        return item;
    }
    pinInto(*item->view(), factory_->createCell(candidate));
    return item;
}

void FormTabbedContainerCell::render() {
    veltra::checkOnMainThread();
    auto view = widget_.lock();
    std::vector<std::shared_ptr<CaseTabItem>> items;
    const auto children = view ? view->children() : std::vector<WidgetPtr>{};
    // Only the first child is considered, and only if it is a region. Otherwise the item list
    // stays empty and the switcher is hidden below.
    auto region =
        children.empty() ? nullptr : std::dynamic_pointer_cast<RegionWidget>(children.front());
    if (region) {
        for (const auto& candidate : region->children()) {
            // A child whose state has no visibility flag counts as visible.
            const auto* hideable = stateAs<HideableWidgetState>(candidate->state().get());
            if (hideable && !hideable->visible)
                continue;
            if (auto item = makeTabItem(candidate))
                items.push_back(std::move(item));
        }
    }
    // The items must be set before selectTab(0), which looks the tab up in the switcher's own
    // list.
    switcher_->setItems(items);
    switcher_->collectionView()->reloadData();
    if (items.empty()) {
        switcher_->setHidden(true);
        return;
    }
    switcher_->setHidden(false);
    selectTab(0);
}

void FormTabbedContainerCell::selectTab(long index) {
    veltra::checkOnMainThread();
    const auto& items = switcher_->items();
    // This stays -1 when nothing is selected or the selected item is no longer in the list.
    long previous = -1;
    if (auto selected = switcher_->selectedItem()) {
        for (std::size_t i = 0; i < items.size(); ++i)
            if (items[i] == selected)
                previous = static_cast<long>(i);
        // Picking the tab already shown ends here, so its content isn't pushed out and in again.
        if (previous == index)
            return;
    } else if (index == -1) {
        return;
    }
    if (index < 0 || index >= static_cast<long>(items.size()))
        return;
    auto item = std::static_pointer_cast<TabItem>(items[static_cast<std::size_t>(index)]);
    switcher_->setSelectedItem(item);
    // The push needs a view to replace, so the first content appears without animation.
    if (currentView_) {
        CATransition transition;
        transition.type = CATransition::Type::push;
        // The push follows the order of the tabs: from tab 2 to tab 0 the new content comes from
        // the left, from tab 0 to tab 2 from the right. A previous of -1 gives the right side for
        // every valid index.
        transition.subtype =
            index < previous ? CATransition::Subtype::fromLeft : CATransition::Subtype::fromRight;
        transition.duration = 0.25;
        currentView_->layer().addAnimation(transition, "transition");
        item->view()->layer().addAnimation(transition, "transition");
        currentView_->removeFromSuperview();
        pinInto(*container_, item->view());
        currentView_ = item->view();
        setNeedsLayout();
        return;
    }
    pinInto(*container_, item->view());
    currentView_ = item->view();
}

void FormTabbedContainerCell::tabSwitcherDidSelectTabAt(CaseTabSwitcherView&, std::size_t index) {
    veltra::checkOnMainThread();
    selectTab(static_cast<long>(index));
}
