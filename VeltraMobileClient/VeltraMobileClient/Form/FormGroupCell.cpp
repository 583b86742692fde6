/*
 * Builds the stacked views of a group by adding to what FormContainerCell supplies: a header from
 * makeHeaderView and, behind it, the instructions that arrangedViews inserts. The header's
 * collapse closure reads the stack when it is called, so it covers whatever rows are there by
 * then. headerView_ ties the parts together: makeHeaderView sets or clears it, and expand() uses
 * it to open this group before climbing to the enclosing ones.
 */
#include "VeltraMobileClient/VeltraMobileClient/Form/FormGroupCell.h"

#include "Platform/Foundation/MainThread.h"
#include "Platform/UIKit/UIControl.h"
#include "Platform/UIKit/UIStackView.h"
#include "VeltraMobileClient/VeltraMobileClient/Case/GroupHeaderView.h"
#include "VeltraMobileClient/VeltraMobileClient/Form/RichTextValueView.h"
#include "VeltraMobileClient/VeltraMobileClient/Theme/ViewLayout.h"

namespace {

constexpr CGFloat headerHorizontalMargin = 16;
constexpr CGFloat headerTopMargin = 8;
constexpr CGFloat instructionsInset = 8;

std::shared_ptr<UIView> makeInstructionsView(const std::string& instructions) {
    auto text = RichTextValueView::make({instructions, false, std::nullopt});
    auto container = UIView::make();
    addSubview(*container, text, {}, {},
               {Constraint::equal(NSLayoutAttribute::leading, instructionsInset),
                Constraint::equal(NSLayoutAttribute::bottom, -instructionsInset),
                Constraint::equal(NSLayoutAttribute::trailing, -instructionsInset),
                Constraint::equal(NSLayoutAttribute::top, instructionsInset)});
    return container;
}

}  // namespace

std::shared_ptr<FormGroupCell> FormGroupCell::make(const std::shared_ptr<OrvaneGroupWidget>& widget,
                                                   std::shared_ptr<FormCellFactory> factory) {
    auto cell = std::make_shared<FormGroupCell>(widget, std::move(factory));
    cell->start();
    return cell;
}

std::shared_ptr<const OrvaneGroupState> FormGroupCell::groupState() const {
    return std::dynamic_pointer_cast<const OrvaneGroupState>(widget()->OrvaneWidget::state());
}

std::optional<std::string> FormGroupCell::title() const {
    veltra::checkOnMainThread();
    const auto state = groupState();
    // A missing state gives an empty string, not nullopt.
    return state ? state->heading : std::string();
}

std::vector<std::shared_ptr<UIView>> FormGroupCell::arrangedViews() {
    veltra::checkOnMainThread();
    auto views = FormContainerCell::arrangedViews();
    const auto state = groupState();
    if (state && state->showHeading && !state->instructions.empty()) {
        // Index 1 is right behind the header, which makeHeaderView returns under the same
        // showHeading condition. An empty list has no begin() + 1, so the instructions then go in
        // at the end.
        const auto second = views.empty() ? views.end() : views.begin() + 1;
        views.insert(second, makeInstructionsView(state->instructions));
    }
    return views;
}

std::shared_ptr<UIView> FormGroupCell::makeHeaderView(
    const std::shared_ptr<const OrvaneContainerWidgetState>&) {
    veltra::checkOnMainThread();
    const auto group = groupState();
    if (!group || !group->showHeading) {
        // Dropping the old header keeps expand() from toggling one that is no longer shown.
        headerView_.reset();
        return nullptr;
    }
    std::optional<GroupHeaderView::CollapsibleConfig> collapsible;
    if (group->collapsible) {
        // The cell owns headerView_, which keeps this closure, so a strong pointer would form a
        // cycle.
        std::weak_ptr<FormGroupCell> weak =
            std::static_pointer_cast<FormGroupCell>(shared_from_this());
        collapsible = GroupHeaderView::CollapsibleConfig{
            [weak]() -> std::vector<std::shared_ptr<UIView>> {
                auto cell = weak.lock();
                if (!cell)
                    return {};
                auto views = cell->stackView()->arrangedSubviews();
                // The first arranged view is the header itself, which must stay visible: [header,
                // instructions, row] gives [instructions, row].
                if (!views.empty())
                    views.erase(views.begin());
                return views;
            },
            false, nullptr};
    }
    headerView_ = GroupHeaderView::make(label(), std::move(collapsible), headerHorizontalMargin,
                                        headerTopMargin);
    return headerView_;
}

void FormGroupCell::expand() {
    veltra::checkOnMainThread();
    if (headerView_ && headerView_->isCollapsible() && headerView_->collapsibleConfig() &&
        headerView_->collapsibleConfig()->isCollapsed)
        headerView_->toggleCollapsed();
    // Only the nearest enclosing group is called, because its own expand() climbs on from there.
    // For C inside B inside A, C opens itself and calls B, which opens and calls A.
    for (auto view = superview(); view; view = view->superview()) {
        if (auto group = std::dynamic_pointer_cast<FormGroupCell>(view)) {
            group->expand();
            return;
        }
    }
}
