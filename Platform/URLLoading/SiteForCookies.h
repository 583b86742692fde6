#pragma once
// The site for cookies of a browser's request: the site of the top-level document its page
// shows, when the requesting frame and every frame above it are of that site; none when one of
// them is another site's (or has an opaque origin); for a top-level navigation, the site of the
// address it goes to. An answer's cookies other than SameSite=None are kept only where this is
// the answer's own site. Sites are compared with their schemes, as browsers compare them: http
// and https of one registrable domain are two sites (ws counts as http, wss as https). A value.

#include <string>

#include "Platform/Foundation/URL.h"

class SiteForCookies {
  public:
    // None: no address is of it.
    SiteForCookies() = default;
    // The site of `url`: its scheme and registrable domain (the host itself for an address, a
    // single label or a public suffix). None for a URL without scheme or host.
    static SiteForCookies of(const URL& url);

    bool isNull() const { return domain_.empty(); }
    // Whether `url` is of this site.
    bool isFirstPartyFor(const URL& url) const;
    // The same site when `url` is of it, else none: the site for cookies one frame further down.
    SiteForCookies narrowedTo(const URL& url) const;
    // "https://example.com", or "none".
    std::string description() const;

    bool operator==(const SiteForCookies&) const = default;

  private:
    std::string scheme_;
    std::string domain_;
};
