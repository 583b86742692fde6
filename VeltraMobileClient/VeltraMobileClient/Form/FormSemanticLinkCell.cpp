/*
 * Shows one link widget as a form row and keeps its button in step with the widget's state.
 * prepareSubviews lays the button out and wires its tap, and widgetStateDidChange then copies
 * text, enabled state and colours from the widget on each change. isClickable is the shared test
 * behind both the enabling and the choice of colours. A tap travels the other way and ends as
 * click() on the widget.
 */
#include "VeltraMobileClient/VeltraMobileClient/Form/FormSemanticLinkCell.h"

#include "Orvane/Widgets/Model/Widget.h"
#include "Platform/Foundation/MainThread.h"
#include "VeltraMobileClient/VeltraMobileClient/Theme/MobileTheme.h"
#include "VeltraMobileClient/VeltraMobileClient/Theme/ViewLayout.h"
#include "VeltraMobileClient/VeltraMobileClient/UI/LinkButton.h"
#include "VeltraMobileSDK/Sources/ViewComponents/ButtonTitleLabelFont.h"

std::shared_ptr<FormSemanticLinkCell> FormSemanticLinkCell::make(
    const std::shared_ptr<orvane::view::SemanticLinkWidget>& widget) {
    return makeWidgetCell<FormSemanticLinkCell>(widget);
}

FormSemanticLinkCell::FormSemanticLinkCell(
    const std::shared_ptr<orvane::view::SemanticLinkWidget>& widget)
    : FormFieldWidgetCell(widget), button_(LinkButton::makeMultiline()) {}

bool FormSemanticLinkCell::isClickable() const {
    veltra::checkOnMainThread();
    const auto state = widgetAs<orvane::view::SemanticLinkWidget>()->state();
    return state->clickable && !state->text.empty();
}

void FormSemanticLinkCell::prepareSubviews() {
    veltra::checkOnMainThread();
    if (!needToPrepareSubviews())
        return;
    layOutFieldFrame(button_, {});
    // The cell owns the button and the button keeps the action, so the action holds the cell
    // weakly; a strong capture would form a cycle.
    std::weak_ptr<FormSemanticLinkCell> weak =
        std::static_pointer_cast<FormSemanticLinkCell>(shared_from_this());
    button_->addTarget(weak, "handleButtonTap", UIControlEvent::touchUpInside, [weak](UIControl&) {
        if (auto cell = weak.lock())
            cell->handleButtonTap();
    });
    setTitleLabelFont(*button_, MobileTheme::current()->semanticLink.textFont);
    FormFieldWidgetCell::prepareSubviews();
}

void FormSemanticLinkCell::widgetStateDidChange() {
    veltra::checkOnMainThread();
    FormFieldWidgetCell::widgetStateDidChange();
    const auto state = widgetAs<orvane::view::SemanticLinkWidget>()->state();
    button_->setTitle(state->text);
    button_->setEnabled(!state->disabled && isClickable());
    const auto& link = MobileTheme::current()->semanticLink;
    if (isClickable()) {
        button_->setTitleColor(link.linkColor, UIControlState::normal);
        button_->setTitleColor(link.disabledLinkColor, UIControlState::disabled);
    } else {
        // A link that can't be followed has just been disabled above, so setting the disabled
        // colour is enough. When the widget itself isn't disabled, that colour is the plain
        // textColor.
        button_->setTitleColor(state->disabled ? link.disabledTextColor : link.textColor,
                               UIControlState::disabled);
    }
}

void FormSemanticLinkCell::handleButtonTap() {
    veltra::checkOnMainThread();
    widgetAs<orvane::view::SemanticLinkWidget>()->click();
}
