/*
 * Keeps one factory per layout type in a process-wide map, which registerLayout fills and layout
 * reads to build a layout on request.
 */
#include "VeltraMobileClient/VeltraMobileClient/Navigation/ApplicationLayout.h"

#include <map>

#include "Platform/Foundation/NoDestructor.h"
#include "VeltraMobileSDK/Sources/Core/VKTPrecondition.h"

namespace {

// Guarded by the main-thread precondition alone: registration happens at launch.
std::map<VKALayoutType, ApplicationLayout::Factory>& registeredLayouts() {
    static NoDestructor<std::map<VKALayoutType, ApplicationLayout::Factory>> layouts;
    return *layouts;
}

}  // namespace

// Registering a type again replaces its factory, and an empty factory removes the entry, so a
// stored factory can be called without a check.
void ApplicationLayout::registerLayout(Factory factory, VKALayoutType type) {
    VKTPreconditionIsMainThread();
    if (factory)
        registeredLayouts()[type] = std::move(factory);
    else
        registeredLayouts().erase(type);
}

std::shared_ptr<ApplicationLayout> ApplicationLayout::layout(VKALayoutType type) {
    VKTPreconditionIsMainThread();
    const auto& layouts = registeredLayouts();
    auto found = layouts.find(type);
    return found == layouts.end() ? nullptr : found->second();
}
