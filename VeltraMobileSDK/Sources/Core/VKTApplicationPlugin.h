#pragma once
// An application plug-in: an object that receives every application-delegate callback without
// being the delegate. The SDK and each library ship plug-in classes, register them by name, and
// list the names under "VKTApplicationPluginClasses" in their bundle's Info.plist; the plug-in
// manager creates one of each at launch. Plug-ins also declare features, which go into the user
// agent, and erase their data when the application's data is cleared.
//
// The callbacks are those of UIApplicationDelegate; a plug-in answers all of them, with the
// defaults there unless it overrides them. Plug-ins live on the main thread.

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "Platform/Foundation/CompletionHandler.h"
#include "Platform/Foundation/Mutex.h"
#include "Platform/UIKit/UIApplicationDelegate.h"
#include "Platform/UIKit/UIResponder.h"

class VKTApplicationPlugin : public UIResponder, public UIApplicationDelegate {
  public:
    using FeatureDeclaration = std::function<std::set<std::string>()>;

    VKTApplicationPlugin() = default;

    UIApplicationDelegateMethods implementedMethods() const override {
        return allUIApplicationDelegateMethods();
    }

    // Erases what the plug-in keeps for the user, then calls the completion once, on the main
    // thread. The default has nothing to erase.
    virtual void clearData(CompletionHandler<void()> completion) { completion(); }

    // The union of what every declaration answers now. Main thread.
    std::set<std::string> declaredFeatures() const;
    // A declaration of one feature, or none. Main thread; rebuilds the user agent.
    void declareFeature(std::function<std::optional<std::string>()> declaration);
    // Main thread; rebuilds the user agent.
    void declareFeatures(FeatureDeclaration declaration);
    // Any thread, without waiting for the main thread; rebuilds the user agent.
    void clearDeclaredFeatures();

    // The unqualified class name; log lines written with the plug-in as tag show it.
    virtual std::string description() const;

  private:
    // Changed on the main thread, except that clearDeclaredFeatures() may empty it from any.
    mutable veltra::Mutex declarationsMutex_;
    std::vector<FeatureDeclaration> declarations_ GUARDED_BY(declarationsMutex_);
};

// Makes a plug-in class creatable by the name that Info.plist lists: write
//   VKT_REGISTER_APPLICATION_PLUGIN(MyPlugin, "MyPlugin");
// at namespace scope in the class's source file. Classes that share an unqualified name register
// under "<CFBundleName>.<name>".
void VKTRegisterApplicationPluginClass(
    std::string name, std::function<std::shared_ptr<VKTApplicationPlugin>()> factory);

#define VKT_REGISTER_APPLICATION_PLUGIN(Class, Name) \
    VKT_REGISTER_APPLICATION_PLUGIN_AS(              \
        Class, Name, VKT_PLUGIN_JOIN(vktApplicationPluginRegistered, __COUNTER__))
#define VKT_PLUGIN_JOIN(a, b) VKT_PLUGIN_JOIN_(a, b)
#define VKT_PLUGIN_JOIN_(a, b) a##b
#define VKT_REGISTER_APPLICATION_PLUGIN_AS(Class, Name, Variable)                          \
    [[maybe_unused]] static const bool Variable = [] {                                     \
        VKTRegisterApplicationPluginClass(Name, [] { return std::make_shared<Class>(); }); \
        return true;                                                                       \
    }()
