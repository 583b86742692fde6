/*
 * Finds the SDK's cookies in a cookie storage and mirrors those of the shared storage in the
 * keychain, so that they can be brought back later. Once startVeltraCookiesObservation has run, a
 * change notification schedules a delayed copy on the main queue, which passes the cookies chosen
 * by veltraCookies to storeCookie. The way back is lookUpOrRestore: a missing access or refresh
 * cookie makes restoreStoredCookies decode the keychain items and set them again. Both directions
 * skip the names in the ephemeral list, whose mutex is separate from the observation's.
 */
#include "VeltraMobileSDK/Sources/HTTP/VKTHTTPCookieStorageAdditions.h"

#include <fmt/format.h>
#include <boost/json.hpp>

#include <algorithm>
#include <chrono>
#include <mutex>

#include "Platform/Foundation/ASCII.h"
#include "Platform/Foundation/Dispatch.h"
#include "Platform/Foundation/Mutex.h"
#include "Platform/Foundation/NoDestructor.h"
#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/Foundation/Precondition.h"
#include "Platform/Foundation/UserDefaults.h"
#include "VeltraMobileSDK/Sources/Authentication/VKTKeychain.h"
#include "VeltraMobileSDK/Sources/Core/VKTAnyCodingValue.h"
#include "VeltraMobileSDK/Sources/Core/VKTLog.h"
#include "VeltraMobileSDK/Sources/Core/VKTVeltra.h"
#include "VeltraMobileSDK/Sources/HTTP/VKTHTTPError.h"

namespace {

// Each change restarts the wait: changes at 0, 100 and 200 ms lead to one copy at about 450 ms.
constexpr auto debounceInterval = std::chrono::milliseconds(250);

veltra::Mutex ephemeralMutex;
std::vector<std::string>& ephemeralNames() REQUIRES(ephemeralMutex) {
    static NoDestructor<std::vector<std::string>> names;
    return *names;
}

bool isEphemeral(const std::string& name) {
    veltra::MutexLock lock(ephemeralMutex);
    const auto& names = ephemeralNames();
    return std::find(names.begin(), names.end(), name) != names.end();
}

// The subscription that keeps the observation alive for the rest of the process.
struct ObservationHolder {
    veltra::Mutex mutex;
    std::vector<ObservationToken> cancellables GUARDED_BY(mutex);
    std::shared_ptr<DispatchWorkItem> pending GUARDED_BY(mutex);

    static ObservationHolder& shared() {
        static NoDestructor<ObservationHolder> holder;
        return *holder;
    }
};

std::string storageDescription(const HTTPCookieStorage& storage) {
    return fmt::format("<HTTPCookieStorage: {}>", static_cast<const void*>(&storage));
}

VKTKeychainQuery storedCookiesQuery(std::optional<std::string> account) {
    VKTKeychainItem::Attributes attributes{
        {VKTKeychainItem::Attribute::service, VKTStoredCookiesService}};
    if (account)
        attributes[VKTKeychainItem::Attribute::account] = std::move(*account);
    return VKTKeychainQuery(VKTKeychainItem::Class::genericPassword, std::move(attributes));
}

// A keychain error gives an empty list, so callers cannot tell a failed search from one without
// matches: storeCookie goes on to add, and a restore brings nothing back.
std::vector<VKTKeychainItem> findItems(const VKTKeychainQuery& query) {
    try {
        return VKTKeychain::find(query);
    } catch (const Error&) {
        return {};
    }
}

void removeItems(const VKTKeychainQuery& query) {
    try {
        VKTKeychain::remove(query);
    } catch (const Error&) {
        // None stored: nothing to remove.
    }
}

// any_cast matches the exact type only, hence the separate tests for std::string and const char*,
// and for int and std::int64_t.
std::optional<VKTAnyCodingValue> codingValue(const std::any& value) {
    if (const auto* text = std::any_cast<std::string>(&value))
        return VKTAnyCodingValue(*text);
    if (const auto* text = std::any_cast<const char*>(&value))
        return VKTAnyCodingValue(std::string(*text));
    if (const auto* flag = std::any_cast<bool>(&value))
        return VKTAnyCodingValue(*flag);
    if (const auto* number = std::any_cast<int>(&value))
        return VKTAnyCodingValue(static_cast<std::int64_t>(*number));
    if (const auto* number = std::any_cast<std::int64_t>(&value))
        return VKTAnyCodingValue(*number);
    if (const auto* number = std::any_cast<double>(&value))
        return VKTAnyCodingValue(*number);
    if (const auto* date = std::any_cast<Clock::Date>(&value))
        return VKTAnyCodingValue(*date);
    if (const auto* url = std::any_cast<URL>(&value))
        return VKTAnyCodingValue(*url);
    return std::nullopt;
}

std::any anyValue(const VKTAnyCodingValue& value) {
    return std::visit(
        [](const auto& held) -> std::any {
            using T = std::decay_t<decltype(held)>;
            if constexpr (std::is_same_v<T, VKTAnyCodingValue::Empty>) {
                return std::any();
            } else {
                return held;
            }
        },
        value.value());
}

// One unusable value rejects the whole cookie: text that is not a JSON object, or an array or
// dictionary among its values, gives nothing, and restoreStoredCookies moves on to the next item.
std::optional<HTTPCookieProperties> decodedCookieProperties(const Bytes& bytes) {
    boost::system::error_code ec;
    const auto json = boost::json::parse(
        std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()), ec);
    if (ec || !json.is_object())
        return std::nullopt;
    HTTPCookieProperties properties;
    for (const auto& member : json.as_object()) {
        const auto value = VKTAnyCodingValue::decode(member.value());
        if (value.get<VKTAnyCodingValue::Array>() || value.get<VKTAnyCodingValue::Dictionary>())
            return std::nullopt;
        properties[std::string(member.key())] = anyValue(value);
    }
    return properties;
}

