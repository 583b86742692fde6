/*
 * Builds a container's part of the form: a vertical stack with an optional title row and one cell
 * per child. make constructs the cell, and start subscribes it to the widget; each report then
 * runs render, which compares the child ids with those last rendered and rebuilds the whole stack
 * only when they differ. The children's cells come from the factory, which may make further
 * containers in the same way. The widget is held weakly, the factory strongly.
 */
#include "VeltraMobileClient/VeltraMobileClient/Form/FormContainerCell.h"

#include "Orvane/Widgets/Model/Widget.h"
#include "Platform/Foundation/MainThread.h"
#include "Platform/Foundation/Precondition.h"
#include "Platform/UIKit/UIControl.h"
#include "Platform/UIKit/UIGestureRecognizer.h"
#include "Platform/UIKit/UIStackView.h"
#include "VeltraMobileClient/VeltraMobileClient/Form/FormAdditionalInfoView.h"
#include "VeltraMobileClient/VeltraMobileClient/Form/FormCellFactory.h"
#include "VeltraMobileClient/VeltraMobileClient/Form/FormViewController.h"
#include "VeltraMobileClient/VeltraMobileClient/Form/WidgetVisibility.h"
#include "VeltraMobileClient/VeltraMobileClient/Theme/ClientBundle.h"
#include "VeltraMobileClient/VeltraMobileClient/Theme/MobileTheme.h"
#include "VeltraMobileClient/VeltraMobileClient/Theme/ViewLayout.h"
#include "VeltraMobileClient/VeltraMobileClient/UI/SkinProxies.h"
#include "VeltraMobileSDK/Sources/ViewComponents/IconFontResolver.h"

namespace {

// Used with a plus sign at the leading and top edges and a minus sign at the trailing and bottom
// ones, where inward means a negative offset.
constexpr CGFloat horizontalInset = 16;
constexpr CGFloat verticalInset = 8;

}  // namespace

std::shared_ptr<FormContainerCell> FormContainerCell::make(
    const std::shared_ptr<OrvaneContainerWidget>& widget,
    std::shared_ptr<FormCellFactory> factory) {
    auto cell = std::make_shared<FormContainerCell>(widget, std::move(factory));
    // Must follow make_shared: start uses shared_from_this, which needs an owning shared_ptr, and
    // calls virtual methods, which inside the constructor would run in their base version.
    cell->start();
    return cell;
}

FormContainerCell::FormContainerCell(const std::shared_ptr<OrvaneContainerWidget>& widget,
                                     std::shared_ptr<FormCellFactory> factory)
    : FormCell(CGRectZero),
      stackView_(UIStackView::make()),
      label_(UILabel::make()),
      factory_(std::move(factory)),
      widget_(widget) {
    veltra::checkOnMainThread();
    veltra::precondition(widget != nullptr, "A container cell shows a container widget.");
    // Zero lifts the line limit, so a long title wraps.
    label_->setNumberOfLines(0);
    label_->setAdjustsFontForContentSizeCategory(true);
    stackView_->setAxis(UILayoutConstraintAxis::vertical);
    stackView_->setDistribution(UIStackViewDistribution::fill);
}

void FormContainerCell::start() {
    const bool followsVisibility = takeVisibility(*widget(), *this);
    label_->setText(title());
    ::addSubview(*this, stackView_, {}, {}, Constraint::allEdges());
    std::weak_ptr<FormContainerCell> weak =
        std::static_pointer_cast<FormContainerCell>(shared_from_this());
    // One subscription carries the visibility and the renderings. The engine keeps the
    // callback; it must not keep the cell.
    setDisposable(widget()->onWidgetChanged(
        [weak, followsVisibility](const orvane::view::WidgetStatePtr& state) {
            // The locked pointer keeps the cell alive until the callback returns. A null state
            // skips only the visibility; render reads the widget's own state and still runs.
            auto cell = weak.lock();
            if (!cell)
                return;
            if (followsVisibility && state)
                animateVisibility(*state, cell);
            cell->render();
        }));
}

