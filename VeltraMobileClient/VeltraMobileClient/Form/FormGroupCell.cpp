#include "VeltraMobileClient/VeltraMobileClient/Form/FormGroupCell.h"

#include "Platform/UIKit/UIControl.h"
#include "VeltraMobileClient/VeltraMobileClient/Theme/ViewLayout.h"

namespace {

constexpr CGFloat headerHorizontalMargin = 16;
constexpr CGFloat headerTopMargin = 8;
constexpr CGFloat instructionsInset = 8;

std::shared_ptr<UIView> makeInstructionsView(const std::string& instructions) {
    auto text = UILabel::make();
    text->setNumberOfLines(0);
    text->setText(instructions);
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
    const auto state = groupState();
    return state ? state->heading : std::string();
}

std::vector<std::shared_ptr<UIView>> FormGroupCell::arrangedViews() {
    auto views = FormContainerCell::arrangedViews();
    const auto state = groupState();
    if (state && state->showHeading && !state->instructions.empty()) {
        const auto second = views.empty() ? views.end() : views.begin() + 1;
        views.insert(second, makeInstructionsView(state->instructions));
    }
    return views;
}

std::shared_ptr<UIView> FormGroupCell::makeHeaderView(
    const std::shared_ptr<const OrvaneContainerWidgetState>& state) {
    (void)state;
    const auto group = groupState();
    if (!group || !group->showHeading)
        return nullptr;
    auto header = UIView::make();
    ::addSubview(*header, label(), {}, {},
                 {Constraint::equal(NSLayoutAttribute::leading, headerHorizontalMargin),
                  Constraint::equal(NSLayoutAttribute::trailing, -headerHorizontalMargin),
                  Constraint::equal(NSLayoutAttribute::top, headerTopMargin),
                  Constraint::equal(NSLayoutAttribute::bottom)});
    headerView_ = header;
    return header;
}
