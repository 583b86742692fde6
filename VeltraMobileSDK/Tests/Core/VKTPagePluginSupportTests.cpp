#include <gtest/gtest.h>

#include "VeltraMobileSDK/Sources/Core/VKTPagePluginSupport.h"

namespace {

using namespace std::chrono;

TEST(VKTPagePluginSupport, PedometerAndAltimeterRecordsUseMilliseconds) {
    const auto epoch = system_clock::time_point{};
    auto pedometer = pedometerRecord(epoch + milliseconds(1500), epoch + seconds(10), 12);
    EXPECT_EQ(pedometer.size(), 3u);
    EXPECT_DOUBLE_EQ(std::any_cast<double>(pedometer.at("start")), 1500.0);
    EXPECT_DOUBLE_EQ(std::any_cast<double>(pedometer.at("end")), 10000.0);
    EXPECT_EQ(std::any_cast<std::int64_t>(pedometer.at("steps")), 12);

    auto altimeter = altimeterRecord(12.25, -1.5, 101.3);
    EXPECT_DOUBLE_EQ(std::any_cast<double>(altimeter.at("timestamp")), 12250.0);
    EXPECT_DOUBLE_EQ(std::any_cast<double>(altimeter.at("relativeAltitude")), -1.5);
    EXPECT_DOUBLE_EQ(std::any_cast<double>(altimeter.at("pressure")), 101.3);
}

TEST(VKTPagePluginSupport, ConfidenceIsAPercentage) {
    EXPECT_EQ(motionActivityConfidencePercentage(0), 25);
    EXPECT_EQ(motionActivityConfidencePercentage(1), 50);
    EXPECT_EQ(motionActivityConfidencePercentage(2), 75);
}

TEST(VKTPagePluginSupportDeathTest, AnUnknownConfidenceStops) {
    EXPECT_DEATH(motionActivityConfidencePercentage(3),
                 "Fatal error: Unknown case encountered: 3\\.");
    EXPECT_DEATH(motionActivityConfidencePercentage(-1), "Unknown case encountered: -1\\.");
}

struct Resource {
    int type;
    bool current;
};

std::optional<std::size_t> pick(const std::vector<Resource>& resources) {
    return currentResourceIndex(
        resources, [](const Resource& r) { return r.type; },
        [](const Resource& r) { return r.current; });
}

TEST(VKTPagePluginSupport, TheCurrentResourceIsNeverAdjustmentData) {
    EXPECT_EQ(pick({{7, true}}), std::nullopt);
    EXPECT_EQ(pick({}), std::nullopt);
    EXPECT_EQ(pick({{7, true}, {1, false}, {2, false}}), 1u);
    EXPECT_EQ(pick({{1, false}, {7, true}, {2, true}}), 2u);
}

TEST(VKTPagePluginSupport, ABarItemWithoutStoredInformationHasAnEmptyOne) {
    auto item = UIBarButtonItem::make("Save");
    EXPECT_TRUE(barButtonItemUserInfo(*item).empty());
    setBarButtonItemUserInfo(*item, {{"id", std::string("save")}});
    EXPECT_EQ(std::any_cast<std::string>(barButtonItemUserInfo(*item).at("id")), "save");
    EXPECT_STREQ(VKTContactsPagePluginName, "contacts");
    EXPECT_STREQ(VKTBrowserPagePluginName, "browser");
}

}  // namespace
