/*
 * Holds the process's connection settings in one struct behind a mutex and derives the service and
 * web URLs from it on each read, so no derived URL can go stale. Setters of observable settings go
 * through change(), which announces the affected keys, edits under the lock and announces them
 * again; the plain flags and shared resources are written under the lock alone. The URL getters
 * work on a snapshot: webBase() picks the path by server version and alias, and withTenantPath()
 * appends the tenant. In Skyramp mode the service URL is a stored value instead.
 */
#include "VeltraMobileSDK/Sources/Core/VKTVeltra.h"

#include <vector>

#include "Platform/Foundation/Bundle.h"
#include "Platform/Foundation/Mutex.h"
#include "Platform/Foundation/NoDestructor.h"
#include "Platform/Foundation/UserDefaults.h"
#include "VeltraMobileSDK/Sources/Core/ProcessStateForTesting.h"
#include "VeltraMobileSDK/Sources/Core/VKTPrecondition.h"

namespace {

// Indexed by the numeric value of Key, so the order must match the enum exactly. A missing entry
// would still compile and leave an empty name at the end.
constexpr std::array<std::string_view, VKTVeltra::keyCount> keyNames = {
    "accessGroup",    "portal",           "channelId",  "bundledAccessGroup",
    "navigationRule", "serverURL",        "runtimeURL", "serviceURL",
    "tenantHash",     "applicationAlias", "webURL",     "webSessionURL",
};

// The keys whose values derive from `key`, notified with it.
std::vector<VKTVeltra::Key> affectedKeys(VKTVeltra::Key key) {
    using Key = VKTVeltra::Key;
    // This mirrors what the URL getters read: the server and tenant enter all three derived URLs,
    // the alias just the web ones, and the runtime URL none. A getter that starts to read another
    // setting needs its key added here.
    switch (key) {
        case Key::serverURL:
        case Key::tenantHash:
            return {key, Key::serviceURL, Key::webURL, Key::webSessionURL};
        case Key::applicationAlias:
            return {key, Key::webURL, Key::webSessionURL};
        default:
            return {key};
    }
}

// The HTML form's unreserved characters, and "%" so that an encoded tenant keeps its escapes.
const URLCharacterSet& tenantAllowed() {
    static const URLCharacterSet set(
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_.*%");
    return set;
}

const VKTVersion authenticationThreshold{8, 3, 0};

// The holder is never destroyed, so code that runs during process exit can still reach the
// settings.
ResettableShared<VKTVeltra>& sharedInstance() {
    static NoDestructor<ResettableShared<VKTVeltra>> instance;
    return *instance;
}

}  // namespace

const std::shared_ptr<VKTVeltra>& VKTVeltra::shared() {
    return sharedInstance().get([] { return std::make_shared<VKTVeltra>(); });
}

void resetSharedVeltraForTesting() {
    sharedInstance().reset();
}

VKTVeltra::VKTVeltra() = default;

std::string_view VKTVeltra::keyName(Key key) {
    return keyNames[static_cast<std::size_t>(key)];
}

// Each key has its own callback list, found by the key's numeric value; keyCount must therefore
// cover the whole enum.
ObservationToken VKTVeltra::addObserver(Key key, Observer observer) {
    return observers_[static_cast<std::size_t>(key)].add(std::move(observer));
}

void VKTVeltra::notify(const std::vector<Key>& keys, ChangePhase phase) {
    for (Key key : keys)
        observers_[static_cast<std::size_t>(key)].notify(key, phase);
}

template <class Change>
void VKTVeltra::change(const std::vector<Key>& keys, Change&& apply) {
    // Both notifications run outside the lock, because an observer may call a getter, which takes
    // mutex_ itself. During will-change such a getter still sees the old value, during did-change
    // the new one.
    notify(keys, ChangePhase::willChange);
    {
        veltra::MutexLock lock(mutex_);
        apply(settings_);
    }
    notify(keys, ChangePhase::didChange);
}

// A copy lets a URL be assembled from settings that belong together, without holding the lock
// during the path work.
VKTVeltra::Settings VKTVeltra::snapshot() const {
    veltra::MutexLock lock(mutex_);
    return settings_;
}

// MARK: - Per-application settings

void VKTVeltra::setApplicationSetting(Key key, std::optional<std::string> Settings::*field,
                                      std::optional<std::string> value) {
    // Clearing a setting is allowed in Skyramp mode; only a present value stops the process. The
    // check comes before change(), so a refused value is neither announced nor stored.
    VKTPrecondition(!(skyrampMode() && value), "");
    change(affectedKeys(key), [&](Settings& settings) { settings.*field = std::move(value); });
}

// Generates a locked getter and a notifying setter. The first argument names the getter, the
// Settings field and the Key alike, so all three must be spelled the same.
#define VKT_APPLICATION_SETTING(name, Name)                                  \
    std::optional<std::string> VKTVeltra::name() const {                     \
        veltra::MutexLock lock(mutex_);                                      \
        return settings_.name;                                               \
    }                                                                        \
    void VKTVeltra::set##Name(std::optional<std::string> value) {            \
        setApplicationSetting(Key::name, &Settings::name, std::move(value)); \
    }

