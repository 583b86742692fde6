/*
 * Carries the portal's search settings to the code that searches. After launch it listens for the
 * portal configuration notification, reads the "search" object from the metadata, keeps the result
 * and passes the phrase length to the remote index through the coordinator's queue. Other code
 * reads the settings through currentConfiguration.
 */
#include "VeltraMobileClient/VeltraMobileClient/Search/SearchAppPlugin.h"

#include <boost/json.hpp>

#include "Platform/Foundation/Dispatch.h"
#include "Platform/Foundation/NotificationCenter.h"
#include "VeltraMobileClient/VeltraMobileClient/Notifications/NotificationsApplicationPlugin.h"
#include "VeltraMobileClient/VeltraMobileClient/Search/LocalSearchIndex.h"
#include "VeltraMobileClient/VeltraMobileClient/Search/RemoteSearchIndex.h"
#include "VeltraMobileClient/VeltraMobileClient/Search/SearchIndexCoordinator.h"
#include "VeltraMobileClient/VeltraMobileClient/Search/SearchPhraseStore.h"
#include "VeltraMobileClient/VeltraMobileClient/Theme/PortalMetadata.h"
#include "VeltraMobileSDK/Sources/Core/VKTApplicationPluginManager.h"
#include "VeltraMobileSDK/Sources/Core/VKTLog.h"

VKT_REGISTER_APPLICATION_PLUGIN(SearchAppPlugin, "SearchAppPlugin");

bool SearchAppPlugin::applicationWillFinishLaunching(UIApplication& application,
                                                     const LaunchOptions& options) {
    declareFeature([] { return std::optional<std::string>(searchFeature); });
    return VKTApplicationPlugin::applicationWillFinishLaunching(application, options);
}

bool SearchAppPlugin::applicationDidFinishLaunching(UIApplication& application,
                                                    const LaunchOptions& options) {
    VKTApplicationPlugin::applicationDidFinishLaunching(application, options);
    // The block holds a bare this, so the plug-in must live as long as the observation, whose
    // token it keeps in observers_.
    observers_.push_back(NotificationCenter::defaultCenter()->addObserver(
        NotificationsApplicationPlugin::portalConfigurationNotification, nullptr,
        [this](const Notification& notification) { didUpdatePortalConfiguration(notification); }));
    return true;
}

void SearchAppPlugin::didUpdatePortalConfiguration(const Notification& notification) {
    // Missing metadata, a missing "search" and a "search" that is no object all reach fromJSON as
    // an empty object, which then decides whether that is acceptable.
    boost::json::object search;
    if (const auto metadata = PortalMetadata::object(notification.userInfo)) {
        if (const auto* value = metadata->if_contains("search"); value && value->is_object())
            search = value->get_object();
    }
    auto configuration = SearchConfiguration::fromJSON(search);
    // Returning here leaves the remote index with its old phrase length too, so it stays in step
    // with the kept configuration.
    if (!configuration) {
        VKTLogError(*this, [&] {
            return "Updating search configuration failed with error: " +
                   configuration.error()->localizedDescription() + ".";
        });
        return;
    }
    configuration_ = std::move(configuration.value());
    const auto length = configuration_->remoteSearchPhraseLength;
    const auto& coordinator = SearchIndexCoordinator::shared();
    // The list of indices is read on the coordinator's queue. Because the call waits, the new
    // length is in force when this method returns; a search reads it on the remote index's own
    // queue, which is why it is atomic there.
    coordinator->queue()->sync([&] {
        for (const auto& index : coordinator->indices()) {
            if (auto remote = std::dynamic_pointer_cast<RemoteSearchIndex>(index)) {
                remote->setMinimumPhraseLength(length);
                // The length goes to the first remote index in the list alone.
                break;
            }
        }
    });
}

// Both removals are done before completion is called, on the calling thread. The configuration in
// memory is kept.
void SearchAppPlugin::clearData(CompletionHandler<void()> completion) {
    SearchPhraseStore::clear();
    LocalSearchIndex::removeFiles();
    completion();
}

// Gives nothing in three cases: there is no manager yet, the manager has no such plug-in, or no
// valid configuration has arrived. The caller gets a copy, which later notifications do not
// change.
std::optional<SearchConfiguration> SearchAppPlugin::currentConfiguration() {
    const auto manager = VKTApplicationPluginManager::sharedIfCreated();
    const auto plugin = manager ? manager->plugin<SearchAppPlugin>() : nullptr;
    return plugin ? plugin->configuration() : std::nullopt;
}
