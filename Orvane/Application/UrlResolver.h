#pragma once
// The one place that knows the URL shapes of the two server modes: the application URL, case API
// endpoints, and which task a URL of the application opens. The routing table is read anew on
// every use, so the table of the latest bootstrap always applies.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Orvane/Application/RoutingTable.h"
#include "Orvane/Model/Response/RoutingInfo.h"
#include "Platform/Foundation/URL.h"

namespace orvane {

// The current routing table; throws when there is none yet.
using RoutingInfoSource = std::function<std::shared_ptr<const RoutingInfo>()>;

class UrlResolver {
  public:
    virtual ~UrlResolver() = default;

    virtual const URL& appUrl() const = 0;
    std::shared_ptr<const RoutingInfo> routingInfo() const;
    // Nothing for a URL outside the application or one that no route opens.
    virtual std::optional<RoutedTask> routedTask(const std::string& url) const = 0;
    // The application task that opens `url`, or nothing (see routedTask).
    std::optional<ApplicationTask> applicationTask(const std::string& url) const;
    // The case API base followed by "api/application/v2" and the segments.
    URL ztEndpoint(const std::vector<std::string>& segments) const;

    // The case API path of a form action, from the current routing table.
    std::string ztRelativePath(const FormActionTarget& target) const;
    std::optional<URL> semanticUrlForOpenWorkByHandle(const std::string& caseId) const;
    std::optional<URL> semanticUrlForShowView(const URL& url, const std::string& page,
                                              const std::string& pageClass) const;

  protected:
    explicit UrlResolver(RoutingInfoSource routingInfo) : routingInfo_(std::move(routingInfo)) {}
    virtual const URL& ztApiBase() const = 0;

  private:
    RoutingInfoSource routingInfo_;
};

// The cloud mode: the host gives the runtime URL and a separate case API URL.
class UrlResolverSkyramp final : public UrlResolver {
  public:
    // IllegalArgumentException for a URL that does not parse as an absolute URL.
    UrlResolverSkyramp(RoutingInfoSource routingInfo, const std::string& runtimeUrl,
                       const std::string& ztApiUrl);

    const URL& appUrl() const override { return appUrl_; }
    std::optional<RoutedTask> routedTask(const std::string& url) const override;

  protected:
    const URL& ztApiBase() const override { return ztApiUrl_; }

  private:
    URL ztApiUrl_;
    URL appUrl_;
};

// The platform mode: the case API lives in the named application on the customer's server.
class UrlResolverAurivo final : public UrlResolver {
  public:
    UrlResolverAurivo(RoutingInfoSource routingInfo, const std::string& serverUrl,
                      std::string appName);

    const URL& appUrl() const override { return appUrl_; }
    std::optional<RoutedTask> routedTask(const std::string& url) const override;

  protected:
    const URL& ztApiBase() const override { return appUrl_; }

  private:
    std::string appName_;
    URL appUrl_;
};

}  // namespace orvane