void copyCookiesToKeychain(HTTPCookieStorage& storage) {
    for (const auto& cookie : veltraCookies(storage))
        storeCookie(*cookie, storageDescription(storage));
}

// A miss restores the stored cookies as a whole, not just the one asked for, so this can change
// the storage. A cookie with an empty value counts as a miss too.
HTTPCookiePtr lookUpOrRestore(HTTPCookieStorage& storage, const char* name) {
    if (auto cookie = veltraCookie(storage, name))
        return cookie;
    restoreStoredCookies(storage);
    return veltraCookie(storage, name);
}

}  // namespace

std::vector<std::string> ephemeralCookies() {
    veltra::MutexLock lock(ephemeralMutex);
    return ephemeralNames();
}

// Replaces the whole list. Copies already in the keychain are not removed, but
// restoreStoredCookies passes over them while their names are listed.
void setEphemeralCookies(std::vector<std::string> names) {
    veltra::MutexLock lock(ephemeralMutex);
    ephemeralNames() = std::move(names);
}

// Needs the server URL, or the runtime URL in skyramp mode, to be set beforehand. The first cookie
// of the name decides: if its value is empty the answer is null, whatever a later one of the same
// name holds.
HTTPCookiePtr veltraCookie(const HTTPCookieStorage& storage, const std::string& name) {
    const auto& settings = VKTVeltra::shared();
    const auto url = settings->skyrampMode() ? settings->runtimeURL() : settings->serverURL();
    if (!url)
        veltra::fatalError("Server URL not available - fatal error.");
    for (const auto& cookie : storage.cookies(*url)) {
        if (cookie->name() == name)
            return cookie->value().empty() ? nullptr : cookie;
    }
    return nullptr;
}

HTTPCookiePtr veltraAATCookie(HTTPCookieStorage& storage) {
    return lookUpOrRestore(storage, VKTAccessCookieName);
}

HTTPCookiePtr veltraARTCookie(HTTPCookieStorage& storage) {
    return lookUpOrRestore(storage, VKTRefreshCookieName);
}

// In skyramp mode only the access and refresh cookies count, and empty ones are left out.
// Otherwise the whole domain must equal the host in the user defaults, apart from ASCII case, and
// empty cookies are kept. A missing host gives an empty list here, not the fatal error of
// veltraCookie.
std::vector<HTTPCookiePtr> veltraCookies(const HTTPCookieStorage& storage) {
    std::vector<HTTPCookiePtr> cookies;
    if (VKTVeltra::shared()->skyrampMode()) {
        for (const char* name : {VKTAccessCookieName, VKTRefreshCookieName}) {
            if (auto cookie = veltraCookie(storage, name))
                cookies.push_back(std::move(cookie));
        }
        return cookies;
    }
    const auto host = UserDefaults::standard()->stringForKey(VKTVeltra::serverURLDefaultsKey);
    if (!host)
        return cookies;
    const auto wanted = asciiLowercase(*host);
    for (const auto& cookie : storage.cookies()) {
        if (asciiLowercase(cookie->domain()) == wanted)
            cookies.push_back(cookie);
    }
    return cookies;
}

