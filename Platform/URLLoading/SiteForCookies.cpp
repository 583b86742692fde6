/*
 * Reduces a URL to its scheme and registrable domain, and compares sites by that pair.
 */
#include "Platform/URLLoading/SiteForCookies.h"

#include "Platform/Foundation/ASCII.h"
#include "Platform/URLLoading/PublicSuffixList.h"

namespace {

// WebSockets share the sites of the pages that open them.
std::string siteScheme(const std::string& scheme) {
    const std::string lower = asciiLowercase(scheme);
    if (lower == "ws")
        return "http";
    if (lower == "wss")
        return "https";
    return lower;
}

}  // namespace

SiteForCookies SiteForCookies::of(const URL& url) {
    const auto scheme = url.scheme();
    auto host = url.host();
    if (!scheme || scheme->empty() || !host || host->empty())
        return {};
    std::string domain = asciiLowercase(*host);
    if (domain.ends_with('.'))
        domain.pop_back();
    if (domain.empty())
        return {};
    SiteForCookies site;
    site.scheme_ = siteScheme(*scheme);
    site.domain_ = publicsuffix::registrableDomain(domain);
    return site;
}

bool SiteForCookies::isFirstPartyFor(const URL& url) const {
    // Two null sites compare equal, so without the isNull() test a URL without a host would count
    // as first-party to no site at all.
    return !isNull() && of(url) == *this;
}

SiteForCookies SiteForCookies::narrowedTo(const URL& url) const {
    return isFirstPartyFor(url) ? *this : SiteForCookies{};
}

std::string SiteForCookies::description() const {
    return isNull() ? std::string("none") : scheme_ + "://" + domain_;
}
