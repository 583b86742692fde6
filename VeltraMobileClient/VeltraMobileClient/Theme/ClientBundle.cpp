/*
 * Resolves the client's resource bundle afresh on every call, caching nothing, so a bundle
 * registered later takes precedence from then on.
 */
#include "VeltraMobileClient/VeltraMobileClient/Theme/ClientBundle.h"

#include "Platform/Foundation/Bundle.h"

std::shared_ptr<Bundle> clientBundle() {
    if (auto bundle = Bundle::withIdentifier(clientBundleIdentifier))
        return bundle;
    auto main = Bundle::main();
    return main ? Bundle::make(main->privateFrameworksPath() / "VeltraMobileClient.framework")
                : nullptr;
}
