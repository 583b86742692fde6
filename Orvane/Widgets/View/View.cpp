/*
 * Gives the application and screen states their value equality, hashes and printed text, and hands
 * out the two screen states that carry no data as shared instances. `equals` and `hashCode` of a
 * record must read the same fields, so that equal records hash alike.
 */
#include "Orvane/Widgets/View/View.h"

#include <functional>

#include "Orvane/Model/Record.h"
#include "Orvane/Widgets/Model/Widget.h"
#include "Platform/Foundation/NoDestructor.h"

namespace orvane::view {

bool ApplicationState::equals(const ViewState& other) const {
    const auto* state = dynamic_cast<const ApplicationState*>(&other);
    return state && state->name == name;
}

std::int32_t ApplicationState::hashCode() const {
    return hashOf(name);
}

std::string ApplicationState::toString() const {
    return "ApplicationState(name=" + name + ")";
}

// Closed inherits equality by identity, so two separately made instances would differ; handing out
// one instance makes repeated closed states compare equal. `loading()` relies on the same.
const std::shared_ptr<const WidgetHostState::Closed>& WidgetHostState::closed() {
    static const NoDestructor<std::shared_ptr<const WidgetHostState::Closed>> instance(
        std::make_shared<const Closed>());
    return *instance;
}

const std::shared_ptr<const WidgetHostState::Loading>& WidgetHostState::loading() {
    static const NoDestructor<std::shared_ptr<const WidgetHostState::Loading>> instance(
        std::make_shared<const Loading>());
    return *instance;
}

bool WidgetHostState::Opened::equals(const ViewState& other) const {
    const auto* opened = dynamic_cast<const Opened*>(&other);
    return opened && opened->loading == loading && opened->caseId == caseId &&
           opened->rootWidget == rootWidget;
}

std::int32_t WidgetHostState::Opened::hashCode() const {
    // The root enters by address because `equals` compares the pointers: the same content in
    // another widget object makes a different state.
    const auto root = static_cast<std::uint32_t>(std::hash<const void*>{}(rootWidget.get()));
    std::uint32_t h = static_cast<std::uint32_t>(hashOf(loading));
    h = 31u * h + static_cast<std::uint32_t>(caseId ? hashOf(*caseId) : 0);
    return static_cast<std::int32_t>(31u * h + root);
}

std::string WidgetHostState::Opened::toString() const {
    return std::string("Opened(loading=") + (loading ? "true" : "false") +
           ", caseId=" + caseId.value_or("null") +
           ", rootWidget=" + (rootWidget ? rootWidget->id().toString() : "null") + ")";
}

}  // namespace orvane::view
