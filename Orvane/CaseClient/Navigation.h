#pragma once
// The application shell's navigation from the case API: the channel's primary navigation
// (platform mode) and the portal page (cloud mode) become navigation items and the seeds of the
// screens they open; only the first seed of a channel is visible.

#include <string>
#include <variant>
#include <vector>

#include "Orvane/Application/UrlResolver.h"
#include "Orvane/Engine/ApplicationTasks.h"
#include "Orvane/Model/Response/ChannelResponse.h"

namespace orvane {

struct CreateCaseItem {
    std::string label;
    std::string className;
    std::string flowType;
    bool operator==(const CreateCaseItem&) const = default;
};

struct NavigationView {
    NavigationItemId id;
    std::string label;
    std::string icon;
    bool operator==(const NavigationView&) const = default;
};
struct NavigationLogOff {
    NavigationItemId id;
    std::string label;
    std::string icon = "pi pi-power";
    bool operator==(const NavigationLogOff&) const = default;
};
struct NavigationCreateCase {
    NavigationItemId id;
    std::string label;
    std::string icon = "pi pi-plus";
    std::vector<CreateCaseItem> items;
    bool operator==(const NavigationCreateCase&) const = default;
};
using NavigationItem = std::variant<NavigationView, NavigationLogOff, NavigationCreateCase>;

struct ApplicationShellConfiguration {
    std::vector<NavigationItem> items;
    std::vector<SeedTaskComposed> seeds;
};

// A search screen's seed.
SeedTaskComposed buildSearchSeed(const SeedTaskComposed::Mode& mode, std::string title,
                                 bool visible);

ApplicationShellConfiguration toNavigationOutcome(const ZTChannelResponse& channel,
                                                  const UrlResolver& urlResolver);
// IllegalStateException "Missing qyPortal page" when the data holds no portal page.
ApplicationShellConfiguration toNavigationOutcome(const ZTPortalResponse& portal,
                                                  const UrlResolver& urlResolver);

}  // namespace orvane
