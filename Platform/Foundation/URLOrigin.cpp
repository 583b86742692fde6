#include "Platform/Foundation/URLOrigin.h"

#include "Platform/Foundation/ASCII.h"

std::optional<int> defaultPort(std::string_view scheme) {
    if (equalsIgnoringASCIICase(scheme, "http") || equalsIgnoringASCIICase(scheme, "ws"))
        return 80;
    if (equalsIgnoringASCIICase(scheme, "https") || equalsIgnoringASCIICase(scheme, "wss"))
        return 443;
    return std::nullopt;
}

std::optional<int> effectivePort(const URL& url) {
    if (auto port = url.port())
        return port;
    return defaultPort(url.scheme().value_or(""));
}

std::optional<URLOrigin> URLOrigin::make(std::string_view scheme, std::string_view host,
                                         std::optional<int> port) {
    if (scheme.empty() || host.empty())
        return std::nullopt;
    if (!port || *port == 0)
        port = defaultPort(scheme);
    return URLOrigin{asciiLowercase(scheme), asciiLowercase(host), port};
}

std::optional<URLOrigin> URLOrigin::of(const URL& url) {
    return make(url.scheme().value_or(""), url.host().value_or(""), url.port());
}

std::string URLOrigin::text() const {
    std::string text;
    text.reserve(scheme.size() + host.size() + 9);
    text.append(scheme).append("://").append(host);
    if (port)
        text.append(":").append(std::to_string(*port));
    return text;
}

bool isSameOrigin(const URL& a, const URL& b) {
    const auto originA = URLOrigin::of(a);
    return originA && originA == URLOrigin::of(b);
}
