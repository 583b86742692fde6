#pragma once
// What the facade, the screens, the use cases and the URL resolvers need of the application shell
// service: loading the bootstrap configuration (kept as the latest one), its routing table, the
// shell's navigation, and the application task a URL opens. The service of each server mode
// implements it.

#include <memory>
#include <optional>
#include <string>

#include "Orvane/Engine/ApplicationTasks.h"
#include "Orvane/Engine/Contract/ShellConfiguration.h"
#include "Orvane/Model/Response/RoutingInfo.h"
#include "Orvane/Runtime/Task.h"

namespace orvane {

class ApplicationShellService {
  public:
    virtual ~ApplicationShellService() = default;

    // Each await sends one request; a success replaces the kept configuration.
    virtual Task<std::shared_ptr<const BootstrapConfiguration>> fetchBootstrapConfig() = 0;
    // The configuration of the latest successful fetch; IllegalStateException "Required value
    // was null." before the first.
    virtual std::shared_ptr<const BootstrapConfiguration> bootstrapConfig() const = 0;
    // The shell's navigation items and first seeds; one request per await.
    virtual Task<ApplicationShellConfiguration> initNavigation() = 0;
    // The routing table of the kept configuration; IllegalStateException "Required value was
    // null." before the first successful fetch.
    virtual std::shared_ptr<const RoutingInfo> routingInfo() const = 0;
    // The task of `url`, or nothing; fails while no configuration is kept.
    virtual std::optional<ApplicationTask> openTask(const std::string& url) = 0;
};

}  // namespace orvane
