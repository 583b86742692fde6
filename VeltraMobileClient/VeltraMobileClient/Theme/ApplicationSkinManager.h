#pragma once
// Applies the server's skin at start (given, else cached from the last run, else the
// application's "initial-skin", else the SDK's default), runs the client's screen stylers after
// every applied skin, and keeps the portal's skin for the next start.

#include <filesystem>
#include <memory>
#include <vector>

#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/Foundation/PropertyList.h"

class Bundle;
class VKTSkin;
class VKTSkinManager;

class ApplicationSkinManagerStyling {
  public:
    virtual ~ApplicationSkinManagerStyling() = default;
    virtual void style(const VKTSkin& skin) = 0;
};

class ApplicationSkinManager : public std::enable_shared_from_this<ApplicationSkinManager> {
  public:
    // "com.veltra.VeltraMobileClient/Skin/cached-skin.json" under the caches folder.
    static std::filesystem::path cachedSkinPath();

    // The screen stylers, made once, in the order they run.
    static const std::vector<std::shared_ptr<ApplicationSkinManagerStyling>>& defaultHandlers();

    // The one the program keeps for the process (it restyles the screens after every skin the
    // portal sends): over the shared skin manager, the default stylers and the default centre.
    static std::shared_ptr<ApplicationSkinManager> shared();
    // Test-only: the next shared() is made anew, over the skin manager shared then; the previous
    // one goes, and with it its observations. Call it between tests, while nothing else runs.
    static void resetSharedForTesting();

    static std::shared_ptr<ApplicationSkinManager> make(
        std::shared_ptr<VKTSkinManager> skinManager,
        std::vector<std::shared_ptr<ApplicationSkinManagerStyling>> skinHandlers,
        std::shared_ptr<NotificationCenter> center = NotificationCenter::defaultCenter());

    void applySkin(std::shared_ptr<VKTSkin> skin);
    void didApplySkin();
    void didUpdatePortalConfiguration(const Notification& notification);

    // Throw when the file is missing, unreadable or no JSON; a top level that is no object
    // gives an empty dictionary.
    static PropertyList::Dictionary loadCachedSkin();
    static PropertyList::Dictionary loadSkin(const std::string& name, const Bundle& bundle);

  private:
    ApplicationSkinManager(std::shared_ptr<VKTSkinManager> skinManager,
                           std::vector<std::shared_ptr<ApplicationSkinManagerStyling>> skinHandlers)
        : skinManager_(std::move(skinManager)), skinHandlers_(std::move(skinHandlers)) {}

    std::shared_ptr<VKTSkinManager> skinManager_;
    std::vector<std::shared_ptr<ApplicationSkinManagerStyling>> skinHandlers_;
    ObservationToken skinObservation_;
    ObservationToken portalObservation_;
};