void startVeltraCookiesObservation(const std::shared_ptr<HTTPCookieStorage>& storage) {
    auto& holder = ObservationHolder::shared();
    veltra::MutexLock lock(holder.mutex);
    // Starts once per process and only for the shared storage; a further call, or one with another
    // storage, does nothing.
    if (!holder.cancellables.empty() || storage != HTTPCookieStorage::shared())
        return;
    // Weak, so that an observer that lasts for the rest of the process does not keep the storage
    // alive; the raw pointer captured beside it is only compared with the sender.
    std::weak_ptr<HTTPCookieStorage> weakStorage = storage;
    holder.cancellables.push_back(NotificationCenter::defaultCenter()->addObserver(
        std::string(NSHTTPCookieManagerCookiesChangedNotification), nullptr,
        [weakStorage,
         object = static_cast<const void*>(storage.get())](const Notification& notification) {
            if (notification.object == nullptr || notification.object != object)
                return;
            auto& holder = ObservationHolder::shared();
            veltra::MutexLock lock(holder.mutex);
            if (holder.pending)
                holder.pending->cancel();
            holder.pending =
                DispatchQueue::main()->asyncAfter(Clock::Duration(debounceInterval), [weakStorage] {
                    if (auto storage = weakStorage.lock())
                        copyCookiesToKeychain(*storage);
                });
        }));
}

void restoreStoredCookies(HTTPCookieStorage& storage) {
    auto query = storedCookiesQuery(std::nullopt);
    query.setLimit(VKTKeychainQuery::Limit::all());
    std::vector<HTTPCookiePtr> restored;
    for (const auto& item : findItems(query)) {
        if (!item.value())
            continue;
        auto properties = decodedCookieProperties(*item.value());
        if (!properties)
            continue;
        auto cookie = HTTPCookie::make(*properties);
        if (cookie && !isEphemeral(cookie->name()))
            restored.push_back(std::move(cookie));
    }
    for (const auto& cookie : restored)
        storage.setCookie(cookie);
}

void storeCookie(const HTTPCookie& cookie, const std::string& logTag) {
    if (isEphemeral(cookie.name()))
        return;
    const auto json = encodedCookieProperties(cookie);
    if (!json)
        return;
    const Bytes value(json->begin(), json->end());
    auto query = storedCookiesQuery(storedCookieKey(cookie));
    query.setLimit(VKTKeychainQuery::Limit::one());
    const auto found = findItems(query);
    // An unchanged cookie is not written again, which matters because a single change makes
    // copyCookiesToKeychain go through all the chosen cookies.
    if (found.size() == 1 && found.front().value() == value)
        return;
    // Needed before the add, which the keychain refuses when an item with the same service and
    // account exists.
    if (!found.empty())
        removeItems(query);
    VKTKeychainItem item(VKTKeychainItem::Class::genericPassword,
                         {{VKTKeychainItem::Attribute::service, VKTStoredCookiesService},
                          {VKTKeychainItem::Attribute::account, storedCookieKey(cookie)},
                          {VKTKeychainItem::Attribute::accessible,
                           kSecAttrAccessibleAfterFirstUnlockThisDeviceOnly}});
    item.setValue(value);
    if (const OSStatus status = SecItemAdd(item.secItemAttributes()); status != 0) {
        const auto error = VKTKeychainError::fromStatus(status);
        VKTLogError(logTag, [&] {
            return "Saving cookie is failed with error: " + errorDescription(error);
        });
    }
}

void deleteVeltraCookies(HTTPCookieStorage& storage) {
    // The observation mirrors only the shared storage, so clearing another storage leaves the
    // keychain copies in place.
    const bool isShared = &storage == HTTPCookieStorage::shared().get();
    for (const auto& cookie : veltraCookies(storage)) {
        storage.deleteCookie(*cookie);
        if (isShared)
            removeItems(storedCookiesQuery(storedCookieKey(*cookie)));
    }
}

// Name sid, domain host, ports 80 and 443 and path /api give sid:host:80,443//api; without ports
// the part between the colon and the slash is empty. Storing and deleting both find items by this
// text, so a change in its form would leave earlier items unmatched.
std::string storedCookieKey(const HTTPCookie& cookie) {
    std::string ports;
    for (const int port : cookie.portList()) {
        if (!ports.empty())
            ports += ',';
        ports += std::to_string(port);
    }
    return cookie.name() + ":" + cookie.domain() + ":" + ports + "/" + cookie.path();
}

// A single property of a type codingValue does not know gives nothing, so a cookie is stored with
// all its properties or not at all.
std::optional<std::string> encodedCookieProperties(const HTTPCookie& cookie) {
    boost::json::object object;
    for (const auto& [key, value] : cookie.properties()) {
        auto coded = codingValue(value);
        if (!coded)
            return std::nullopt;
        object[key] = coded->encode();
    }
    return boost::json::serialize(object);
}
