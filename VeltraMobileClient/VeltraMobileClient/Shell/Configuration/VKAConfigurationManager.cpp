/*
 * Replaces the configuration in force and copies its values into the SDK objects handed to the
 * constructor. A change runs in a fixed order on the main thread: first notification, pointer swap
 * under the mutex, SDK settings, second notification. By the second one, a non-null configuration
 * has therefore already reached the SDK. Other threads share only the configuration pointer, which
 * they copy out under the same mutex.
 */
#include "VeltraMobileClient/VeltraMobileClient/Shell/Configuration/VKAConfigurationManager.h"

#include "Platform/Foundation/Mutex.h"
#include "Platform/Foundation/NoDestructor.h"
#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/Foundation/Precondition.h"
#include "VeltraMobileClient/VeltraMobileClient/Shell/Configuration/VKAConfiguration.h"
#include "VeltraMobileSDK/Sources/Core/ProcessStateForTesting.h"
#include "VeltraMobileSDK/Sources/Core/VKTDiagnostics.h"
#include "VeltraMobileSDK/Sources/Core/VKTPrecondition.h"
#include "VeltraMobileSDK/Sources/Core/VKTVeltra.h"

namespace {

// The bound is inclusive: 8.6.0 itself needs a channel identifier, 8.5 does not.
constexpr VKTVersion firstVersionWithChannels{8, 6, 0};

ResettableShared<VKAConfigurationManager>& defaultInstance() {
    static NoDestructor<ResettableShared<VKAConfigurationManager>> instance;
    return *instance;
}

}  // namespace

const std::shared_ptr<VKAConfigurationManager>& VKAConfigurationManager::defaultManager() {
    return defaultInstance().get([] {
        return make(VKTVeltra::shared(), VKTDiagnostics::shared(),
                    NotificationCenter::defaultCenter());
    });
}

void VKAConfigurationManager::resetDefaultManagerForTesting() {
    defaultInstance().reset();
}

std::shared_ptr<VKAConfigurationManager> VKAConfigurationManager::make(
    std::shared_ptr<VKTVeltra> veltra, std::shared_ptr<VKTDiagnostics> diagnostics,
    std::shared_ptr<NotificationCenter> notificationCenter) {
    return std::make_shared<VKAConfigurationManager>(std::move(veltra), std::move(diagnostics),
                                                     std::move(notificationCenter));
}

VKAConfigurationManager::VKAConfigurationManager(
    std::shared_ptr<VKTVeltra> veltra, std::shared_ptr<VKTDiagnostics> diagnostics,
    std::shared_ptr<NotificationCenter> notificationCenter)
    : veltra_(std::move(veltra)),
      diagnostics_(std::move(diagnostics)),
      notificationCenter_(std::move(notificationCenter)) {}

std::shared_ptr<VKAConfiguration> VKAConfigurationManager::configuration() const {
    veltra::MutexLock lock(mutex_);
    return configuration_;
}

// Notifications are posted with the mutex released, so an observer can call configuration() from
// its handler. During the first post it still gets the old configuration.
void VKAConfigurationManager::setConfiguration(std::shared_ptr<VKAConfiguration> configuration) {
    VKTPreconditionIsMainThread();
    notificationCenter_->post(willChangeConfigurationNotification, this);
    std::shared_ptr<VKAConfiguration> replaced;
    {
        veltra::MutexLock lock(mutex_);
        // Copied, not moved, because the parameter is still needed below to update the SDK.
        replaced = std::exchange(configuration_, configuration);
    }
    // The replaced configuration may be the last reference: released outside the lock.
    replaced.reset();
    if (configuration)
        updateSDKSettings(*configuration);
    notificationCenter_->post(didChangeConfigurationNotification, this);
}

void VKAConfigurationManager::updateSDKSettings(const VKAConfiguration& configuration) {
    const auto& skyramp = *configuration.skyramp();
    VKTVeltra& veltra = *veltra_;
    // Only one of the two URLs is written, so the other keeps whatever the SDK held before.
    if (skyramp.enabled)
        veltra.setRuntimeURL(skyramp.runtimeURL);
    else
        veltra.setServerURL(configuration.applicationURL());
    veltra.setSkyrampMode(skyramp.enabled);
    // Without a version in the configuration the SDK keeps its current one, and the channel check
    // at the end then works with that.
    if (const auto& version = configuration.targetServerVersion())
        veltra.setTargetServerVersion(VKTVersion(*version));
    diagnostics_->setLevel(configuration.log()->logLevel);
    veltra.setDebuggable(configuration.debuggable());

    // This branch ends the update: access groups, portal, channel, navigation rule, tenant and
    // alias are not written, and the channel check is not reached.
    if (skyramp.enabled) {
        VKTPrecondition(configuration.orvane(), skyrampNeedsOrvaneMessage);
        veltra.setOrvaneUIMode(true);
        veltra.setServiceURL(skyramp.ztApiURL);
        return;
    }
    veltra.setAccessGroup(configuration.accessGroup());
    veltra.setPortal(configuration.portal());
    veltra.setBundledAccessGroup(configuration.bundledAccessGroup());
    veltra.setChannelId(configuration.channelId());
    // An absent rule leaves the SDK's present rule in place, unlike the optional texts around it,
    // which are passed on even when unset.
    if (const auto& rule = configuration.layout()->tabBar.navigationRule)
        veltra.setNavigationRule(rule);
    veltra.setOrvaneUIMode(configuration.orvane());
    veltra.setTenantHash(configuration.tenantHash());
    veltra.setApplicationAlias(configuration.applicationAlias());

    // Version and channel are read back from the SDK, not from the configuration, so the check
    // sees the values really in force. It has to stay after the setters above.
    if (veltra.targetServerVersion() < firstVersionWithChannels)
        return;
    const auto channelId = veltra.channelId();
    if (!channelId || channelId->empty())
        veltra::fatalError(channelIdentifierRequiredMessage);
}