VKT_APPLICATION_SETTING(accessGroup, AccessGroup)
VKT_APPLICATION_SETTING(portal, Portal)
VKT_APPLICATION_SETTING(channelId, ChannelId)
VKT_APPLICATION_SETTING(bundledAccessGroup, BundledAccessGroup)
VKT_APPLICATION_SETTING(navigationRule, NavigationRule)
VKT_APPLICATION_SETTING(tenantHash, TenantHash)
VKT_APPLICATION_SETTING(applicationAlias, ApplicationAlias)

#undef VKT_APPLICATION_SETTING

// MARK: - URLs

std::optional<URL> VKTVeltra::serverURL() const {
    veltra::MutexLock lock(mutex_);
    return settings_.serverURL;
}

void VKTVeltra::setServerURL(std::optional<URL> value) {
    change(affectedKeys(Key::serverURL), [&](Settings& settings) { settings.serverURL = value; });
    // Written after change() has returned, so did-change observers run before the stored host is
    // updated.
    storeHost(value);
}

std::optional<URL> VKTVeltra::runtimeURL() const {
    veltra::MutexLock lock(mutex_);
    return settings_.runtimeURL;
}

void VKTVeltra::setRuntimeURL(std::optional<URL> value) {
    change(affectedKeys(Key::runtimeURL), [&](Settings& settings) { settings.runtimeURL = value; });
    storeHost(value);
}

// Both URL setters write the same defaults key, so the latest call decides what it holds. Scheme,
// port and path are not kept.
void VKTVeltra::storeHost(const std::optional<URL>& url) {
    auto defaults = UserDefaults::standard();
    auto host = url ? url->host() : std::nullopt;
    if (host) {
        defaults->setObject(PropertyList(*host), serverURLDefaultsKey);
    } else {
        defaults->removeObject(serverURLDefaultsKey);
    }
}

std::optional<URL> VKTVeltra::serviceURL() const {
    auto settings = snapshot();
    // The stored URL is returned as it was set, with no service path or tenant added.
    if (settings.skyrampMode)
        return settings.skyrampZTURL;
    if (!settings.serverURL)
        return std::nullopt;
    // With the tenant "acme" the server's path gains "/KXRestService/acme"; without a tenant it
    // ends at "/KXRestService".
    return withTenantPath(settings.serverURL->appendingPathComponent("KXRestService"), settings,
                          std::nullopt, false);
}

void VKTVeltra::setServiceURL(std::optional<URL> value) {
    VKTPrecondition(skyrampMode(), "");
    change(affectedKeys(Key::serviceURL),
           [&](Settings& settings) { settings.skyrampZTURL = std::move(value); });
}

std::optional<URL> VKTVeltra::webBase(const Settings& settings) const {
    if (!settings.serverURL)
        return std::nullopt;
    // The threshold itself counts as new: 8.3.0 and the default 8.5.0 give "KXAuth", 8.2.9 gives
    // "KXMobileOAuth2".
    auto base = settings.serverURL->appendingPathComponent(
        settings.targetServerVersion >= authenticationThreshold ? "KXAuth" : "KXMobileOAuth2");
    // An empty alias is treated like an absent one, which avoids a path ending in "app/".
    if (settings.applicationAlias && !settings.applicationAlias->empty()) {
        base = base.appendingPathComponent("app/" + *settings.applicationAlias);
    }
    return base;
}

std::optional<URL> VKTVeltra::webURL() const {
    auto settings = snapshot();
    VKTPrecondition(!settings.skyrampMode, skyrampAPInotAccessibleErrorMsg);
    return withTenantPath(webBase(settings), settings, std::nullopt, true);
}

// For version 8.5.0, alias "sales" and tenant "acme" the path gains
// "/KXAuth/app/sales/mobile/acme/!STANDARD"; for 8.2.0 it gains
// "/KXMobileOAuth2/app/sales/acme/!STANDARD".
std::optional<URL> VKTVeltra::webSessionURL() const {
    auto settings = snapshot();
    VKTPrecondition(!settings.skyrampMode, skyrampAPInotAccessibleErrorMsg);
    std::optional<std::string_view> extra;
    if (settings.targetServerVersion >= authenticationThreshold)
        extra = "mobile";
    return withTenantPath(webBase(settings), settings, extra, true);
}

