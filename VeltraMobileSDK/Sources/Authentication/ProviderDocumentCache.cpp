#include "VeltraMobileSDK/Sources/Authentication/ProviderDocumentCache.h"

#include <boost/json.hpp>

#include <charconv>

#include "Platform/Foundation/ASCII.h"
#include "Platform/Foundation/NoDestructor.h"

namespace {

std::optional<std::string> headerValue(const std::map<std::string, std::string>& headerFields,
                                       std::string_view name) {
    for (const auto& [field, value] : headerFields)
        if (asciiLowercase(field) == name)
            return value;
    return std::nullopt;
}

std::optional<long long> number(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '"'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '"'))
        text.remove_suffix(1);
    long long value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || value < 0)
        return std::nullopt;
    return value;
}

}  // namespace

ProviderDocumentCache& ProviderDocumentCache::shared() {
    static NoDestructor<ProviderDocumentCache> cache;
    return *cache;
}

std::optional<std::chrono::seconds> ProviderDocumentCache::freshness(
    const std::map<std::string, std::string>& headerFields) {
    const auto control = headerValue(headerFields, "cache-control");
    if (!control)
        return std::nullopt;
    std::optional<long long> maxAge;
    std::string_view rest = *control;
    while (!rest.empty()) {
        const auto comma = rest.find(',');
        auto directive = asciiLowercase(rest.substr(0, comma));
        rest = comma == std::string_view::npos ? std::string_view() : rest.substr(comma + 1);
        directive.erase(0, directive.find_first_not_of(' '));
        if (directive.starts_with("no-store") || directive.starts_with("no-cache"))
            return std::nullopt;
        if (directive.starts_with("max-age="))
            maxAge = number(std::string_view(directive).substr(8));
    }
    if (!maxAge)
        return std::nullopt;
    // What a cache on the way already spent of it.
    const auto age = headerValue(headerFields, "age");
    const long long spent = age ? number(*age).value_or(0) : 0;
    if (*maxAge <= spent)
        return std::nullopt;
    return std::chrono::seconds(*maxAge - spent);
}

std::optional<boost::json::value> ProviderDocumentCache::find(const URL& url) const {
    const auto now = Clock::current()->date();
    veltra::MutexLock lock(mutex_);
    const auto found = entries_.find(url.absoluteString());
    if (found == entries_.end() || found->second.expires <= now)
        return std::nullopt;
    return found->second.document;
}

void ProviderDocumentCache::keep(const URL& url, boost::json::value document,
                                 const std::map<std::string, std::string>& headerFields) {
    const auto fresh = freshness(headerFields);
    const auto now = Clock::current()->date();
    veltra::MutexLock lock(mutex_);
    if (!fresh) {
        entries_.erase(url.absoluteString());
        return;
    }
    entries_.insert_or_assign(url.absoluteString(), Entry{std::move(document), now + *fresh});
}

void ProviderDocumentCache::clear() {
    veltra::MutexLock lock(mutex_);
    entries_.clear();
}

bool keySetHoldsKey(const boost::json::value& keySet, const std::optional<std::string>& keyID) {
    const auto* object = keySet.if_object();
    const auto* keys = object ? object->if_contains("keys") : nullptr;
    if (!keys || !keys->is_array())
        return false;
    if (!keyID)
        return !keys->get_array().empty();
    for (const auto& key : keys->get_array()) {
        const auto* jwk = key.if_object();
        const auto* kid = jwk ? jwk->if_contains("kid") : nullptr;
        if (kid && kid->is_string() && kid->get_string() == *keyID)
            return true;
    }
    return false;
}
