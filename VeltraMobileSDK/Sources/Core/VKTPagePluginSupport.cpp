#include "VeltraMobileSDK/Sources/Core/VKTPagePluginSupport.h"

#include "Platform/Foundation/Precondition.h"

namespace {

// Its address is the association key of the header item's user information.
constexpr char userInfoKey = 0;

double millisecondsSince1970(std::chrono::system_clock::time_point date) {
    return std::chrono::duration<double, std::milli>(date.time_since_epoch()).count();
}

}  // namespace

UserInfo pedometerRecord(std::chrono::system_clock::time_point startDate,
                         std::chrono::system_clock::time_point endDate,
                         std::int64_t numberOfSteps) {
    return {{"start", millisecondsSince1970(startDate)},
            {"end", millisecondsSince1970(endDate)},
            {"steps", numberOfSteps}};
}

UserInfo altimeterRecord(double timestamp, double relativeAltitude, double pressure) {
    return {{"timestamp", timestamp * 1000},
            {"relativeAltitude", relativeAltitude},
            {"pressure", pressure}};
}

int motionActivityConfidencePercentage(std::int64_t confidence) {
    if (static_cast<std::uint64_t>(confidence) >= 3) {
        veltra::fatalError("Unknown case encountered: " + std::to_string(confidence) + ".");
    }
    return static_cast<int>(confidence) * 25 + 25;
}

UserInfo barButtonItemUserInfo(const UIBarButtonItem& item) {
    const std::any* stored = item.associatedValue(&userInfoKey);
    if (!stored)
        return {};
    if (const auto* userInfo = std::any_cast<UserInfo>(stored))
        return *userInfo;
    return {};
}

void setBarButtonItemUserInfo(UIBarButtonItem& item, UserInfo userInfo) {
    item.setAssociatedValue(&userInfoKey, std::move(userInfo));
}