std::optional<URL> VKTVeltra::withTenantPath(std::optional<URL> url, const Settings& settings,
                                             std::optional<std::string_view> extraComponent,
                                             bool webSuffix) const {
    // The extra component goes in before the tenant check, so it is present even when no tenant is
    // set.
    if (extraComponent && url)
        url = url->appendingPathComponent(*extraComponent);
    // Without a tenant the "/!STANDARD" suffix is left out as well.
    if (!url || !settings.tenantHash || settings.tenantHash->empty())
        return url;
    URLComponents components(*url);
    // The path is joined in its encoded form so that nothing is escaped twice. A tenant "a/b"
    // becomes "a%2Fb" and stays one path segment, while one given as "a%2Fb" is kept as it is.
    auto path = components.percentEncodedPath() + "/" +
                addingPercentEncoding(*settings.tenantHash, tenantAllowed());
    if (webSuffix)
        path += "/!STANDARD";
    components.setPercentEncodedPath(std::move(path));
    return components.url();
}

// MARK: - Modes and versions

VKTVersion VKTVeltra::targetServerVersion() const {
    veltra::MutexLock lock(mutex_);
    return settings_.targetServerVersion;
}

void VKTVeltra::setTargetServerVersion(VKTVersion version) {
    // The version has no key of its own; observers learn of it through the web URLs, whose paths
    // depend on it.
    change({Key::webURL, Key::webSessionURL},
           [&](Settings& settings) { settings.targetServerVersion = version; });
}

bool VKTVeltra::orvaneUIMode() const {
    veltra::MutexLock lock(mutex_);
    return settings_.orvaneUIMode;
}

void VKTVeltra::setOrvaneUIMode(bool value) {
    change({Key::webURL, Key::webSessionURL},
           [&](Settings& settings) { settings.orvaneUIMode = value; });
}

bool VKTVeltra::debuggable() const {
    veltra::MutexLock lock(mutex_);
    return settings_.debuggable;
}

void VKTVeltra::setDebuggable(bool value) {
    // No key stands for this flag, so it is written without notifying anyone.
    veltra::MutexLock lock(mutex_);
    settings_.debuggable = value;
}

bool VKTVeltra::skyrampMode() const {
    veltra::MutexLock lock(mutex_);
    return settings_.skyrampMode;
}

void VKTVeltra::setSkyrampMode(bool value) {
    bool applicationSettingPresent = false;
    {
        veltra::MutexLock lock(mutex_);
        settings_.skyrampMode = value;
        const auto& s = settings_;
        // Presence counts, not content: a setting that holds an empty string is still set.
        applicationSettingPresent = s.accessGroup || s.portal || s.channelId ||
                                    s.bundledAccessGroup || s.navigationRule || s.tenantHash ||
                                    s.applicationAlias;
    }
    VKTPrecondition(!(value && applicationSettingPresent), "");
}

std::shared_ptr<VKTHTTPCache> VKTVeltra::httpCache() const {
    // The caller gets its own reference, so a cache replaced later stays alive for as long as it
    // is in use.
    veltra::MutexLock lock(mutex_);
    return settings_.httpCache;
}

void VKTVeltra::setHTTPCache(std::shared_ptr<VKTHTTPCache> cache) {
    veltra::MutexLock lock(mutex_);
    settings_.httpCache = std::move(cache);
}

std::shared_ptr<WKProcessPool> VKTVeltra::webViewProcessPool() const {
    veltra::MutexLock lock(mutex_);
    return settings_.webViewProcessPool;
}

void VKTVeltra::setWebViewProcessPool(std::shared_ptr<WKProcessPool> pool) {
    veltra::MutexLock lock(mutex_);
    settings_.webViewProcessPool = std::move(pool);
}

std::shared_ptr<Bundle> VKTVeltra::sdkBundle() {
    if (auto bundle = Bundle::withIdentifier(sdkBundleIdentifier))
        return bundle;
    auto main = Bundle::main();
    return main ? Bundle::make(main->privateFrameworksPath() / "VeltraMobileSDK.framework")
                : nullptr;
}

// Fills whichever member the caller passes as the cache. The lock is not held while the bundle is
// read, so two first calls may both parse the entry; they store the same result.
VKTVersion VKTVeltra::bundleVersion(const char* key, std::optional<VKTVersion>& cache) const {
    {
        veltra::MutexLock lock(mutex_);
        if (cache)
            return *cache;
    }
    std::string text;
    if (auto bundle = sdkBundle()) {
        if (const auto* value = bundle->infoDictionary().find(key); value && value->stringValue()) {
            text = *value->stringValue();
        }
    }
    // A missing bundle or entry leaves the text empty, and the version parsed from it is cached
    // too, so the lookup is not repeated.
    VKTVersion parsed(text);
    veltra::MutexLock lock(mutex_);
    cache = parsed;
    return parsed;
}

VKTVersion VKTVeltra::buildVersion() const {
    return bundleVersion("CFBundleVersion", buildVersion_);
}

VKTVersion VKTVeltra::version() const {
    return bundleVersion("CFBundleShortVersionString", version_);
}
