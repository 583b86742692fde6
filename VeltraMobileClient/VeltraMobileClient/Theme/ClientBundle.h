#pragma once
// The client library's own bundle of resources (theme definition, fonts, images).

#include <memory>
#include <string_view>

class Bundle;
class UIImage;

inline constexpr const char* clientBundleIdentifier = "com.veltra.VeltraMobileClient";

// The registered bundle of that identifier, else the main bundle's
// "Frameworks/VeltraMobileClient.framework"; null when neither exists.
std::shared_ptr<Bundle> clientBundle();

// The image of the name among the bundle's resources ("<name>.png", else its "@2x" and "@3x"
// files), named after it; null when the bundle is null or has no such image.
std::shared_ptr<UIImage> imageNamed(std::string_view name, const std::shared_ptr<Bundle>& bundle);
