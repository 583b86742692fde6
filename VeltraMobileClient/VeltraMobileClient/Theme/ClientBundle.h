#pragma once
// The client library's own bundle of resources (theme definition, fonts, images).

#include <memory>

class Bundle;

inline constexpr const char* clientBundleIdentifier = "com.veltra.VeltraMobileClient";

// The registered bundle of that identifier, else the main bundle's
// "Frameworks/VeltraMobileClient.framework"; null when neither exists.
std::shared_ptr<Bundle> clientBundle();
