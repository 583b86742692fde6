/*
 * Checks two decisions about provider documents without any server: how long an answer's header
 * fields let it be kept, and whether a key set holds the key a token names.
 */
#include <gtest/gtest.h>

#include <boost/json.hpp>

#include "VeltraMobileSDK/Sources/Authentication/ProviderDocumentCache.h"

namespace {

using KeptFor = std::optional<std::chrono::seconds>;

TEST(ProviderDocumentCache, AnAnswerIsKeptOnlyAsLongAsItsCacheControlAllows) {
    struct Case {
        std::map<std::string, std::string> fields;
        KeptFor kept;
    };
    // Age is taken off max-age: 600 with an Age of 100 leaves 500 seconds, and with an Age of 600
    // nothing. Either no-store or no-cache overrides max-age, before or after it, and a negative
    // or non-numeric max-age counts as none.
    const Case cases[] = {
        {{}, std::nullopt},
        {{{"Cache-Control", "max-age=600"}}, std::chrono::seconds(600)},
        {{{"cache-control", "public, MAX-AGE=60"}}, std::chrono::seconds(60)},
        {{{"Cache-Control", "max-age=600"}, {"Age", "100"}}, std::chrono::seconds(500)},
        {{{"Cache-Control", "max-age=600"}, {"Age", "600"}}, std::nullopt},
        {{{"Cache-Control", "no-store, max-age=600"}}, std::nullopt},
        {{{"Cache-Control", "max-age=600, no-cache"}}, std::nullopt},
        {{{"Cache-Control", "max-age=\"30\""}}, std::chrono::seconds(30)},
        {{{"Cache-Control", "max-age=-5"}}, std::nullopt},
        {{{"Cache-Control", "max-age=soon"}}, std::nullopt},
        {{{"Cache-Control", "public"}}, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fields.empty() ? "none" : c.fields.begin()->second);
        EXPECT_EQ(ProviderDocumentCache::freshness(c.fields), c.kept);
    }
}

TEST(ProviderDocumentCache, AKeySetHoldsTheKeyItsTokenNames) {
    const auto keys = boost::json::parse(R"({"keys":[{"kid":"qx-1"},{"kid":"qx-2"}]})");
    EXPECT_TRUE(keySetHoldsKey(keys, "qx-2"));
    EXPECT_FALSE(keySetHoldsKey(keys, "qx-3"));
    // Without a key ID a set with keys in it is enough, but an empty one still fails; a JSON array
    // in place of the object gives false rather than an exception.
    EXPECT_TRUE(keySetHoldsKey(keys, std::nullopt));
    EXPECT_FALSE(keySetHoldsKey(boost::json::parse(R"({"keys":[]})"), std::nullopt));
    EXPECT_FALSE(keySetHoldsKey(boost::json::parse(R"([1])"), "qx-1"));
}

}  // namespace
