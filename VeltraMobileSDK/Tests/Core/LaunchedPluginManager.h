#pragma once
// The application plug-in manager as a program makes it at launch: the shared manager read from
// a bundle whose Info.plist lists one plug-in class, then told that the launch has finished.

#include <cstdlib>
#include <fstream>
#include <memory>
#include <optional>
#include <string>

#include "LoopbackServer/TemporaryDirectory.h"
#include "Platform/UIKit/UIApplication.h"
#include "VeltraMobileSDK/Sources/Core/VKTApplicationPluginManager.h"

inline std::shared_ptr<VKTApplicationPluginManager> launchedPluginManager(
    const std::string& bundleName, const std::string& pluginClass) {
    TemporaryDirectory bundle("launched-app");
    std::ofstream(bundle.path() / "Info.plist") << R"(<?xml version="1.0" encoding="UTF-8"?>
<plist version="1.0"><dict><key>CFBundleName</key><string>)"
                                                << bundleName << R"(</string>
<key>VKTApplicationPluginClasses</key><array><string>)"
                                                << pluginClass << R"(</string></array>
</dict></plist>)";
    setenv("VELTRA_BUNDLE", bundle.path().c_str(), 1);
    auto manager = VKTApplicationPluginManager::shared();
    unsetenv("VELTRA_BUNDLE");
    auto& application = *UIApplication::shared();
    manager->applicationWillFinishLaunching(application, std::nullopt);
    manager->applicationDidFinishLaunching(application, std::nullopt);
    return manager;
}
