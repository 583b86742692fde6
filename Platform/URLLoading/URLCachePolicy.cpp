/*
 * Decides whether an HTTP response may be stored, whether a stored one may answer a request, and
 * what a 304 makes of it. decide() weighs the response's lifetime against its age and picks cached
 * use, revalidation or a full load; for a revalidation it supplies the conditional headers to
 * send. When the server answers 304, mergeNotModified() builds the entry to keep from the stored
 * body and the refreshed header lines. The functions keep no state between calls, and the current
 * time is passed in by the caller.
 */
#include "Platform/URLLoading/URLCachePolicy.h"
#include "Platform/Foundation/ASCII.h"

#include <algorithm>
#include <array>
#include <set>

#include "Platform/Foundation/NoDestructor.h"
#include "Platform/URLLoading/HTTPHeaderParsing.h"

namespace cachepolicy {

namespace {

using Seconds = std::chrono::duration<double>;

bool isCacheableByDefault(int status) {
    constexpr std::array statuses{200, 203, 204, 300, 301, 404, 405, 410, 414, 501};
    return std::ranges::find(statuses, status) != statuses.end();
}

http::Directives requestDirectives(const URLRequest& request) {
    if (auto value = request.value("Cache-Control"))
        return http::parseCacheControl(*value);
    http::Directives directives;
    if (auto pragma = request.value("Pragma");
        pragma && asciiLowercase(*pragma).find("no-cache") != std::string::npos)
        directives.emplace("no-cache", std::nullopt);
    return directives;
}

http::Directives responseDirectives(const HTTPURLResponse& response) {
    return http::parseCacheControl(response.value("Cache-Control").value_or(""));
}

std::optional<Clock::Date> headerDate(const HTTPURLResponse& response, std::string_view name) {
    auto value = response.value(name);
    return value ? http::parseHTTPDate(*value) : std::nullopt;
}

// The first source present wins: max-age, then Expires relative to `dateValue`, then a tenth of
// the time since Last-Modified. A page last modified 10 days before its Date, with neither of the
// others, stays fresh for 1 day. The tenth applies only to statuses cacheable by default, and
// negative spans become 0.
Seconds freshnessLifetime(const HTTPURLResponse& response, Clock::Date dateValue) {
    const auto directives = responseDirectives(response);
    if (auto maxAge = http::deltaSeconds(directives, "max-age"))
        return Seconds(static_cast<double>(*maxAge));
    if (auto expiresText = response.value("Expires")) {
        auto expires = http::parseHTTPDate(*expiresText);
        if (!expires)
            return Seconds(0);  // an invalid date means already expired
        return std::max(Seconds(0), std::chrono::duration_cast<Seconds>(*expires - dateValue));
    }
    if (auto lastModified = headerDate(response, "Last-Modified");
        lastModified && isCacheableByDefault(response.statusCode())) {
        return std::max(Seconds(0),
                        std::chrono::duration_cast<Seconds>(dateValue - *lastModified) / 10);
    }
    return Seconds(0);
}

// Age on arrival is the larger of the Age header and the gap between Date and arrival; time spent
// in the cache is added. With Date 12:00:00, arrival at 12:00:05, Age 30 and now 12:01:05, that is
// max(5, 30) + 60 = 90 seconds. Clamping at 0 keeps a clock that runs behind from making the
// response younger.
Seconds currentAge(const HTTPURLResponse& response, const CachedURLResponse& cached,
                   Clock::Date now) {
    const Clock::Date responseTime = cached.date();
    const Clock::Date dateValue = headerDate(response, "Date").value_or(responseTime);
    const Seconds apparentAge =
        std::max(Seconds(0), std::chrono::duration_cast<Seconds>(responseTime - dateValue));
    double ageValue = 0;
    if (auto age = response.value("Age")) {
        // Given a directive's form so that the Cache-Control parser can read the number; a value
        // it yields no seconds for counts as 0.
        auto directives = http::parseCacheControl("age=" + *age);
        ageValue = static_cast<double>(http::deltaSeconds(directives, "age").value_or(0));
    }
    const Seconds initialAge = std::max(apparentAge, Seconds(ageValue));
    return initialAge +
           std::max(Seconds(0), std::chrono::duration_cast<Seconds>(now - responseTime));
}

}  // namespace

bool isStorable(const URLRequest& request, const HTTPURLResponse& response) {
    if (request.httpMethod() != "GET")
        return false;
    const auto requestRules = requestDirectives(request);
    const auto responseRules = responseDirectives(response);
    if (requestRules.contains("no-store") || responseRules.contains("no-store"))
        return false;
    if (auto vary = response.value("Vary"); vary && http::trim(*vary) == "*")
        return false;
    if (isCacheableByDefault(response.statusCode()))
        return true;
    // Other statuses need explicit permission: a 302 with max-age=60 is stored, a bare 302 is not.
    // 206 and 304 are refused even then, as neither carries a whole body.
    return response.statusCode() != 206 && response.statusCode() != 304 &&
           (responseRules.contains("max-age") || responseRules.contains("public") ||
            response.value("Expires"));
}

// With one of these fields the caller does its own validation or asks for a part, so a stored full
// response would not be the answer it expects.
bool requestBypassesCache(const URLRequest& request) {
    for (const char* name : {"If-None-Match", "If-Modified-Since", "If-Match",
                             "If-Unmodified-Since", "If-Range", "Range"}) {
        if (request.value(name))
            return true;
    }
    return false;
}

HTTPHeaderFields conditionalHeaders(const CachedURLResponse& cached) {
    HTTPHeaderFields headers;
    auto response = std::dynamic_pointer_cast<const HTTPURLResponse>(cached.response());
    if (!response)
        return headers;
    if (auto etag = response->value("ETag"))
        headers.emplace("If-None-Match", *etag);
    if (auto lastModified = response->value("Last-Modified"))
        headers.emplace("If-Modified-Since", *lastModified);
    return headers;
}

// A stored response that is not HTTP gets the default Decision, as there are no header fields to
// judge it by.
Decision decide(const URLRequest& request, const CachedURLResponse& cached, Clock::Date now,
                bool revalidateAlways) {
    Decision decision;
    auto response = std::dynamic_pointer_cast<const HTTPURLResponse>(cached.response());
    if (!response)
        return decision;
    decision.conditionalHeaders = conditionalHeaders(cached);
    const bool canRevalidate = !decision.conditionalHeaders.empty();
    auto needsValidation = [&] {
        // Without an ETag or Last-Modified there is nothing to ask the server about, so the
        // resource is loaded anew.
        decision.use = canRevalidate ? Decision::Use::revalidate : Decision::Use::load;
        return decision;
    };
    if (revalidateAlways)
        return needsValidation();
    const auto requestRules = requestDirectives(request);
    const auto responseRules = responseDirectives(*response);
    if (requestRules.contains("no-cache") || responseRules.contains("no-cache"))
        return needsValidation();
    const Seconds age = currentAge(*response, cached, now);
    // The same fallback as in currentAge(), so lifetime and age are measured from the same date.
    const Clock::Date dateValue = headerDate(*response, "Date").value_or(cached.date());
    Seconds lifetime = freshnessLifetime(*response, dateValue);
    // The request can only shorten the lifetime: 600 seconds from the response and max-age=60 from
    // the request give 60, while max-age=0 forces validation.
    if (auto maxAge = http::deltaSeconds(requestRules, "max-age"))
        lifetime = std::min(lifetime, Seconds(static_cast<double>(*maxAge)));
    // Strictly greater: a response whose age equals its lifetime is already stale.
    if (lifetime > age) {
        decision.use = Decision::Use::cached;
        return decision;
    }
    return needsValidation();
}

namespace {

bool setsCookies(const std::string& name) {
    return equalsIgnoringCase(name, "Set-Cookie") || equalsIgnoringCase(name, "Set-Cookie2");
}

}  // namespace

// Copies the response without its cookie lines, keeping the order of the rest. The response must
// be non-null and have a URL, since both are dereferenced.
std::shared_ptr<const HTTPURLResponse> withoutCookies(
    const std::shared_ptr<const HTTPURLResponse>& response) {
    const auto& all = response->headerLines();
    HTTPURLResponse::HeaderLines lines;
    lines.reserve(static_cast<std::size_t>(std::count_if(
        all.begin(), all.end(), [](const auto& line) { return !setsCookies(line.first); })));
    for (const auto& line : all) {
        if (!setsCookies(line.first))
            lines.push_back(line);
    }
    return HTTPURLResponse::make(*response->url(), response->statusCode(), response->httpVersion(),
                                 std::move(lines));
}

CachedURLResponsePtr mergeNotModified(const CachedURLResponse& stored,
                                      const HTTPURLResponse& notModified, Clock::Date now) {
    auto response = std::dynamic_pointer_cast<const HTTPURLResponse>(stored.response());
    if (!response || !response->url())
        return nullptr;
    // Fields that describe the 304's own (empty) body must not replace the stored body's.
    // Never destroyed: a loading thread may still revalidate while the process exits.
    static const NoDestructor<std::set<std::string, CaseInsensitiveLess>> bodyFields(
        std::initializer_list<std::string>{"Content-Length", "Content-Encoding",
                                           "Transfer-Encoding", "Content-Range", "Content-Type"});
    // Names are gathered first because a field may span several lines: all stored lines of a
    // replaced name go, then all of the 304's lines for it are appended. If the 304 brings only
    // Cache-Control, the stored ETag stays. Cookies in the 304 are left out, so they never enter
    // the entry.
    std::set<std::string, CaseInsensitiveLess> replaced;
    for (const auto& [name, value] : notModified.headerLines()) {
        if (!bodyFields->contains(name) && !setsCookies(name))
            replaced.insert(name);
    }
    HTTPURLResponse::HeaderLines lines;
    for (const auto& line : response->headerLines()) {
        if (!replaced.contains(line.first))
            lines.push_back(line);
    }
    for (const auto& line : notModified.headerLines()) {
        if (replaced.contains(line.first))
            lines.push_back(line);
    }
    auto merged = HTTPURLResponse::make(*response->url(), response->statusCode(),
                                        response->httpVersion(), std::move(lines));
    // Dated `now`, so time spent in the cache counts from this revalidation; the stored status,
    // body and storage policy carry over.
    return std::make_shared<const CachedURLResponse>(merged, stored.data(), stored.userInfo(),
                                                     stored.storagePolicy(), now);
}

}  // namespace cachepolicy
