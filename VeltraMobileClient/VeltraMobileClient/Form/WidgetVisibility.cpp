#include "VeltraMobileClient/VeltraMobileClient/Form/WidgetVisibility.h"

#include "Orvane/Widgets/Model/Widget.h"
#include "Platform/Foundation/MainThread.h"
#include "Platform/UIKit/UIView.h"

std::shared_ptr<orvane::view::Subscriber> bindVisibility(orvane::view::Widget& widget,
                                                         const std::shared_ptr<UIView>& row) {
    veltra::checkOnMainThread();
    using orvane::view::HideableWidgetState;
    const auto* hideable = orvane::view::stateAs<HideableWidgetState>(widget.state().get());
    if (!hideable)
        return nullptr;
    row->setHidden(!hideable->visible);
    std::weak_ptr<UIView> weak = row;
    return widget.onWidgetChanged([weak](const orvane::view::WidgetStatePtr& state) {
        const auto* current = orvane::view::stateAs<HideableWidgetState>(state.get());
        auto view = weak.lock();
        if (!current || !view || view->isHidden() != current->visible)
            return;
        const bool hidden = !current->visible;
        UIView::animate(0.15, [&view, hidden] { view->setHidden(hidden); });
    });
}
