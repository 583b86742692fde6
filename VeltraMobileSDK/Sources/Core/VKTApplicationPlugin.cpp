#include "VeltraMobileSDK/Sources/Core/VKTApplicationPlugin.h"

#include "Platform/Foundation/Dispatch.h"
#include "VeltraMobileSDK/Sources/Core/VKTPrecondition.h"
#include "VeltraMobileSDK/Sources/Core/VKTTypeName.h"
#include "VeltraMobileSDK/Sources/Core/VKTUserAgent.h"

std::set<std::string> VKTApplicationPlugin::declaredFeatures() const {
    VKTPreconditionIsMainThread();
    std::set<std::string> features;
    for (const auto& declaration : declarations_) {
        auto declared = declaration();
        features.insert(declared.begin(), declared.end());
    }
    return features;
}

void VKTApplicationPlugin::declareFeature(std::function<std::optional<std::string>()> declaration) {
    VKTPreconditionIsMainThread();
    declarations_.push_back([declaration = std::move(declaration)]() -> std::set<std::string> {
        auto feature = declaration();
        if (!feature)
            return {};
        return {*feature};
    });
    VKTUserAgent::refresh();
}

void VKTApplicationPlugin::declareFeatures(FeatureDeclaration declaration) {
    VKTPreconditionIsMainThread();
    declarations_.push_back(std::move(declaration));
    VKTUserAgent::refresh();
}

void VKTApplicationPlugin::clearDeclaredFeatures() {
    // The list is main-thread state; callers on other threads wait for the main queue.
    if (Thread::isMainThread()) {
        declarations_.clear();
    } else {
        DispatchQueue::main()->sync([this] { declarations_.clear(); });
    }
    VKTUserAgent::refresh();
}

std::string VKTApplicationPlugin::description() const {
    return VKTUnqualifiedTypeName(typeid(*this));
}
