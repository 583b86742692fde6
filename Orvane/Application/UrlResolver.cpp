/*
 * Decides whether a URL belongs to the application and which task it opens, and builds API paths
 * and semantic URLs. The base class converts a routed task into an application task; each server
 * mode has its own routedTask(), which cuts off the application's part of the URL and routes the
 * remainder.
 */
#include "Orvane/Application/UrlResolver.h"

#include "Orvane/Runtime/Exceptions.h"

namespace orvane {
namespace {

// Rejects text without a scheme or host, such as "/home", so constructing a resolver on a relative
// URL throws.
URL parseAbsolute(const std::string& text) {
    auto url = URL::make(text);
    if (!url || !url->scheme() || !url->host())
        throw IllegalArgumentException("Invalid URL: " + text);
    return *url;
}

}  // namespace

// Asks the source anew on each call; an empty source and a null table fail alike.
std::shared_ptr<const RoutingInfo> UrlResolver::routingInfo() const {
    return checkNotNull(routingInfo_ ? routingInfo_() : nullptr);
}

// Segments {"cases", "C-1"} give api/application/v2/cases/C-1 below the API base.
URL UrlResolver::ztEndpoint(const std::vector<std::string>& segments) const {
    std::vector<std::string> path{"api", "application", "v2"};
    path.insert(path.end(), segments.begin(), segments.end());
    return appendToPath(ztApiBase(), path);
}

std::optional<ApplicationTask> UrlResolver::applicationTask(const std::string& url) const {
    auto routed = routedTask(url);
    if (!routed)
        return std::nullopt;
    return toApplicationTask(*routed);
}

// The orvane:: qualifier reaches the free function, which the member of the same name would
// otherwise hide.
std::string UrlResolver::ztRelativePath(const FormActionTarget& target) const {
    return orvane::ztRelativePath(*routingInfo(), target);
}

std::optional<URL> UrlResolver::semanticUrlForOpenWorkByHandle(const std::string& caseId) const {
    return orvane::semanticUrlForOpenWorkByHandle(*routingInfo(), appUrl(), caseId);
}

std::optional<URL> UrlResolver::semanticUrlForShowView(const URL& url, const std::string& page,
                                                       const std::string& pageClass) const {
    return orvane::semanticUrlForShowView(*routingInfo(), url, page, pageClass);
}

UrlResolverSkyramp::UrlResolverSkyramp(RoutingInfoSource routingInfo, const std::string& runtimeUrl,
                                       const std::string& ztApiUrl)
    : UrlResolver(std::move(routingInfo)),
      ztApiUrl_(parseAbsolute(ztApiUrl)),
      appUrl_(parseAbsolute(runtimeUrl)) {}

std::optional<RoutedTask> UrlResolverSkyramp::routedTask(const std::string& url) const {
    const std::string& prefix = appUrl_.absoluteString();
    if (!url.starts_with(prefix))
        return std::nullopt;
    return task(routingInfo(), appUrl_, std::string_view(url).substr(prefix.size()));
}

// appUrl_ reads the member appName_, since the parameter has been moved from, so appName_ must be
// declared before appUrl_.
UrlResolverAurivo::UrlResolverAurivo(RoutingInfoSource routingInfo, const std::string& serverUrl,
                                     std::string appName)
    : UrlResolver(std::move(routingInfo)),
      appName_(std::move(appName)),
      appUrl_(appendToPath(parseAbsolute(serverUrl), {"KXAuth", "app", appName_})) {}

std::optional<RoutedTask> UrlResolverAurivo::routedTask(const std::string& url) const {
    const auto parsed = URL::make(url);
    if (!parsed || parsed->host() != appUrl_.host())
        return std::nullopt;
    const std::string marker = "app/" + appName_;
    if (parsed->percentEncodedPath().find(marker) == std::string::npos)
        return std::nullopt;
    // Searched again in the raw text because the remainder is cut from there: for the app name
    // Shop, the 8-character marker app/Shop found at 20 leaves the text from 28 on.
    const std::size_t at = url.find(marker);
    if (at == std::string::npos)
        return std::nullopt;
    return task(routingInfo(), appUrl_, std::string_view(url).substr(at + marker.size()));
}

}  // namespace orvane
