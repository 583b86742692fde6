// The host callback interfaces: the operator id from a signed token, the default logger's lines
// and the notification categories every application registers.

#include <gtest/gtest.h>

#include "Orvane/Host/AuthorizationHelper.h"
#include "Orvane/Host/Logger.h"
#include "Orvane/Host/NotificationHelper.h"
#include "Orvane/Model/SerializationException.h"
#include "Orvane/Runtime/Exceptions.h"
#include "Platform/Foundation/Base64.h"

namespace orvane {
namespace {

// Only the middle part is built from the argument. The first and last parts are fixed text, so the
// cases made with it differ in their payload alone.
std::string token(const std::string& payload) {
    return "eyJhbGciOiJIUzI1NiJ9." +
           base64Encode(std::vector<std::uint8_t>(payload.begin(), payload.end())) + ".sig";
}

TEST(AuthorizationHelperImpl, RetrievesTheOperatorIdFromTheSubClaim) {
    struct Case {
        std::string token;
        std::optional<std::string> expected;
    };
    // A number or boolean claim is returned as its text, so 12345 gives "12345". An object as the
    // claim, a missing claim, a payload that is an array, and a token without dots all give no id.
    const std::vector<Case> cases = {
        {"no-dots", std::nullopt},
        {token(R"({"sub":"rep@veltra","exp":1})"), "rep@veltra"},
        {token(R"({"sub":12345})"), "12345"},
        {token(R"({"sub":true})"), "true"},
        {token(R"({"sub":{"id":"x"}})"), std::nullopt},
        {token(R"({"name":"x"})"), std::nullopt},
        {token(R"(["sub"])"), std::nullopt},
        // The URL-safe alphabet of signed tokens, without padding: {"sub":"a?b>"}
        {"h.eyJzdWIiOiJhP2I-In0.s", "a?b>"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(AuthorizationHelperImpl::retrieveOperatorId(c.token), c.expected) << c.token;
    // A payload that decodes but is not JSON throws, unlike the cases above, which quietly give no
    // id. Callers must be ready for both outcomes.
    EXPECT_THROW(AuthorizationHelperImpl::retrieveOperatorId(token("not json")),
                 SerializationException);
}

TEST(DefaultLogger, WritesLevelTagMessageAndError) {
    // With a null error the line ends after the message, without an "Error=" part.
    EXPECT_EQ(DefaultLogger::line("WARN", "Engine", "slow", nullptr), "WARN :: Engine :: slow");
    const auto error = std::make_shared<const IllegalStateException>("closed");
    // An empty message keeps its place between the separators, which is why two spaces stand
    // before the last "::".
    EXPECT_EQ(DefaultLogger::line("ERROR", "Engine", "", error),
              "ERROR :: Engine ::  :: Error= IllegalStateException: closed");
}

TEST(NotificationHelper, TheDefaultCategoriesAreTheFiveRegisteredOnes) {
    const auto& categories = NotificationHelper::DEFAULT_NOTIFICATION_CATEGORIES().getCategories();
    std::vector<std::string> titles;
    for (const auto& category : categories) {
        titles.push_back(category.title());
        for (const auto& action : category.actions)
            EXPECT_EQ(action.activationMode, "backgound");
    }
    EXPECT_EQ(titles,
              (std::vector<std::string>{"Approval", "Reply", "Post", "PostReply", "local"}));
    EXPECT_TRUE(categories[4].actions.empty());
    // Stops the test if the count is wrong, because the next lines read the actions by index.
    ASSERT_EQ(categories[3].actions.size(), 2u);
    // The "PostReply" category combines the first action of "Post" with the first of "Reply", in
    // that order. Whole actions are compared, so a change to one must be made in both places.
    EXPECT_EQ(categories[3].actions[0], categories[2].actions[0]);
    EXPECT_EQ(categories[3].actions[1], categories[1].actions[0]);
    EXPECT_EQ(categories[1].actions[0].type, "textInput");

    // A copy, so the category itself stays unchanged. Equal actions must hash alike, and changing
    // the one field `destructive` must be enough to make them unequal.
    auto changed = categories[0].actions[0];
    EXPECT_EQ(rec::hashCode(changed), rec::hashCode(categories[0].actions[0]));
    changed.destructive = true;
    EXPECT_NE(changed, categories[0].actions[0]);
    EXPECT_EQ(rec::toString(categories[4]), "Category(identifier=local, actions=[])");
}

}  // namespace
}  // namespace orvane
