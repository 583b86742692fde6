/*
 * Implements how ids compare, hash and print. A plain id rests on its address, a legacy screen id
 * on the value it wraps, and a widget id combines its number with its screen's id, reusing the
 * screen's stored hash.
 */
#include "Orvane/Widgets/View/ViewIds.h"

#include <functional>

#include "Orvane/Model/Record.h"
#include "Platform/Foundation/Precondition.h"

namespace orvane::view {

std::int32_t Id::hashCode() const {
    return static_cast<std::int32_t>(std::hash<const void*>{}(this));
}

std::string Id::toString() const {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "View.Id@%x", static_cast<unsigned>(hashCode()));
    return buffer;
}

IdRef::IdRef(std::shared_ptr<const Id> id) : id_(std::move(id)) {
    // Comparison, hashing and printing dereference the pointer unchecked, so null must be stopped
    // here.
    veltra::precondition(id_ != nullptr, "An IdRef needs an id");
}

bool AdapterViewId::equals(const Id& other) const {
    const auto* adapter = dynamic_cast<const AdapterViewId*>(&other);
    return adapter && adapter->id_ == id_;
}

// `id_` is declared before `hash_`, so the text is read from the member already filled, not from
// the moved-from parameter.
AdapterViewId::AdapterViewId(ViewId id) : id_(std::move(id)), hash_(hashOf(id_.toString())) {}

std::string AdapterViewId::toString() const {
    return "AdapterViewId(id=" + id_.toString() + ")";
}

bool WidgetId::equals(const Id& other) const {
    const auto* widget = dynamic_cast<const WidgetId*>(&other);
    return widget && widget->number_ == number_ && widget->hostId_.equals(hostId_);
}

std::int32_t WidgetId::hashCode() const {
    return static_cast<std::int32_t>(31u * static_cast<std::uint32_t>(hostId_.hashCode()) +
                                     static_cast<std::uint32_t>(hashOf(number_)));
}

std::string WidgetId::toString() const {
    return std::to_string(number_);
}

}  // namespace orvane::view
