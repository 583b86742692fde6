/*
 * Checks how the engine's notification configuration becomes platform categories and how a user's
 * response is passed on to the native shell. Both results leave the code under test as posts to
 * the default NotificationCenter, so the fixture observes the two names and collects what arrives,
 * and an empty collection proves that nothing was posted. Failures show up in the completion's
 * error or, where there is no completion, in the log that the base fixture captures.
 */
#include <gtest/gtest.h>

#include "NotificationsTestSupport.h"
#include "Platform/Foundation/NotificationCenter.h"
#include "VeltraMobileClient/VeltraMobileClient/Notifications/OrvaneNotificationHandling.h"

namespace {

using Helper = orvane::NotificationHelper;

class OrvaneNotificationHandlingTest : public NotificationsTest {
  protected:
    OrvaneNotificationHandlingTest() {
        configurationObserver = NotificationCenter::defaultCenter()->addObserver(
            OrvaneNotificationsHelper::didUpdateNotificationsConfigurationNotification, nullptr,
            [this](const Notification& notification) {
                // The cast needs the exact stored type, const included; another type would throw
                // std::bad_any_cast.
                configurations.push_back(
                    std::any_cast<std::shared_ptr<const NotificationsConfiguration>>(
                        notification.userInfo.at(OrvaneNotificationsHelper::configurationKey)));
            });
        actionObserver = NotificationCenter::defaultCenter()->addObserver(
            OrvaneNotification::didReceiveActionNotification, nullptr,
            [this](const Notification& notification) { actions.push_back(notification.userInfo); });
    }

    OrvaneNotificationsHelper helper;
    OrvaneNotificationHandler handler;
    std::vector<std::shared_ptr<const NotificationsConfiguration>> configurations;
    std::vector<UserInfo> actions;
    // Declared last, the tokens are destroyed first, ahead of the vectors that the observers'
    // callbacks write to.
    ObservationToken configurationObserver;
    ObservationToken actionObserver;
};

TEST_F(OrvaneNotificationHandlingTest, TheEngineDefaultCategoriesConvertAndArePosted) {
    helper.configure(Helper::DEFAULT_NOTIFICATION_CATEGORIES());
    ASSERT_EQ(configurations.size(), 1u);
    const auto& categories = configurations[0]->categories();
    ASSERT_EQ(categories.size(), 5u);
    EXPECT_EQ(categories[0].identifier, "qyApproval");
    EXPECT_EQ(categories[0].actions[0], (UNNotificationAction{"approve", "Approve", {}, {}}));
    // A reply action carries text input fields, here the button title "Send" and an empty
    // placeholder, where the approve action above has none.
    EXPECT_EQ(
        categories[1].actions[0],
        (UNNotificationAction{"reply", "Reply", {}, UNTextInputNotificationFields{"Send", ""}}));
    EXPECT_EQ(categories[4].identifier, "local");
    // An empty action list is accepted for "local", while the next test shows it refused for
    // "qyApproval".
    EXPECT_TRUE(categories[4].actions.empty());
}

TEST_F(OrvaneNotificationHandlingTest, AnInvalidCategoryIsLoggedAndNothingIsPosted) {
    Helper::Configuration configuration;
    configuration.addCategory({"qyApproval", {}});
    helper.configure(configuration);
    EXPECT_TRUE(logged("Updating configuration failed with error: The `actions` value invalid."));
    Helper::Configuration unnamed;
    // Both the identifier and the actions are empty here. The message names the identifier, so
    // that is checked first.
    unnamed.addCategory({"", {}});
    helper.configure(unnamed);
    EXPECT_TRUE(
        logged("Updating configuration failed with error: The `identifier` value is invalid."));
    EXPECT_TRUE(configurations.empty());
}

TEST_F(OrvaneNotificationHandlingTest, ActionOptionsFollowTheEngineFlagsExactly) {
    Helper::CategoryAction action;
    action.identifier = "go";
    // The mode is compared with its case: "Foreground" adds no option, which leaves destructive
    // alone, and "foreground" below does add one.
    action.activationMode = "Foreground";
    action.destructive = true;
    EXPECT_EQ(OrvaneNotificationsHelper::notificationAction(action).options,
              UNNotificationActionOptions(UNNotificationActionOption::destructive));
    action.activationMode = "foreground";
    action.authenticationRequired = true;
    // Destructive is still set from above, so all three options are on: 1 for authentication, 2
    // for destructive and 4 for foreground make 7.
    EXPECT_EQ(OrvaneNotificationsHelper::notificationAction(action).options.rawValue(), 7u);
}

TEST_F(OrvaneNotificationHandlingTest, TheHandlerTakesResponsesOnlyInTheNativeShell) {
    const auto response = pushResponse("{}", UNNotificationDefaultActionIdentifier);
    // A missing provider counts like a flag of false: the handler declines in both cases.
    EXPECT_FALSE(handler.canHandle(response));  // no configuration
    setOrvaneFlag(false);
    EXPECT_FALSE(handler.canHandle(response));
    setOrvaneFlag(true);
    EXPECT_TRUE(handler.canHandle(response));
}

TEST_F(OrvaneNotificationHandlingTest, APushAsksTheShellToOpenWhatItNamesAndIsReplayed) {
    const auto response = pushResponse(R"({"InsHandle": "QX-ORG Q-1", "ActionName": "OPEN CASE"})",
                                       UNNotificationDefaultActionIdentifier);
    // Starts as an error, so that finding nullptr afterwards proves that the completion ran and
    // reported success.
    ErrorPtr error = makeError("unset", 0, "");
    handler.handle(response, [&](ErrorPtr result) { error = result; });
    EXPECT_EQ(error, nullptr);
    ASSERT_EQ(actions.size(), 1u);
    EXPECT_EQ(std::any_cast<std::string>(actions[0].at("OpenPushInsHandle")), "QX-ORG Q-1");
    EXPECT_EQ(std::any_cast<std::string>(actions[0].at("OpenPushActionName")), "OPEN CASE");
    // The key is present even though the payload names no case: at() would throw otherwise. Its
    // value is an empty optional, not an empty string.
    EXPECT_EQ(std::any_cast<std::optional<std::string>>(actions[0].at("OpenPushCaseId")),
              std::nullopt);

    // A shell that appears later replays the cached response, every time.
    ASSERT_TRUE(handler.cachedResponse());
    handler.handleCachedResponse(*handler.cachedResponse());
    handler.handleCachedResponse(*handler.cachedResponse());
    // One post from handle() and one from each of the two replays; replaying does not use up the
    // cached response.
    EXPECT_EQ(actions.size(), 3u);
}

TEST_F(OrvaneNotificationHandlingTest, APayloadWithoutTextHandleOrActionFailsWith1401) {
    // The handle is the number 5 and not text, so it counts as missing although the action name is
    // valid.
    const auto response = pushResponse(R"({"InsHandle": 5, "ActionName": "OPEN CASE"})",
                                       UNNotificationDefaultActionIdentifier);
    ErrorPtr error;
    handler.handle(response, [&](ErrorPtr result) { error = result; });
    ASSERT_NE(error, nullptr);
    EXPECT_EQ(error->domain(), UNErrorDomain);
    EXPECT_EQ(error->code(), 1401);
    EXPECT_EQ(error->localizedDescription(),
              "Could not find action matching InsHandle/ActionName.");
    // A replay has no completion to report to, so the same failure goes to the log.
    handler.handleCachedResponse(response);
    EXPECT_TRUE(
        logged("Error while handling notification Could not find action matching "
               "InsHandle/ActionName."));
    EXPECT_TRUE(actions.empty());
}

}  // namespace
