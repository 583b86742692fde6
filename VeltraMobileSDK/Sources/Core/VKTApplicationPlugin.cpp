#include "VeltraMobileSDK/Sources/Core/VKTApplicationPlugin.h"

#include "Platform/Foundation/Dispatch.h"
#include "Platform/Foundation/Mutex.h"
#include "VeltraMobileSDK/Sources/Core/VKTPrecondition.h"
#include "VeltraMobileSDK/Sources/Core/VKTTypeName.h"
#include "VeltraMobileSDK/Sources/Core/VKTUserAgent.h"

std::set<std::string> VKTApplicationPlugin::declaredFeatures() const {
    VKTPreconditionIsMainThread();
    std::vector<FeatureDeclaration> declarations;
    {
        veltra::MutexLock lock(declarationsMutex_);
        declarations = declarations_;
    }
    // The callbacks run unlocked: one may declare or clear in turn.
    std::set<std::string> features;
    for (const auto& declaration : declarations) {
        auto declared = declaration();
        features.insert(declared.begin(), declared.end());
    }
    return features;
}

void VKTApplicationPlugin::declareFeature(std::function<std::optional<std::string>()> declaration) {
    declareFeatures([declaration = std::move(declaration)]() -> std::set<std::string> {
        auto feature = declaration();
        if (!feature)
            return {};
        return {*feature};
    });
}

void VKTApplicationPlugin::declareFeatures(FeatureDeclaration declaration) {
    VKTPreconditionIsMainThread();
    {
        veltra::MutexLock lock(declarationsMutex_);
        declarations_.push_back(std::move(declaration));
    }
    VKTUserAgent::refresh();
}

void VKTApplicationPlugin::clearDeclaredFeatures() {
    // Emptied at once on the calling thread: waiting for the main queue here would hang a caller
    // that the main thread waits for (an operation, or the plug-in manager's creation).
    std::vector<FeatureDeclaration> dropped;
    {
        veltra::MutexLock lock(declarationsMutex_);
        dropped.swap(declarations_);
    }
    VKTUserAgent::refresh();
}

std::string VKTApplicationPlugin::description() const {
    return VKTUnqualifiedTypeName(typeid(*this));
}
