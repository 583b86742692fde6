/*
 * Decides at construction whether this launch erases stored data, and holds back callbacks until
 * the erasing is done. The plug-in manager's completion runs those callbacks in the order they
 * were added.
 */
#include "VeltraMobileClient/VeltraMobileClient/Shell/Application/VKAApplication.h"

#include <algorithm>

#include "Platform/Foundation/UserDefaults.h"
#include "VeltraMobileSDK/Sources/Core/VKTApplicationPluginManager.h"
#include "VeltraMobileSDK/Sources/Core/VKTLog.h"

VKAApplication::VKAApplication(std::vector<std::string> arguments,
                               std::shared_ptr<VKTApplicationPluginManager> plugins)
    : arguments_(std::move(arguments)) {
    VKTLogInfo("VKAApplication", launchMessage);
    auto defaults = UserDefaults::standard();
    const bool reset =
        defaults->boolForKey(resetDataOnNextLaunchKey) || hasArgument(clearAppDataArgument);
    if (!plugins)
        plugins = VKTApplicationPluginManager::shared();
    if (!reset) {
        plugins->clearDataIfNeeded();
        return;
    }
    // Cleared before the erasing starts, so one request gives one reset and the delegate's check
    // of the same key does not end this process too.
    defaults->setBool(false, resetDataOnNextLaunchKey);
    defaults->removeObject(assignmentsCollapsedKey);
    (void)defaults->synchronize();
    // Set before the call, so that a completion running inside it is not overwritten.
    reset_->running = true;
    plugins->clearData([reset = reset_] {
        reset->running = false;
        // With the list taken out first, a callback may register another without changing the list
        // being walked.
        auto waiting = std::exchange(reset->waiting, {});
        for (auto& then : waiting)
            then();
    });
}

bool VKAApplication::hasArgument(std::string_view argument) const {
    return std::find(arguments_.begin(), arguments_.end(), argument) != arguments_.end();
}

void VKAApplication::whenDataResetFinished(UniqueFunction<void()> then) {
    if (!reset_->running)
        return then();
    reset_->waiting.push_back(std::move(then));
}
