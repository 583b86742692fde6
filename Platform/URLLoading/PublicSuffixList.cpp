#include "Platform/URLLoading/PublicSuffixList.h"

#include <libpsl.h>

namespace publicsuffix {

namespace {

// The newer of the system's list and the one built into the library; kept for the process.
const psl_ctx_t* list() {
    static const psl_ctx_t* const loaded = [] {
        const psl_ctx_t* latest = psl_latest(nullptr);
        return latest ? latest : psl_builtin();
    }();
    return loaded;
}

}  // namespace

bool isCookieDomainAcceptable(std::string_view host, std::string_view domain) {
    const std::string hostText(host);
    const std::string domainText(domain);
    if (!list())
        return hostText == domainText;
    return psl_is_cookie_domain_acceptable(list(), hostText.c_str(), domainText.c_str()) != 0;
}

std::string registrableDomain(std::string_view host) {
    const std::string hostText(host);
    if (!list())
        return hostText;
    const char* found = psl_registrable_domain(list(), hostText.c_str());
    return found ? std::string(found) : hostText;
}

}  // namespace publicsuffix
