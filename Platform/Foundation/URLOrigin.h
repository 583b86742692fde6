#pragma once
// Web origins: a URL's scheme, host and port, as credentials, cookies, connections and script
// messages compare them.

#include <optional>
#include <string>
#include <string_view>

#include "Platform/Foundation/URL.h"

// The port of a scheme's URLs that name none: 80 for "http" and "ws", 443 for "https" and "wss"
// (in any letter case); nothing for other schemes.
std::optional<int> defaultPort(std::string_view scheme);

// The URL's own port, else its scheme's default; nothing when it has neither.
std::optional<int> effectivePort(const URL& url);

struct URLOrigin {
    std::string scheme;       // lower case
    std::string host;         // lower case
    std::optional<int> port;  // the scheme's default when the URL names none

    // Nothing for a URL without scheme or host (an opaque origin). A port of 0 counts as none.
    static std::optional<URLOrigin> make(std::string_view scheme, std::string_view host,
                                         std::optional<int> port);
    static std::optional<URLOrigin> of(const URL& url);

    // "https://host:443"; the port is left out when neither the URL nor the scheme gives one.
    std::string text() const;

    bool operator==(const URLOrigin&) const = default;
};

// Same scheme, host and port, where a credential meant for one may go to the other. URLs without
// a host share no origin.
bool isSameOrigin(const URL& a, const URL& b);

// A host on this machine, as browsers tell it by name alone: "localhost" and names under it (a
// final dot allowed), 127.0.0.0/8 (in any form an IPv4 address takes in a URL, "127.1" too) and
// ::1. An IPv4-mapped IPv6 address is not one.
bool isLoopbackHost(std::string_view host);

// An IPv4 or IPv6 address in its usual text form ("203.0.113.7", "::1"; no brackets), rather
// than a name.
bool isIPAddress(std::string_view host);

// Whether a network URL is potentially trustworthy, as browsers decide where Secure cookies and
// secure contexts may be: https and wss, and http and ws to a loopback host, whose traffic never
// leaves the machine. Other schemes: false.
bool isPotentiallyTrustworthy(const URL& url);
