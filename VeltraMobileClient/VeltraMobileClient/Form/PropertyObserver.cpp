#include "VeltraMobileClient/VeltraMobileClient/Form/PropertyObserver.h"

#include "Orvane/WidgetModel/Widget.h"

namespace property_observation {

std::shared_ptr<orvane::view::Subscriber> observe(const orvane::view::Widget& widget,
                                                  std::function<void()> changed) {
    return const_cast<orvane::view::Widget&>(widget).onWidgetChanged(
        [changed = std::move(changed)](const orvane::view::WidgetStatePtr&) { changed(); });
}

}  // namespace property_observation

void cancelPropertySubscriber(const std::shared_ptr<orvane::view::Subscriber>& subscriber) {
    if (subscriber)
        subscriber->cancel();
}
