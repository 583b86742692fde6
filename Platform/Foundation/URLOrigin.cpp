#include "Platform/Foundation/URLOrigin.h"

#include <arpa/inet.h>
#include <netinet/in.h>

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

bool isLoopbackHost(std::string_view host) {
    std::string name = asciiLowercase(host);
    if (name.size() > 2 && name.front() == '[' && name.back() == ']')
        name = name.substr(1, name.size() - 2);
    if (name.ends_with('.'))
        name.pop_back();
    if (name == "localhost" || name.ends_with(".localhost"))
        return true;
    in6_addr v6{};
    if (::inet_pton(AF_INET6, name.c_str(), &v6) == 1)
        return IN6_IS_ADDR_LOOPBACK(&v6);
    // inet_aton reads the shorter and hexadecimal forms a URL's host may give an IPv4 address in.
    in_addr v4{};
    if (!name.empty() && isASCIIDigit(name.front()) &&
        name.find_first_not_of("0123456789abcdefx.") == std::string::npos &&
        ::inet_aton(name.c_str(), &v4) != 0)
        return (ntohl(v4.s_addr) >> 24) == 127;
    return false;
}

bool isIPAddress(std::string_view host) {
    const std::string text(host);
    unsigned char bytes[sizeof(in6_addr)];
    return ::inet_pton(AF_INET, text.c_str(), bytes) == 1 ||
           ::inet_pton(AF_INET6, text.c_str(), bytes) == 1;
}

bool isPotentiallyTrustworthy(const URL& url) {
    const std::string scheme = asciiLowercase(url.scheme().value_or(""));
    if (scheme == "https" || scheme == "wss")
        return true;
    if (scheme != "http" && scheme != "ws")
        return false;
    const auto host = url.host();
    return host && isLoopbackHost(*host);
}
