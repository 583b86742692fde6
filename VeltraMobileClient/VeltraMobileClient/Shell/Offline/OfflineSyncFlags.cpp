#include "VeltraMobileClient/VeltraMobileClient/Shell/Offline/OfflineSyncFlags.h"

#include "VeltraMobileClient/VeltraMobileClient/Shell/Configuration/VKAConfiguration.h"
#include "VeltraMobileClient/VeltraMobileClient/Shell/Configuration/VKAConfigurationManager.h"

OfflineSyncFlags offlineSyncFlagsInForce() {
    const auto configuration = VKAConfigurationManager::defaultManager()->configuration();
    if (!configuration)
        return {};
    const auto& offline = configuration->offline();
    const bool offlineMode = offline && offline->enabled;
    const bool clientStore = offline && offline->clientStore.enabled;
    return {offlineMode, offlineMode || clientStore, configuration->orvane()};
}
