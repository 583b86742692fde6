#pragma once
// The URL cache of the SDK's sessions. Before the memory and disk cache it answers a page's
// requests for resources shipped in the application bundle (the folder "HTTPCache"): a file's
// path in the folder is the resource's path relative to the directory of the page that asks for
// it, answered as a fresh 200 that stays valid for ten years. Nothing is ever written into the
// bundle folder.

#include <memory>
#include <optional>
#include <string>

#include "Platform/Foundation/Bundle.h"
#include "Platform/URLLoading/URLCache.h"

class VKTHTTPCache : public URLCache {
  public:
    // `bundleCachePath` is the folder of bundled responses relative to the bundle's root.
    VKTHTTPCache(std::int64_t memoryCapacity, std::int64_t diskCapacity, std::string diskPath,
                 std::string bundleCachePath, std::shared_ptr<Bundle> bundle);

    // 25,000,000 bytes of memory, 250,000,000 of disk under Caches/"HTTPCache", the main
    // bundle's "HTTPCache" folder.
    static std::shared_ptr<VKTHTTPCache> makeDefault();
    // The settings' cache; the default one is made and stored there on first need.
    static std::shared_ptr<VKTHTTPCache> settingsCache();

    const std::shared_ptr<Bundle>& bundle() const { return bundle_; }
    // Nothing when the bundle has no such folder: then nothing is answered from the bundle.
    const std::optional<URL>& bundleCacheURL() const { return bundleCacheURL_; }

    // The bundled response when there is one, else the stored one.
    CachedURLResponsePtr cachedResponse(const URLRequest& request) override;
    std::optional<CachedURLResponsePtr> responseAtHand(const URLRequest& request) override;
    CachedURLResponsePtr bundleResponse(const URLRequest& request) const;

  private:
    std::string httpDate() const;

    std::shared_ptr<Bundle> bundle_;
    std::optional<URL> bundleCacheURL_;
};
