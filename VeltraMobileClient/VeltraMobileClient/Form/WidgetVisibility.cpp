/*
 * Copies a widget's visible flag, negated, into a row's hidden flag: directly when the binding is
 * made, then in an animation for each delivered state that differs from what the row shows.
 */
#include "VeltraMobileClient/VeltraMobileClient/Form/WidgetVisibility.h"

#include "Orvane/Widgets/Model/Widget.h"
#include "Platform/Foundation/MainThread.h"
#include "Platform/UIKit/UIView.h"

bool takeVisibility(const orvane::view::Widget& widget, UIView& row) {
    veltra::checkOnMainThread();
    using orvane::view::HideableWidgetState;
    const auto* hideable = orvane::view::stateAs<HideableWidgetState>(widget.state().get());
    if (!hideable)
        return false;
    row.setHidden(!hideable->visible);
    return true;
}

void animateVisibility(const orvane::view::WidgetState& state, const std::shared_ptr<UIView>& row) {
    const auto* current = orvane::view::stateAs<orvane::view::HideableWidgetState>(&state);
    // Equal flags mean the row is out of step: hidden with visible true goes on to show it, while
    // hidden with visible false already agrees and ends here.
    if (!current || !row || row->isHidden() != current->visible)
        return;
    const bool hidden = !current->visible;
    UIView::animate(0.15, [&row, hidden] { row->setHidden(hidden); });
}

std::shared_ptr<orvane::view::Subscriber> bindVisibility(orvane::view::Widget& widget,
                                                         const std::shared_ptr<UIView>& row) {
    if (!takeVisibility(widget, *row))
        return nullptr;
    // A strong capture would let the subscription keep the row alive; once the row is gone, lock()
    // gives null and animateVisibility returns.
    std::weak_ptr<UIView> weak = row;
    return widget.onWidgetChanged([weak](const orvane::view::WidgetStatePtr& state) {
        if (state)
            animateVisibility(*state, weak.lock());
    });
}
