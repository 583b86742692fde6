/*
 * Feeds page configuration JSON to a portal layout and checks what the locale and skin managers
 * make of it, in their getters and in the cached skin file. A second test calls the metadata
 * reader directly with one accepted form and three near misses. The fixture pins the device locale
 * to en_US and UTC, so the German values in the results can only come from the JSON.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "TestSupport/VeltraTest.h"
#include "VeltraMobileClient/Tests/Theme/PortalPublisher.h"
#include "VeltraMobileClient/VeltraMobileClient/Theme/ApplicationLocaleManager.h"
#include "VeltraMobileClient/VeltraMobileClient/Theme/ApplicationSkinManager.h"
#include "VeltraMobileClient/VeltraMobileClient/Theme/DeviceLocale.h"
#include "VeltraMobileClient/VeltraMobileClient/Theme/PortalMetadata.h"
#include "VeltraMobileSDK/Sources/ViewComponents/VKTSkinManager.h"

namespace {

class PortalMetadataTest : public VeltraTest {
  protected:
    PortalMetadataTest() {
        registerClientBundle();
        DeviceLocale::setCurrent("en_US", "UTC");
    }
    // The device locale outlives the fixture, so the pinned values are set again for whatever test
    // runs next in this process.
    ~PortalMetadataTest() override { DeviceLocale::setCurrent("en_US", "UTC"); }

    PortalPublisher publisher;
};

TEST_F(PortalMetadataTest, WhatTheLayoutPublishesReachesTheLocaleAndSkinManagers) {
    const auto locale = ApplicationLocaleManager::make(NotificationCenter::defaultCenter());
    // Both managers have to exist before publish() runs. This one is not read again; the variable
    // keeps it alive while the skin is written.
    const auto skins = ApplicationSkinManager::make(std::make_shared<VKTSkinManager>(), {});
    publisher.publish(R"({
        "locale": {"identifier": "de_DE", "timeZone": "Europe/Berlin", "decimalSeparator": ";"},
        "skin": {"labels": {"qxTitle": {"label": {"color": "#112233"}}}},
        "offline": {"indicator": {"enabled": true, "deferOngoingSyncNotificationBy": 3000}}})");

    EXPECT_EQ(locale->locale(), "de_DE");
    EXPECT_EQ(locale->timeZoneIdentifier(), "Europe/Berlin");
    // Neither en_US nor de_DE uses a semicolon as decimal separator, so this value proves that the
    // explicit entry wins over the one implied by the identifier.
    EXPECT_EQ(locale->preferedDecimalSeparator(), ";");

    std::ifstream file(ApplicationSkinManager::cachedSkinPath());
    std::ostringstream cached;
    cached << file.rdbuf();
    // Comparing parsed values keeps white space and key order out of the test. A missing file
    // gives empty text, which parse() rejects with an exception.
    EXPECT_EQ(boost::json::parse(cached.str()),
              boost::json::parse(R"({"labels": {"qxTitle": {"label": {"color": "#112233"}}}})"));
}

TEST_F(PortalMetadataTest, OnlyThePublishersFormIsRead) {
    EXPECT_TRUE(PortalMetadata::object(PortalMetadata::userInfo(pageDictionary("{}"))));
    // In turn: no entry at all, the right key with a bare JSON object, and the right key with a
    // string. The type of the stored value decides, not just the key.
    const UserInfo others[] = {
        {},
        {{PortalMetadata::key, boost::json::parse(R"({"locale": {}})").as_object()}},
        {{PortalMetadata::key, std::string("{}")}},
    };
    for (const auto& userInfo : others)
        EXPECT_FALSE(PortalMetadata::object(userInfo));
}

}  // namespace
