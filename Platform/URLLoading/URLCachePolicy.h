#pragma once
// When a response may be stored, and whether a stored one is fresh (RFC 7234): used by URL
// sessions around their URL cache. Internal to URL loading.

#include <optional>

#include "Platform/Foundation/Clock.h"
#include "Platform/URLLoading/URLCache.h"
#include "Platform/URLLoading/URLRequest.h"
#include "Platform/URLLoading/URLResponse.h"

namespace cachepolicy {

// A GET response that neither side forbids to store, with a status cacheable by default or an
// explicit lifetime.
bool isStorable(const URLRequest& request, const HTTPURLResponse& response);

// The caller asked for a conditional or partial request itself: the cache stays out of it.
bool requestBypassesCache(const URLRequest& request);

struct Decision {
    enum class Use { cached, revalidate, load };
    Use use = Use::load;
    // For revalidate: If-None-Match and/or If-Modified-Since.
    HTTPHeaderFields conditionalHeaders;
};

// What to do with `cached` for `request` under the protocol's rules (`revalidateAlways` for
// reloadRevalidatingCacheData).
Decision decide(const URLRequest& request, const CachedURLResponse& cached, Clock::Date now,
                bool revalidateAlways);

// The validators of a stored response, as conditional request header fields.
HTTPHeaderFields conditionalHeaders(const CachedURLResponse& cached);

// The response as it may be kept: without the cookies it set (secrets, and not to be set again
// by a copy), in a copy of its own that holds its header lines in no more room than they take
// and none of the tables made of them for the answer's readers.
std::shared_ptr<const HTTPURLResponse> withoutCookies(
    const std::shared_ptr<const HTTPURLResponse>& response);

// The stored response brought up to date by a 304: its header fields replaced by those the 304
// sends (except the ones that describe the body), its body kept, aged from now.
CachedURLResponsePtr mergeNotModified(const CachedURLResponse& stored,
                                      const HTTPURLResponse& notModified, Clock::Date now);

}  // namespace cachepolicy