std::shared_ptr<OrvaneContainerWidget> FormContainerCell::widget() const {
    auto widget = widget_.lock();
    veltra::precondition(widget != nullptr, "The container widget was released before its cell.");
    return widget;
}

std::optional<std::string> FormContainerCell::title() const {
    veltra::checkOnMainThread();
    // Only a view widget can have a title here; for other containers the cast gives null and the
    // result is empty.
    const auto view = std::dynamic_pointer_cast<OrvaneViewWidget>(widget());
    const auto state = view ? view->state() : nullptr;
    if (!state || !state->showLabel || state->label.empty())
        return std::nullopt;
    return state->label;
}

std::optional<std::vector<OrvaneWidget::Id>> FormContainerCell::childIds() const {
    veltra::checkOnMainThread();
    return widget()->state()->children;
}

// Order counts, so a, b against b, a is a change. An absent renderedChildren_ differs from an
// empty list, so a container without children still renders once and can get its title row.
bool FormContainerCell::needsRender() const {
    veltra::checkOnMainThread();
    const auto ids = childIds();
    if (!ids)
        return renderedChildren_.has_value();
    return !renderedChildren_ || *renderedChildren_ != *ids;
}

void FormContainerCell::render() {
    veltra::checkOnMainThread();
    if (!needsRender())
        return;
    // New views are appended, so the old ones must be out first. The ids are recorded only after
    // the stack has been filled.
    removeArrangedViews();
    for (const auto& view : arrangedViews())
        stackView_->addArrangedSubview(view);
    renderedChildren_ = childIds();
    const auto theme = MobileTheme::current();
    label_->setFont(skin_proxies::scaled(theme->form.tertiaryHeaderStaticTextFont));
    label_->setTextColor(theme->form.staticHeaderColor);
}

void FormContainerCell::removeArrangedViews() {
    veltra::checkOnMainThread();
    for (const auto& view : stackView_->arrangedSubviews()) {
        // This ends only the stack's arrangement of the view, which stays a subview until
        // removeFromSuperview. A title row also holds the constraints on label_, which is reused
        // in the next row, so they are switched off here.
        stackView_->removeArrangedSubview(view);
        NSLayoutConstraint::deactivate(view->constraints());
        view->removeFromSuperview();
    }
}

std::vector<std::shared_ptr<UIView>> FormContainerCell::arrangedViews() {
    veltra::checkOnMainThread();
    const auto container = widget();
    const auto state = container->state();
    std::vector<std::shared_ptr<UIView>> views;
    // The children are made before the title row, yet that row must come first. With three
    // children the vector has four entries: the header fills entry 0, or entry 0 is erased and
    // three remain, so the placeholder never reaches the stack.
    views.push_back(nullptr);  // the header's place
    for (const auto& id : state->children)
        views.push_back(factory_->createCell(container->child(id)));
    if (auto header = makeHeaderView(state)) {
        views.front() = std::move(header);
    } else {
        views.erase(views.begin());
    }
    return views;
}

std::shared_ptr<UIView> FormContainerCell::makeHeaderView(
    const std::shared_ptr<const OrvaneContainerWidgetState>& state) {
    veltra::checkOnMainThread();
    const auto view = std::dynamic_pointer_cast<OrvaneViewWidget>(widget());
    const auto viewState = view ? view->state() : nullptr;
    if (!viewState || !viewState->showLabel || viewState->label.empty())
        return nullptr;
    return makeTitledHeaderView(state);
}

