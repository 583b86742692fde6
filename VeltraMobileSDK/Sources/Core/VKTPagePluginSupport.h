#pragma once
// Small pieces shared by the SDK's page plug-ins and its media operations: two page names, the
// records the motion plug-in sends for pedometer and altimeter samples, the percentage of a
// motion-activity confidence, the choice of a photo asset's current resource, and the user
// information kept on a header bar button item.

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "Platform/Foundation/Error.h"
#include "Platform/UIKit/UIBarButtonItem.h"

// Page names under which pages reach these page plug-ins.
inline constexpr const char* VKTContactsPagePluginName = "contacts";
inline constexpr const char* VKTBrowserPagePluginName = "browser";

// {"start", "end"}: milliseconds since 1970, fraction kept; {"steps"}: as counted.
UserInfo pedometerRecord(std::chrono::system_clock::time_point startDate,
                         std::chrono::system_clock::time_point endDate, std::int64_t numberOfSteps);
// {"timestamp"}: the motion clock's seconds times 1000; {"relativeAltitude"} metres and
// {"pressure"} kilopascals as measured.
UserInfo altimeterRecord(double timestamp, double relativeAltitude, double pressure);

// Low 0 gives 25, medium 1 50, high 2 75; any other value is a programming error that stops the
// process.
int motionActivityConfidencePercentage(std::int64_t confidence);

// The resource type of adjustment data, which never holds an asset's content.
inline constexpr int VKTAssetResourceTypeAdjustmentData = 7;

// The index of the resource that holds an asset's current content: the first current resource
// that is not adjustment data, else the first that is not adjustment data; absent when none.
template <class Resource, class TypeOf, class IsCurrent>
std::optional<std::size_t> currentResourceIndex(const std::vector<Resource>& resources,
                                                TypeOf typeOf, IsCurrent isCurrent) {
    for (std::size_t i = 0; i < resources.size(); ++i) {
        if (typeOf(resources[i]) != VKTAssetResourceTypeAdjustmentData && isCurrent(resources[i]))
            return i;
    }
    for (std::size_t i = 0; i < resources.size(); ++i) {
        if (typeOf(resources[i]) != VKTAssetResourceTypeAdjustmentData)
            return i;
    }
    return std::nullopt;
}

// The user information the header configuration stored on an item; empty when there is none or
// it is not a dictionary with text keys.
UserInfo barButtonItemUserInfo(const UIBarButtonItem& item);
void setBarButtonItemUserInfo(UIBarButtonItem& item, UserInfo userInfo);
