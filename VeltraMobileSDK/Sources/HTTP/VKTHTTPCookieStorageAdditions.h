#pragma once
// Keeps the server's session cookies across launches: once observation has started, every
// change of the shared cookie storage (debounced by 0.25 s, on the main queue) copies the
// server's cookies into the keychain (service "__VKTStoredCookies"); they are put back when
// looked up and missing, and both cookies and copies go when the session ends.
//
// The server's cookies are "Veltra-AAT" and "Veltra-ART" in Skyramp mode, else every cookie
// whose domain is exactly the server's host (kept under the user-defaults key "VKTServerURL").

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Platform/URLLoading/HTTPCookieStorage.h"

inline constexpr const char* VKTAccessCookieName = "Veltra-AAT";
inline constexpr const char* VKTRefreshCookieName = "Veltra-ART";
inline constexpr const char* VKTStoredCookiesService = "__VKTStoredCookies";

// Names of cookies that are never copied to the keychain nor restored from it.
std::vector<std::string> ephemeralCookies();
void setEphemeralCookies(std::vector<std::string> names);

// The cookie for the runtime URL (Skyramp) or server URL; an empty value counts as none.
// Without that URL the process stops ("Server URL not available - fatal error.").
HTTPCookiePtr veltraCookie(const HTTPCookieStorage& storage, const std::string& name);
// The access and refresh cookies; when missing, the stored copies are restored and the lookup
// made once more.
HTTPCookiePtr veltraAATCookie(HTTPCookieStorage& storage);
HTTPCookiePtr veltraARTCookie(HTTPCookieStorage& storage);
// The cookies that are persisted and deleted.
std::vector<HTTPCookiePtr> veltraCookies(const HTTPCookieStorage& storage);

// Starts copying, once per process and for the shared storage only.
void startVeltraCookiesObservation(const std::shared_ptr<HTTPCookieStorage>& storage);
// Sets every stored copy (but ephemeral ones) back into the storage.
void restoreStoredCookies(HTTPCookieStorage& storage);
// Keeps a keychain copy of the cookie (replacing an older one) unless its name is ephemeral.
void storeCookie(const HTTPCookie& cookie,
                 const std::string& logTag = "NSHTTPCookieStorage.shared");
// Deletes the server's cookies from the storage and, for the shared storage, their copies.
void deleteVeltraCookies(HTTPCookieStorage& storage);

// The keychain account of a cookie: "<name>:<domain>:<ports>/<path>".
std::string storedCookieKey(const HTTPCookie& cookie);
// The cookie's properties as the JSON object the keychain copy holds; nothing when they do
// not encode.
std::optional<std::string> encodedCookieProperties(const HTTPCookie& cookie);
