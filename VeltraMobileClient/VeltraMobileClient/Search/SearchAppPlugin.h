#pragma once
// The application plug-in of search: it declares the feature "qxSearch", reads the search
// configuration (categories, shortest remote phrase) from the portal's metadata each time the
// portal is loaded, hands the phrase length to the remote index, and erases the recent phrases
// and the downloaded index with the application's data. Main thread.

#include <optional>
#include <vector>

#include "Platform/Foundation/Observation.h"
#include "VeltraMobileClient/VeltraMobileClient/Search/SearchRecords.h"
#include "VeltraMobileSDK/Sources/Core/VKTApplicationPlugin.h"

struct Notification;

class SearchAppPlugin : public VKTApplicationPlugin {
  public:
    static constexpr const char* searchFeature = "qxSearch";

    bool applicationWillFinishLaunching(UIApplication& application,
                                        const LaunchOptions& options) override;
    bool applicationDidFinishLaunching(UIApplication& application,
                                       const LaunchOptions& options) override;
    void clearData(CompletionHandler<void()> completion) override;

    // Absent until the portal's metadata gave a valid one; a later invalid one keeps it.
    const std::optional<SearchConfiguration>& configuration() const { return configuration_; }
    // The configuration of the launched plug-in, if any.
    static std::optional<SearchConfiguration> currentConfiguration();

    std::string description() const override { return "SearchAppPlugin"; }

  private:
    void didUpdatePortalConfiguration(const Notification& notification);

    std::optional<SearchConfiguration> configuration_;
    std::vector<ObservationToken> observers_;
};
