#pragma once
// The application shell services of the two server modes: the bootstrap configuration (who the
// operator is, which application runs, its routing table), the shell's navigation, and which
// application task a URL opens. The stored configuration is replaced by each successful fetch
// and never cleared.

#include <atomic>
#include <memory>
#include <optional>
#include <string>

#include "Orvane/Application/Injection/ApplicationShellService.h"
#include "Orvane/Application/UrlResolver.h"
#include "Orvane/CaseClient/Navigation.h"
#include "Orvane/CaseClient/Repository.h"
#include "Orvane/Engine/Contract/ShellConfiguration.h"
#include "Orvane/Runtime/Task.h"

namespace orvane {

// Keeps the latest bootstrap configuration of both server modes and answers from it.
class ApplicationShellServiceBase : public ApplicationShellService {
  public:
    std::shared_ptr<const BootstrapConfiguration> bootstrapConfig() const override;
    // The stored configuration's table: one object per bootstrap, so its compiled routes are
    // found by identity.
    std::shared_ptr<const RoutingInfo> routingInfo() const override;
    // What the URL resolver answers, unchanged.
    std::optional<ApplicationTask> openTask(const std::string& url) override;

  protected:
    ApplicationShellServiceBase(std::shared_ptr<const UrlResolver> urlResolver,
                                std::shared_ptr<const Storage> storage)
        : urlResolver_(std::move(urlResolver)), storage_(std::move(storage)) {}

    // Replaces the stored configuration; a reader sees the old one or the new one.
    std::shared_ptr<const BootstrapConfiguration> store(BootstrapConfiguration configuration);

    const std::shared_ptr<const UrlResolver> urlResolver_;
    const std::shared_ptr<const Storage> storage_;

  private:
    std::atomic<std::shared_ptr<const BootstrapConfiguration>> bootstrapConfig_;
};

// Platform mode: the configuration from the data page "D_qxBootstrapConfig", the navigation from
// the mobile channel.
class ApplicationShellServiceAurivo final
    : public ApplicationShellServiceBase,
      public std::enable_shared_from_this<ApplicationShellServiceAurivo> {
  public:
    ApplicationShellServiceAurivo(std::string channelId,
                                  std::shared_ptr<const UrlResolver> urlResolver,
                                  std::shared_ptr<const Storage> storage)
        : ApplicationShellServiceBase(std::move(urlResolver), std::move(storage)),
          channelId_(std::move(channelId)) {}

    Task<std::shared_ptr<const BootstrapConfiguration>> fetchBootstrapConfig() override;
    Task<ApplicationShellConfiguration> initNavigation() override;

    // The platform mode's configuration from the text of "qyConfigJSON" (a JSON object, or a
    // JSON string holding one); names it does not read are ignored.
    static BootstrapConfiguration decodeConfig(const std::string& configJson);

  private:
    static Task<std::shared_ptr<const BootstrapConfiguration>> fetch(
        std::shared_ptr<ApplicationShellServiceAurivo> self);
    static Task<ApplicationShellConfiguration> navigation(
        std::shared_ptr<ApplicationShellServiceAurivo> self);

    const std::string channelId_;
};

// Cloud mode: the configuration from the case API's environment information, the navigation from
// the portal.
class ApplicationShellServiceSkyramp final
    : public ApplicationShellServiceBase,
      public std::enable_shared_from_this<ApplicationShellServiceSkyramp> {
  public:
    ApplicationShellServiceSkyramp(std::shared_ptr<const UrlResolver> urlResolver,
                                   std::shared_ptr<const Storage> storage,
                                   std::optional<std::string> portal)
        : ApplicationShellServiceBase(std::move(urlResolver), std::move(storage)),
          portal_(std::move(portal)) {}

    Task<std::shared_ptr<const BootstrapConfiguration>> fetchBootstrapConfig() override;
    // IllegalArgumentException at once when neither the configured portal nor the stored
    // configuration's portal name is there.
    Task<ApplicationShellConfiguration> initNavigation() override;

    static BootstrapConfiguration toBootstrapConfiguration(const ZTEnvironmentInfoResponse& info);

  private:
    static Task<std::shared_ptr<const BootstrapConfiguration>> fetch(
        std::shared_ptr<ApplicationShellServiceSkyramp> self);
    static Task<ApplicationShellConfiguration> navigation(
        std::shared_ptr<ApplicationShellServiceSkyramp> self, std::string portal);

    const std::optional<std::string> portal_;
};

// The service of the server mode: the cloud mode's when `skyramp`, else the platform mode's,
// which needs `channelId` (IllegalArgumentException "Required value was null.").
std::shared_ptr<ApplicationShellServiceBase> makeApplicationShellService(
    std::optional<std::string> channelId, std::shared_ptr<const UrlResolver> urlResolver,
    std::shared_ptr<const Storage> storage, bool skyramp, std::optional<std::string> portal);

}  // namespace orvane
