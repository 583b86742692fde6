// Apart from the plug-in: the configuration's layout type and the navigation's are declared in
// headers that one translation unit cannot include together.
#include "VeltraMobileClient/VeltraMobileClient/Shell/Configuration/VKAConfiguration.h"
#include "VeltraMobileClient/VeltraMobileClient/Shell/Configuration/VKAConfigurationManager.h"
#include "VeltraMobileClient/VeltraMobileClient/Shell/Plugins/ApplicationPlugin.h"

namespace VeltraMobileClient {

std::optional<ConfiguredFeatureSwitches> configurationManagerFeatureSwitches() {
    const auto configuration = VKAConfigurationManager::defaultManager()->configuration();
    if (!configuration)
        return std::nullopt;
    const auto& layout = *configuration->layout();
    return ConfiguredFeatureSwitches{layout.actionSheets.enabled, layout.header.hidden,
                                     layout.type == VKALayoutType::legacy,
                                     configuration->offline()->enabled};
}

}  // namespace VeltraMobileClient
