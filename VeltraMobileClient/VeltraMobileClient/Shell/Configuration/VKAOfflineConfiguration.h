#pragma once
// The "offline" section of the client configuration (offline mode and its client store) and the
// "skyramp" section (cloud mode, against the cloud deployment of the server).

#include <optional>
#include <tuple>

#include "Platform/Foundation/URL.h"
#include "VeltraMobileClient/VeltraMobileClient/Shell/Configuration/ConfigurationCoding.h"

struct VKAClientStoreConfiguration {
    bool enabled = false;

    static constexpr auto fields() {
        using configuration_coding::field;
        return std::tuple{field("enabled", &VKAClientStoreConfiguration::enabled)};
    }
    bool operator==(const VKAClientStoreConfiguration&) const = default;
};

struct VKAOfflineConfiguration {
    VKAClientStoreConfiguration clientStore;
    bool enabled = false;
    bool missingResourceAlert = true;

    static constexpr auto fields() {
        using configuration_coding::field;
        using Self = VKAOfflineConfiguration;
        return std::tuple{field("clientStore", &Self::clientStore),
                          field("enabled", &Self::enabled),
                          field("missingResourceAlert", &Self::missingResourceAlert)};
    }
    // Offline mode works through the client store, whatever its own section says.
    static void didDecode(VKAOfflineConfiguration& section,
                          const configuration_coding::DecodingContainer&) {
        if (section.enabled)
            section.clientStore.enabled = true;
    }
    bool operator==(const VKAOfflineConfiguration&) const = default;
};

struct VKASkyrampConfiguration {
    bool enabled = false;
    std::optional<URL> runtimeURL;
    std::optional<URL> ztApiURL;

    static constexpr auto fields() {
        using configuration_coding::field;
        using Self = VKASkyrampConfiguration;
        return std::tuple{field("enabled", &Self::enabled, /*required=*/true),
                          field("runtimeURL", &Self::runtimeURL),
                          field("ztApiURL", &Self::ztApiURL)};
    }
    bool operator==(const VKASkyrampConfiguration&) const = default;
};
