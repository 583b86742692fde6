#pragma once
// The cookies and other website data of the web views, kept by the browser. Completions run on
// the main queue.

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "Platform/Foundation/Clock.h"
#include "Platform/Foundation/CompletionHandler.h"
#include "Platform/URLLoading/HTTPCookie.h"

inline constexpr const char* WKWebsiteDataTypeCookies = "WKWebsiteDataTypeCookies";
inline constexpr const char* WKWebsiteDataTypeDiskCache = "WKWebsiteDataTypeDiskCache";
inline constexpr const char* WKWebsiteDataTypeMemoryCache = "WKWebsiteDataTypeMemoryCache";
inline constexpr const char* WKWebsiteDataTypeFetchCache = "WKWebsiteDataTypeFetchCache";
inline constexpr const char* WKWebsiteDataTypeOfflineWebApplicationCache =
    "WKWebsiteDataTypeOfflineWebApplicationCache";
inline constexpr const char* WKWebsiteDataTypeLocalStorage = "WKWebsiteDataTypeLocalStorage";
inline constexpr const char* WKWebsiteDataTypeSessionStorage = "WKWebsiteDataTypeSessionStorage";
inline constexpr const char* WKWebsiteDataTypeIndexedDBDatabases =
    "WKWebsiteDataTypeIndexedDBDatabases";
inline constexpr const char* WKWebsiteDataTypeWebSQLDatabases = "WKWebsiteDataTypeWebSQLDatabases";
inline constexpr const char* WKWebsiteDataTypeServiceWorkerRegistrations =
    "WKWebsiteDataTypeServiceWorkerRegistrations";

class WKHTTPCookieStore {
  public:
    void getAllCookies(CompletionHandler<void(std::vector<HTTPCookiePtr>)> completionHandler);
    void setCookie(HTTPCookiePtr cookie, CompletionHandler<void()> completionHandler = {});
    void deleteCookie(HTTPCookiePtr cookie, CompletionHandler<void()> completionHandler = {});
};

class WKWebsiteDataStore {
  public:
    // The store of every web view that was given no other.
    static std::shared_ptr<WKWebsiteDataStore> defaultDataStore();
    static std::set<std::string> allWebsiteDataTypes();

    bool isPersistent() const { return true; }
    const std::shared_ptr<WKHTTPCookieStore>& httpCookieStore() const { return cookieStore_; }

    // Removes the data of the given types. The browser keeps no modification dates, so data of
    // any age goes, whatever `modifiedSince` says.
    void removeData(const std::set<std::string>& dataTypes, Clock::Date modifiedSince,
                    CompletionHandler<void()> completionHandler);

    // Removes what the browser keeps for each of `origins` ("https://host:port"): its local
    // storage, IndexedDB, cache storage, service workers and the cookies it set for its own host.
    // Other origins keep theirs.
    void removeDataOfOrigins(const std::vector<std::string>& origins,
                             CompletionHandler<void()> completionHandler);

    // For web views: the origins whose storage a removal has to clear.
    void noteOrigin(const std::string& origin);

  private:
    std::shared_ptr<WKHTTPCookieStore> cookieStore_ = std::make_shared<WKHTTPCookieStore>();
    std::set<std::string> origins_;
};
