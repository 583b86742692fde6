#pragma once
// The connection settings of the SDK, one object for the process: the server and its REST and
// web URLs, channel, portal, tenant and application, classic or Skyramp (cloud) deployment, the
// target server version, and the shared HTTP cache and web-view process pool. The client fills
// it at start-up; every layer reads it from any thread.
//
// In Skyramp mode the seven per-application settings stay absent and the web URLs are not
// available; breaking that is a programming error that stops the process.

#include <array>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Platform/Foundation/Mutex.h"
#include "Platform/Foundation/Observable.h"
#include "Platform/Foundation/Observation.h"
#include "Platform/Foundation/URL.h"
#include "VeltraMobileSDK/Sources/Core/VKTVersion.h"

class Bundle;
class Error;
class VKTHTTPCache;
class WKProcessPool;

class VKTVeltra {
  public:
    // The settings that observers can watch, and the two derived web URLs.
    enum class Key {
        accessGroup,
        portal,
        channelId,
        bundledAccessGroup,
        navigationRule,
        serverURL,
        runtimeURL,
        serviceURL,
        tenantHash,
        applicationAlias,
        webURL,
        webSessionURL,
    };
    static constexpr std::size_t keyCount = 12;
    enum class ChangePhase { willChange, didChange };
    using Observer = std::function<void(Key key, ChangePhase phase)>;

    // The user-defaults key under which the host of the server (or runtime) URL is kept.
    static constexpr const char* serverURLDefaultsKey = "VKTServerURL";
    static constexpr const char* skyrampAPInotAccessibleErrorMsg =
        "API not accessible with Skyramp mode.";
    static constexpr const char* sdkBundleIdentifier = "com.veltra.VeltraMobileSDK";

    static const std::shared_ptr<VKTVeltra>& shared();

    // Per-application settings: absent by default, never set in Skyramp mode.
    std::optional<std::string> accessGroup() const;
    void setAccessGroup(std::optional<std::string> value);
    std::optional<std::string> portal() const;
    void setPortal(std::optional<std::string> value);
    // Sent as "Veltra-Channel-Id" on the requests that ask for it.
    std::optional<std::string> channelId() const;
    void setChannelId(std::optional<std::string> value);
    std::optional<std::string> bundledAccessGroup() const;
    void setBundledAccessGroup(std::optional<std::string> value);
    std::optional<std::string> navigationRule() const;
    void setNavigationRule(std::optional<std::string> value);
    std::optional<std::string> tenantHash() const;
    void setTenantHash(std::optional<std::string> value);
    std::optional<std::string> applicationAlias() const;
    void setApplicationAlias(std::optional<std::string> value);

    // Setting either URL keeps its host in the standard user defaults under "VKTServerURL"
    // (removed when the URL has no host).
    std::optional<URL> serverURL() const;
    void setServerURL(std::optional<URL> value);
    std::optional<URL> runtimeURL() const;
    void setRuntimeURL(std::optional<URL> value);
    // Derived from the server URL and tenant outside Skyramp mode; stored, and settable, only in
    // Skyramp mode.
    std::optional<URL> serviceURL() const;
    void setServiceURL(std::optional<URL> value);
    // Not available in Skyramp mode.
    std::optional<URL> webURL() const;
    std::optional<URL> webSessionURL() const;

    // 8.5.0 by default; 8.3 and later select "KXAuth" and the "mobile" session path.
    VKTVersion targetServerVersion() const;
    void setTargetServerVersion(VKTVersion version);
    bool orvaneUIMode() const;
    void setOrvaneUIMode(bool value);
    bool debuggable() const;
    void setDebuggable(bool value);
    bool skyrampMode() const;
    void setSkyrampMode(bool value);

    // Shared resources; the HTTP and web-view layers supply their defaults.
    std::shared_ptr<VKTHTTPCache> httpCache() const;
    void setHTTPCache(std::shared_ptr<VKTHTTPCache> cache);
    std::shared_ptr<WKProcessPool> webViewProcessPool() const;
    void setWebViewProcessPool(std::shared_ptr<WKProcessPool> pool);

    // "CFBundleVersion" and "CFBundleShortVersionString" of the SDK's bundle, read once (0.0.0
    // without a bundle or entry).
    VKTVersion buildVersion() const;
    VKTVersion version() const;
    // The bundle with the identifier "com.veltra.VeltraMobileSDK" among the known bundles, else
    // the main bundle's "Frameworks/VeltraMobileSDK.framework"; null when neither exists.
    static std::shared_ptr<Bundle> sdkBundle();

    // The User-Agent text of every SDK request and web view, built once and rebuilt when the
    // application plug-ins' features change (VKTUserAgent.h). Any thread.
    std::string userAgent() const;
    // A fresh text; the cached one is left alone. Main thread.
    std::string makeUserAgent() const;

    // Registers the device's remote-notification token with the server
    // (RegisterPushTokenRequest.h). Main thread.
    void registerPushToken(const std::vector<std::uint8_t>& token,
                           std::function<void(std::shared_ptr<const Error>)> completion = nullptr);

    // Observers hear will-change before and did-change after each change of the key, also when a
    // setting that the key derives from changes; they run on the setting thread.
    [[nodiscard]] ObservationToken addObserver(Key key, Observer observer);
    // "serverURL", "webSessionURL", ...
    static std::string_view keyName(Key key);

    VKTVeltra();
    VKTVeltra(const VKTVeltra&) = delete;
    VKTVeltra& operator=(const VKTVeltra&) = delete;

  private:
    struct Settings {
        std::optional<std::string> accessGroup, portal, channelId, bundledAccessGroup,
            navigationRule, tenantHash, applicationAlias;
        std::optional<URL> serverURL, runtimeURL, skyrampZTURL;
        VKTVersion targetServerVersion{8, 5, 0};
        bool orvaneUIMode = false;
        bool debuggable = false;
        bool skyrampMode = false;
        std::shared_ptr<VKTHTTPCache> httpCache;
        std::shared_ptr<WKProcessPool> webViewProcessPool;
    };

    Settings snapshot() const;
    // Will-change for `keys`, then `change` under the lock, then did-change.
    template <class Change>
    void change(const std::vector<Key>& keys, Change&& change);
    void notify(const std::vector<Key>& keys, ChangePhase phase);
    void setApplicationSetting(Key key, std::optional<std::string> Settings::*field,
                               std::optional<std::string> value);
    static void storeHost(const std::optional<URL>& url);
    std::optional<URL> withTenantPath(std::optional<URL> url, const Settings& settings,
                                      std::optional<std::string_view> extraComponent,
                                      bool webSuffix) const;
    std::optional<URL> webBase(const Settings& settings) const;
    VKTVersion bundleVersion(const char* key, std::optional<VKTVersion>& cache) const;

    mutable veltra::Mutex mutex_;
    Settings settings_ GUARDED_BY(mutex_);
    // Under mutex_, in bundleVersion(), which the analysis cannot see through the reference.
    mutable std::optional<VKTVersion> buildVersion_;
    mutable std::optional<VKTVersion> version_;
    // Thread-safe themselves (each takes its own lock): not guarded.
    std::array<veltra::CallbackList<Key, ChangePhase>, keyCount> observers_;
};
