/*
 * Holds the two sections as plain structs with defaults, which the generic codec reads and writes
 * through their fields() tables.
 */
#pragma once
// The "components" section (settings of the SDK's view components) and the "log" section (how
// much the SDK's logging writes) of the client configuration.

#include <tuple>

#include "VeltraMobileClient/VeltraMobileClient/Shell/Configuration/ConfigurationCoding.h"
#include "VeltraMobileSDK/Sources/Core/VKTDiagnosticLevel.h"

struct VKAWebViewComponentConfiguration {
    bool refreshEnabled = true;

    static constexpr auto fields() {
        using configuration_coding::field;
        return std::tuple{
            field("refreshEnabled", &VKAWebViewComponentConfiguration::refreshEnabled)};
    }
    bool operator==(const VKAWebViewComponentConfiguration&) const = default;
};

struct VKAComponentsConfiguration {
    // Nested by value: an empty "components" object leaves its defaults, and encoding writes
    // "webView" with "refreshEnabled" in any case.
    VKAWebViewComponentConfiguration webView;

    static constexpr auto fields() {
        using configuration_coding::field;
        return std::tuple{field("webView", &VKAComponentsConfiguration::webView)};
    }
    bool operator==(const VKAComponentsConfiguration&) const = default;
};

struct VKALogConfiguration {
    // `debug` applies only when the key is absent; a number or null under it is an error. The
    // codec handles this type itself, so it needs no EnumNames table.
    VKTDiagnosticLevel logLevel = VKTDiagnosticLevel::debug;

    static constexpr auto fields() {
        using configuration_coding::field;
        return std::tuple{field("logLevel", &VKALogConfiguration::logLevel)};
    }
    bool operator==(const VKALogConfiguration&) const = default;
};
