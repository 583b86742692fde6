// The calling-code table and the phone-number split.

#include <gtest/gtest.h>

#include "Orvane/Utils/CountryCodes.h"

namespace orvane {
namespace {

// Several territories can share a code, and a lookup gives one of them: the last in the table, so
// "+61" gives CX. The plus sign is part of the key, so "31" finds nothing.
TEST(CountryCodes, SharedCodesNameTheLastTerritoryListed) {
    EXPECT_EQ(CountryCodes::entries().size(), 234u);
    EXPECT_EQ(CountryCodes::entries().front().first, "+1");
    EXPECT_EQ(CountryCodes::get("+1"), "US");
    EXPECT_EQ(CountryCodes::get("+61"), "CX");
    EXPECT_EQ(CountryCodes::get("+7"), "RU");
    EXPECT_EQ(CountryCodes::get("+31"), "NL");
    EXPECT_EQ(CountryCodes::get("+508"), "PM");
    EXPECT_EQ(CountryCodes::get("+595"), "PY");
    EXPECT_EQ(CountryCodes::get("+44-1481"), "GG");
    EXPECT_EQ(CountryCodes::get("+999"), std::nullopt);
    EXPECT_EQ(CountryCodes::get("31"), std::nullopt);
}

// A longer code beats its own prefix: "+44-1534" wins over "+44". Without a match the code is
// empty and the number stays whole.
TEST(CountryCodes, FindsTheLongestCodeAtTheStart) {
    struct Case {
        std::string number;
        std::string code;
        std::string rest;
    };
    const std::vector<Case> cases = {
        {"+44-1534 123456", "+44-1534", " 123456"},
        {"+4420 7946 0000", "+44", "20 7946 0000"},
        {"+353123456789", "+353", "123456789"},
        {"+1-242 555", "+1-242", " 555"},
        {"+1 555 0100", "+1", " 555 0100"},
        {"0044 20 7946", "", "0044 20 7946"},
        {"612345678", "", "612345678"},
        {"+", "", "+"},
        {"", "", ""},
        {"+9999", "", "+9999"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CountryCodes::findCountryCode(c.number), c.code) << c.number;
        // Code and rest joined give the number back unchanged, including the space after the code.
        EXPECT_EQ(CountryCodes::split(c.number), std::make_pair(c.code, c.rest)) << c.number;
    }
}

}  // namespace
}  // namespace orvane
