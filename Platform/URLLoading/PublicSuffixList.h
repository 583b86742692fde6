#pragma once
// The public suffix list (libpsl, the data of Debian's publicsuffix package): which cookie
// domains a host may set, and the registrable domain ("example.co.uk" of "a.example.co.uk")
// that groups cookies. Any thread. Internal to URL loading.

#include <string>
#include <string_view>

namespace publicsuffix {

// Whether a host may set a cookie for `domain` (lower case, no leading dot): the host itself,
// or a parent of it that is not a public suffix ("co.uk", "github.io").
bool isCookieDomainAcceptable(std::string_view host, std::string_view domain);
// The public suffix and one label more; the host itself when it has none (a public suffix,
// an IP address, a single label).
std::string registrableDomain(std::string_view host);

}  // namespace publicsuffix
