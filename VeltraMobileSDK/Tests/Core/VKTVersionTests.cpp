#include <gtest/gtest.h>

#include <boost/json.hpp>

#include "Platform/Foundation/Error.h"
#include "VeltraMobileSDK/Sources/Core/CocoaError.h"
#include "VeltraMobileSDK/Sources/Core/VKTVersion.h"

TEST(VKTVersionTest, ParsesWithoutEverFailing) {
    const std::pair<const char*, VKTVersion> cases[] = {
        {"8.5.0", {8, 5, 0}},
        {"8.3", {8, 3, 0}},
        {"", {0, 0, 0}},
        {"8.x.1", {8, 0, 1}},
        {"1.2.3.4", {1, 2, 3}},
        {"beta.1", {0, 1, 0}},
        {"8..1", {8, 1, 0}},
        {".5", {5, 0, 0}},
        {"+7.-1.2", {7, 0, 2}},
        {" 8.1", {0, 1, 0}},
        {"18446744073709551615.18446744073709551616", {18446744073709551615u, 0, 0}},
        {"+.++3", {0, 0, 0}},
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(VKTVersion(text), expected) << "\"" << text << "\"";
}

TEST(VKTVersionTest, DescriptionLeavesOutTrailingZeroParts) {
    const std::pair<VKTVersion, const char*> cases[] = {
        {{8, 0, 0}, "8"},     {{8, 5, 0}, "8.5"}, {{8, 0, 1}, "8.0.1"},
        {{8, 5, 2}, "8.5.2"}, {{0, 0, 0}, "0"},   {{1, 0, 5}, "1.0.5"},
    };
    for (const auto& [version, text] : cases)
        EXPECT_EQ(version.description(), text);
}

TEST(VKTVersionTest, ComparesNumerically) {
    EXPECT_EQ(VKTVersion("8.3"), VKTVersion("8.3.0"));
    EXPECT_LT(VKTVersion("8.2.9"), VKTVersion("8.3.0"));
    EXPECT_LT(VKTVersion("8.3.0"), VKTVersion("8.3.1"));
    EXPECT_LT(VKTVersion("8.3.1"), VKTVersion("8.10.0"));
    EXPECT_GE(VKTVersion("8.3"), (VKTVersion{8, 3, 0}));
}

TEST(VKTVersionTest, CodesAsAJSONString) {
    EXPECT_EQ(VKTVersion::decode(boost::json::value("9.1")), (VKTVersion{9, 1, 0}));
    EXPECT_EQ(VKTVersion(VKTVersion{8, 5, 0}.encode()), (VKTVersion{8, 5, 0}));
    try {
        VKTVersion::decode(boost::json::value(9.1));
        FAIL() << "decoded a number";
    } catch (const CocoaError& error) {
        EXPECT_EQ(error.code(), CocoaError::coderReadCorrupt);
    }
}
