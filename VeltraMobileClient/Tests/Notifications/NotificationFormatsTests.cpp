/*
 * Checks the conversions between JSON and the platform's notification values: requests in both
 * directions, responses to JSON, and categories and push actions from JSON. Conversions that can
 * fail return either a value or an error, and two helpers unwrap the request conversion for the
 * tests. Optional values of the wrong type mostly fall back to a default, while a missing
 * identifier, an unknown trigger type or an interval the platform would not take is an error.
 */
#include <gtest/gtest.h>

#include "NotificationsTestSupport.h"
#include "VeltraMobileClient/VeltraMobileClient/Notifications/NotificationFormats.h"
#include "VeltraMobileSDK/Sources/Core/CocoaError.h"

namespace {

namespace json = boost::json;

// A failed conversion is recorded with its JSON text, and an empty request is returned so that the
// test can go on without unwrapping a value that is not there.
UNNotificationRequest request(const std::string& object) {
    auto result = makeNotificationRequest(jsonObject(object));
    EXPECT_TRUE(result) << object;
    return result ? std::move(result).value() : UNNotificationRequest{};
}

// Returns a marker text when the conversion succeeds, so the caller's comparison fails readably.
// Domain and code are checked here, which covers each refused request in the tests below.
std::string requestError(const std::string& object) {
    auto result = makeNotificationRequest(jsonObject(object));
    if (result)
        return "<no error>";
    EXPECT_EQ(result.error()->domain(), UNErrorDomain);
    EXPECT_EQ(result.error()->code(), 1401);
    return result.error()->localizedDescription();
}

TEST(NotificationFormatsTest, AMinimalRequestTakesEveryDefault) {
    const auto minimal = request(R"({"identifier": "a"})");
    EXPECT_EQ(minimal.identifier, "a");
    // The fifth value is the sound, the one field whose default is "not set" rather than empty or
    // zero.
    EXPECT_EQ(minimal.content, (UNNotificationContent{"", "", "", 0, std::nullopt, "", {}}));
    EXPECT_EQ(minimal.trigger, nullptr);
    // Compares serialized text, so the order of the members counts here. The later tests compare
    // parsed values, where it does not.
    EXPECT_EQ(json::serialize(requestJSON(minimal)),
              R"({"identifier":"a","title":"","subtitle":"","body":"","badge":0,"category":"",)"
              R"("userInfo":{},"trigger":null})");
}

TEST(NotificationFormatsTest, ScheduledRequestRoundTripsToTheDocumentedJSON) {
    // The trigger type is matched without regard to case: TIMEINTERVAL is accepted and written
    // back as timeInterval.
    const auto full = request(
        R"({"identifier": "r1", "title": "T", "subtitle": "S", "body": "B", "badge": 3,)"
        R"( "sound": "default", "category": "qyReply", "userInfo": {"qxCase": "C-1", "n": [1, true]},)"
        R"( "trigger": {"type": "TIMEINTERVAL", "interval": 90, "repeat": true}})");
    // The sound is checked on its own because the JSON written for a request does not contain it.
    EXPECT_EQ(full.content.sound, UNNotificationSound::defaultSound());
    // The interval goes in as the integer 90 and comes out as 90.0. The two kinds of number are
    // not equal as JSON values, so the expected text needs the decimal point.
    EXPECT_EQ(json::value(requestJSON(full)),
              json::parse(R"({"identifier":"r1","title":"T","subtitle":"S","body":"B","badge":3,)"
                          R"("category":"qyReply","userInfo":{"qxCase":"C-1","n":[1,true]},)"
                          R"("trigger":{"type":"timeInterval","interval":90.0,"repeat":true}})"));

    // Any text other than "default" is taken as the name of a sound.
    EXPECT_EQ(request(R"({"identifier": "a", "sound": "chime.caf"})").content.sound,
              UNNotificationSound::named("chime.caf"));
}

TEST(NotificationFormatsTest, ValuesOfTheWrongTypeCountAsAbsent) {
    // Nothing is converted between types: the text "3" does not become badge 3 but leaves the
    // default 0. The request itself stays valid because its identifier is text.
    const auto odd = request(R"({"identifier": "a", "badge": "3", "sound": true, "title": 5,)"
                             R"( "userInfo": [1], "trigger": "soon"})");
    EXPECT_EQ(odd.content.badge, 0);
    EXPECT_EQ(odd.content.sound, std::nullopt);
    EXPECT_EQ(odd.content.title, "");
    EXPECT_TRUE(odd.content.userInfo.empty());
    EXPECT_EQ(odd.trigger, nullptr);
}

TEST(NotificationFormatsTest, TriggerSelection) {
    // No type, or a type that is not text: delivered at once.
    for (const char* trigger : {R"({})", R"({"type": 5})", R"({"interval": 10})"}) {
        EXPECT_EQ(
            request(std::string(R"({"identifier": "a", "trigger": )") + trigger + "}").trigger,
            nullptr)
            << trigger;
    }
    // Without further values a time interval trigger fires once after 60 seconds.
    const auto defaults = request(R"({"identifier": "a", "trigger": {"type": "TimeInterval"}})");
    // The request holds its trigger by base type, so the cast also proves which kind was made: it
    // gives null for any other.
    const auto* interval =
        dynamic_cast<const UNTimeIntervalNotificationTrigger*>(defaults.trigger.get());
    ASSERT_NE(interval, nullptr);
    EXPECT_EQ(interval->timeInterval(), 60);
    EXPECT_FALSE(interval->repeats());

    // A type that is text but unknown is an error, unlike the missing or non-text types above,
    // which mean no trigger.
    EXPECT_EQ(requestError(R"({"identifier": "a", "trigger": {"type": "location"}})"),
              "Invalid notification trigger type.");
    EXPECT_EQ(requestError(R"({"title": "x"})"), "Notification identifier not found.");
}

TEST(NotificationFormatsTest, IntervalsThePlatformRefusesAreRejectedWith1401) {
    const std::string refused =
        "Invalid notification trigger interval: it must be greater than 0, and at least 60 "
        "seconds when the notification repeats.";
    struct Case {
        const char* trigger;
        bool accepted;
    };
    // The rows sit on both sides of each limit. 0 is refused but 0.5 passes when it does not
    // repeat; with repeat, 59.5 is refused and 60 passes.
    for (const auto& [trigger, accepted] : std::vector<Case>{
             {R"({"type": "timeInterval", "interval": 0})", false},
             {R"({"type": "timeInterval", "interval": -5})", false},
             {R"({"type": "timeInterval", "interval": 59.5, "repeat": true})", false},
             {R"({"type": "timeInterval", "interval": 0.5})", true},
             {R"({"type": "timeInterval", "interval": 60, "repeat": true})", true},
         }) {
        // Splices the trigger into a request that is otherwise valid, so a refusal can come only
        // from the trigger.
        const std::string object =
            std::string(R"({"identifier": "a", "trigger": )") + trigger + "}";
        if (accepted) {
            EXPECT_NE(request(object).trigger, nullptr) << trigger;
        } else {
            EXPECT_EQ(requestError(object), refused) << trigger;
        }
    }
}

// Making such a trigger ends the process, so the conversion has to check the interval before it
// calls make. Each statement runs in a child process, which lets the test survive it.
TEST(NotificationFormatsDeathTest, ThePlatformStopsOnTheIntervalsTheConversionRefuses) {
    EXPECT_DEATH(UNTimeIntervalNotificationTrigger::make(0, false),
                 "time interval must be greater than 0");
    EXPECT_DEATH(UNTimeIntervalNotificationTrigger::make(30, true),
                 "time interval must be at least 60 if repeating");
}

TEST(NotificationFormatsTest, CalendarTriggersSetOnlyIntegralComponents) {
    // Hour 9 and minute 30 are kept. Day 1.5 is not whole and month "4" is text, so both become
    // null like the year that was never given, and the trigger is still made.
    const auto calendar =
        request(R"({"identifier": "a", "trigger": {"type": "calendar",)"
                R"( "hour": 9, "minute": 30, "day": 1.5, "month": "4", "repeat": true}})");
    EXPECT_EQ(json::value(triggerJSON(*calendar.trigger)),
              json::parse(R"({"type":"calendar","year":null,"month":null,"day":null,"hour":9,)"
                          R"("minute":30,"repeat":true})"));
    // A push trigger has nothing to describe, not even a type.
    EXPECT_EQ(json::value(triggerJSON(UNPushNotificationTrigger())), json::parse("{}"));
}

TEST(NotificationFormatsTest, ResponseJSONCarriesTheActionOnlyForRealActions) {
    const auto local = request(R"({"identifier": "a"})");
    // Opening or dismissing a notification arrives with a reserved identifier, which is not
    // reported as an action.
    EXPECT_FALSE(
        responseJSON(responseTo(local, UNNotificationDefaultActionIdentifier)).contains("action"));
    EXPECT_FALSE(
        responseJSON(responseTo(local, UNNotificationDismissActionIdentifier)).contains("action"));
    // The userText member appears only when the user typed something; "approve" below has just its
    // id. The index operator yields null for a missing member, so a lost action shows up as a
    // mismatch.
    EXPECT_EQ(json::value(responseJSON(responseTo(local, "reply", "On my way"))["action"]),
              json::parse(R"({"id":"reply","userText":"On my way"})"));
    EXPECT_EQ(json::value(responseJSON(responseTo(local, "approve"))["action"]),
              json::parse(R"({"id":"approve"})"));
    // A push notification's request has the empty trigger object.
    EXPECT_EQ(json::value(responseJSON(pushResponse("{}", "x"))["notification"].at("trigger")),
              json::parse("{}"));
}

TEST(NotificationFormatsTest, CategoriesAndActions) {
    // The flags and types are deliberately mixed in spelling and kind, to show which forms the
    // conversion takes.
    auto configuration = NotificationsConfiguration::make(
        jsonObject(R"({"categories": [{"identifier": "qyReply", "actions": [)"
                   R"({"identifier": "reply", "type": "textInput", "title": "Reply",)"
                   R"( "textInputButtonTitle": "Send", "authenticationRequired": "true",)"
                   R"( "destructive": "TRUE", "activationMode": "foreground"},)"
                   R"({"identifier": "ok", "destructive": true, "type": "TextInput"}]},)"
                   R"({"identifier": "empty", "actions": []}]})"));
    ASSERT_TRUE(configuration);
    const auto& categories = configuration.value()->categories();
    ASSERT_EQ(categories.size(), 2u);
    // Only the exact text "true" sets a flag: "TRUE" and the JSON value true both leave
    // destructive off. The action type is case-sensitive as well, unlike trigger types, so
    // "TextInput" gives a plain action. The text field that the JSON leaves out becomes empty.
    EXPECT_EQ(categories[0].actions,
              (std::vector<UNNotificationAction>{
                  {"reply", "Reply",
                   UNNotificationActionOptions{UNNotificationActionOption::authenticationRequired,
                                               UNNotificationActionOption::foreground},
                   UNTextInputNotificationFields{"Send", ""}},
                  {"ok", "", {}, std::nullopt}}));
    // An empty list of actions is valid, but leaving the list out is an error, as the table below
    // shows.
    EXPECT_TRUE(categories[1].actions.empty());

    // Not an array of objects: no categories at all.
    EXPECT_TRUE(NotificationsConfiguration::make(jsonObject(R"({"categories": [1]})"))
                    .value()
                    ->categories()
                    .empty());

    struct Case {
        const char* configuration;
        const char* error;
    };
    // One bad entry fails the whole configuration: in the first row the valid action "x" does not
    // save its category. An actions list holding a number is reported as a bad list, whereas the
    // same mistake in categories above just gives none.
    for (
        const auto& [text, error] : std::vector<Case>{
            {R"({"categories": [{"identifier": "a", "actions": [{"identifier": "x"}, {"title": "y"}]}]})",
             "The `identifier` value is missing or invalid."},
            {R"({"categories": [{"actions": []}]})",
             "The `identifier` value is missing or invalid."},
            {R"({"categories": [{"identifier": "a"}]})",
             "The `actions` value is missing or invalid."},
            {R"({"categories": [{"identifier": "a", "actions": [5]}]})",
             "The `actions` value is missing or invalid."},
        }) {
        auto result = NotificationsConfiguration::make(jsonObject(text));
        // Reading the error needs a failed result, so the test stops if the conversion succeeded.
        ASSERT_FALSE(result) << text;
        EXPECT_EQ(result.error()->domain(), CocoaError::errorDomain);
        EXPECT_EQ(result.error()->code(), 4866);
        EXPECT_EQ(result.error()->localizedDescription(), error) << text;
    }
}

TEST(NotificationFormatsTest, InteractiveActionsOfAPushPayload) {
    // The three entries cover a full action, one with a param that is not text, and one without a
    // URL.
    const auto response = pushResponse(
        R"({"aps": {"actions": {)"
        R"("approve": {"url": "  https://server.example/act/approve now ", "method": "put",)"
        R"( "params": {"qxReason": "ok"}},)"
        R"("numeric": {"url": "https://server.example/n", "params": {"qxCount": 3}},)"
        R"("nourl": {"method": "GET"}}}})",
        "approve");
    const auto actions = notificationActions(response.notification.request.content);
    // The entry without a URL is dropped quietly and the other two remain.
    ASSERT_EQ(actions.size(), 2u);
    const auto& approve = actions.at("approve");
    // Spaces around the URL are trimmed, and the one inside is encoded as %20.
    EXPECT_EQ(approve.url.absoluteString(), "https://server.example/act/approve%20now");
    EXPECT_EQ(approve.method, "PUT");
    EXPECT_EQ(approve.params, (std::map<std::string, std::string>{{"qxReason", "ok"}}));
    // POST is the default method. The only param is a number rather than text, so no params
    // remain.
    EXPECT_EQ(actions.at("numeric").method, "POST");
    EXPECT_TRUE(actions.at("numeric").params.empty());

    // One entry that is not an object: no actions at all.
    EXPECT_TRUE(
        notificationActions(pushResponse(R"({"aps": {"actions": {"a": {"url": "https://x"},)"
                                         R"( "b": 5}}})",
                                         "a")
                                .notification.request.content)
            .empty());
    // Made directly, an action without a URL reports an error, which the conversion of the whole
    // payload above leaves out of its result.
    auto missing = InteractiveNotificationAction::make(jsonObject(R"({"method": "GET"})"));
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error()->code(), 4865);
}

}  // namespace