std::shared_ptr<UIView> FormContainerCell::makeTitledHeaderView(
    const std::shared_ptr<const OrvaneContainerWidgetState>& state) {
    (void)state;
    // The qualified call takes the base class's state, not the container's own. whole must stay in
    // scope because labeled points into the object it holds.
    const auto whole = widget()->OrvaneWidget::state();
    const auto* labeled = orvane::view::stateAs<OrvaneLabeledWidgetState>(whole.get());
    const bool hasInfo = labeled && labeled->additionalInformation;
    // The label cannot keep its inset and end where the icon's wrapper begins: with the icon it
    // gives way, so the wrapper sits at the trailing side and the label ends at the wrapper.
    const Constraint trailing =
        Constraint::equal(NSLayoutAttribute::trailing, -horizontalInset)
            .withPriority(hasInfo ? UILayoutPriorityDefaultLow : UILayoutPriorityRequired);
    // In a row 320 wide without the icon, the label runs from 16 to 304. With an icon wrapper 40
    // wide, the wrapper spans 264 to 304 and the label ends at 264.
    auto header = UIView::make();
    ::addSubview(*header, label_, {}, {},
                 {trailing, Constraint::equal(NSLayoutAttribute::leading, horizontalInset),
                  Constraint::equal(NSLayoutAttribute::top, verticalInset),
                  Constraint::equal(NSLayoutAttribute::bottom, -verticalInset)});
    if (hasInfo) {
        // Needs label_ in the header already: the wrapper's leading edge is tied to the label, and
        // a constraint needs both views in one hierarchy.
        makeInfoIcon(*header);
        // The cell owns this closure through its stack, the header and the recognizer, so a strong
        // capture would close a cycle.
        std::weak_ptr<FormContainerCell> weak =
            std::static_pointer_cast<FormContainerCell>(shared_from_this());
        header->addGestureRecognizer(
            std::make_shared<UITapGestureRecognizer>([weak](UIGestureRecognizer& recognizer) {
                if (recognizer.state() != UIGestureRecognizerState::ended)
                    return;
                if (auto cell = weak.lock())
                    cell->handleTap();
            }));
    }
    return header;
}

void FormContainerCell::makeInfoIcon(UIView& header) {
    const auto theme = MobileTheme::current();
    const auto& field = theme->formField;
    auto image = UIImage::named(field.infoIconName, resourceBundle());
    // Without an image the icon stays empty, but the wrapper is still laid out and the row still
    // takes taps.
    if (image)
        image = imageWithTint(image, field.input.textColor);
    auto imageView = UIImageView::make();
    imageView->setImage(std::move(image));
    auto wrapper = UIView::make();
    additionalInfoIcon_ = wrapper;
    ::addSubview(*wrapper, imageView, field.infoIconSize, field.infoIconSize,
                 {Constraint::equal(NSLayoutAttribute::centerX),
                  Constraint::equal(NSLayoutAttribute::centerY)});
    ::addSubview(header, wrapper, field.infoIconWrapperSize, field.infoIconWrapperSize,
                 {Constraint::equal(NSLayoutAttribute::centerY),
                  Constraint::equal(NSLayoutAttribute::trailing, -horizontalInset),
                  Constraint::equal(NSLayoutAttribute::leading,
                                    anchorOf(*label_, NSLayoutAttribute::trailing))});
}

void FormContainerCell::handleTap() {
    veltra::checkOnMainThread();
    // Locks widget_ directly because widget() would stop the process after the engine released the
    // widget; here the tap is just ignored. The state is read anew, as the information may have
    // changed since the row was built.
    const auto container = widget_.lock();
    const auto state = container ? container->OrvaneWidget::state() : nullptr;
    const auto* labeled = orvane::view::stateAs<OrvaneLabeledWidgetState>(state.get());
    if (!labeled || !labeled->additionalInformation || !additionalInfoIcon_)
        return;
    if (auto screen = formViewController())
        screen->additionalInfoPopup().show(*labeled->additionalInformation, additionalInfoIcon_);
}

std::shared_ptr<Bundle> FormContainerCell::resourceBundle() const {
    return clientBundle();
}
