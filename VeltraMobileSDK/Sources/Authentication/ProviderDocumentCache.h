#pragma once
// The providers' discovery documents and key sets, kept for as long as their answers allow
// (Cache-Control's max-age less the Age already spent; never with no-store or no-cache, or
// without a max-age), so that every refresh whose ID token needs them does not fetch them again.
// Freshness goes by the injectable clock. Any thread.

#include <boost/json/value.hpp>

#include <chrono>
#include <map>
#include <optional>
#include <string>

#include "Platform/Foundation/Clock.h"
#include "Platform/Foundation/Mutex.h"
#include "Platform/Foundation/URL.h"

class ProviderDocumentCache {
  public:
    static ProviderDocumentCache& shared();

    // The document of `url`, while it is fresh.
    std::optional<boost::json::value> find(const URL& url) const;
    // Keeps `document` for as long as the answer's `headerFields` allow (nothing when they allow
    // no keeping); an earlier document of `url` goes either way.
    void keep(const URL& url, boost::json::value document,
              const std::map<std::string, std::string>& headerFields);
    void clear();

    // How long an answer with these header fields may be kept; nothing when it may not.
    static std::optional<std::chrono::seconds> freshness(
        const std::map<std::string, std::string>& headerFields);

  private:
    struct Entry {
        boost::json::value document;
        Clock::Date expires;
    };
    mutable veltra::Mutex mutex_;
    std::map<std::string, Entry> entries_ GUARDED_BY(mutex_);
};

// Whether a JSON Web Key Set holds the key a token names by `keyID`: a key of that "kid", or any
// key when the token names none.
bool keySetHoldsKey(const boost::json::value& keySet, const std::optional<std::string>& keyID);
