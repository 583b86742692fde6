#include "VeltraMobileClient/VeltraMobileClient/Navigation/FABItem.h"

#include "Platform/Foundation/NoDestructor.h"

FABItem& FABItem::shared() {
    static NoDestructor<FABItem> item;
    return *item;
}

void FABItem::setEnabled(bool enabled) {
    if (enabled_ == enabled)
        return;
    enabled_ = enabled;
    observers_.notify(0);
}

ObservationToken FABItem::observeEnabled(std::function<void()> observer) {
    return observers_.add(0, std::move(observer));
}
