#include "VeltraMobileClient/VeltraMobileClient/Form/PropertyObserver.h"

#include "Orvane/Widgets/Model/Widget.h"
#include "Orvane/Widgets/View/OwnedSubscription.h"
#include "Platform/Foundation/MainThread.h"

namespace property_observation {

orvane::Subscription observe(const orvane::view::Widget& widget, std::function<void()> changed) {
    veltra::checkOnMainThread();
    return orvane::view::ownedSubscription(
        const_cast<orvane::view::Widget&>(widget).onWidgetChanged(
            [changed = std::move(changed)](const orvane::view::WidgetStatePtr&) { changed(); }));
}

}  // namespace property_observation
