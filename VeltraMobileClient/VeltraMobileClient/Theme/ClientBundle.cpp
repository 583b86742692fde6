#include "VeltraMobileClient/VeltraMobileClient/Theme/ClientBundle.h"

#include <string>

#include "Platform/Foundation/Bundle.h"
#include "Platform/UIKit/UIImage.h"

std::shared_ptr<Bundle> clientBundle() {
    if (auto bundle = Bundle::withIdentifier(clientBundleIdentifier))
        return bundle;
    auto main = Bundle::main();
    return main ? Bundle::make(main->privateFrameworksPath() / "VeltraMobileClient.framework")
                : nullptr;
}

std::shared_ptr<UIImage> imageNamed(std::string_view name, const std::shared_ptr<Bundle>& bundle) {
    if (!bundle || name.empty())
        return nullptr;
    for (const char* suffix : {"", "@2x", "@3x"}) {
        const auto path = bundle->pathForResource(std::string(name) + suffix, "png");
        if (auto image = path ? UIImage::contentsOfFile(*path) : nullptr) {
            image->setName(std::string(name));
            return image;
        }
    }
    return nullptr;
}
