#pragma once
// Holds the skin in force and carries it onto the platform's controls through appearance proxies:
// the page's web view and its spinner inside web-view components, and the navigation and tab bars
// inside the SDK's screens. Each application is announced before and after, and the key window's
// root view is then re-added so that views on screen take the new appearance.

#include <memory>
#include <mutex>
#include <optional>

#include "Platform/Foundation/Mutex.h"
#include "VeltraMobileSDK/Sources/ViewComponents/VKTSkin.h"

class VKTSkinManager {
  public:
    // Posted with the manager as object and no user information.
    static constexpr const char* willApplySkinNotification =
        "VKTAppearanceProxyWillApplySkinNotification";
    static constexpr const char* didApplySkinNotification =
        "VKTAppearanceProxyDidApplySkinNotification";

    static std::shared_ptr<VKTSkinManager> shared();
    virtual ~VKTSkinManager() = default;

    // Any thread.
    std::shared_ptr<VKTSkin> skin() const;
    // Main thread only.
    virtual void apply(std::shared_ptr<VKTSkin> skin);

    void styleNavigationBar(const VKTSkinStyle& style);
    void styleTabBar(const std::optional<VKTSkinStyle>& inactiveStyle,
                     const std::optional<VKTSkinStyle>& activeStyle);

  private:
    void setSkin(std::shared_ptr<VKTSkin> skin);
    void styleWebViews(const VKTSkin& skin);

    mutable veltra::Mutex mutex_;
    std::shared_ptr<VKTSkin> skin_ GUARDED_BY(mutex_);
};
