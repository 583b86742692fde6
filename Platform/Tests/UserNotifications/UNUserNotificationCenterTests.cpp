/*
 * Drives the notification centre through authorization, pending requests, timed delivery, push
 * payloads and the user's responses. The fixture attaches a recording delegate to the current
 * centre and resets the centre afterwards, so that requests, scripted answers and timers do not
 * carry over into the next test. Callbacks come asynchronously, so tests pump or drain the main
 * queue before they look at what was recorded. Timed delivery runs on a virtual clock that moves
 * only when the test advances it.
 */
#include <gtest/gtest.h>

#include <atomic>

#include "Platform/Foundation/Clock.h"
#include "Platform/Foundation/Dispatch.h"
#include "Platform/UserNotifications/UNUserNotificationCenter.h"
#include "TestSupport/PumpMainQueue.h"

namespace {

// Records what the centre tells it and answers presentations with alert only.
class RecordingDelegate : public UNUserNotificationCenterDelegate {
  public:
    // Answers within the call, so that no presentation is left waiting. The alert option is what
    // the test of timed delivery later looks for in its presentation handler.
    void willPresentNotification(
        UNUserNotificationCenter&, const UNNotification& notification,
        UniqueFunction<void(UNNotificationPresentationOptions)> completionHandler) override {
        presented.push_back(notification.request.identifier);
        completionHandler(UNNotificationPresentationOption::alert);
    }
    // Keeps the handler instead of calling it, which lets a test show that a response is not
    // complete until the delegate says so.
    void didReceiveNotificationResponse(UNUserNotificationCenter&,
                                        const UNNotificationResponse& response,
                                        UniqueFunction<void()> completionHandler) override {
        responses.push_back(response);
        held = std::move(completionHandler);
    }
    std::vector<std::string> presented;
    std::vector<UNNotificationResponse> responses;
    // Empty until a response has arrived; a further response replaces the handler.
    UniqueFunction<void()> held;
};

class UNUserNotificationCenterTest : public ::testing::Test {
  protected:
    // Both members have their initial values before this body runs, so the centre and the delegate
    // already exist here.
    UNUserNotificationCenterTest() { center->setDelegate(delegate); }
    // Runs even if a failed assertion ends the test early, so the next test still starts with a
    // reset centre.
    ~UNUserNotificationCenterTest() override { center->reset(); }

    std::shared_ptr<UNUserNotificationCenter> center = UNUserNotificationCenter::current();
    // Held here so that the delegate lives as long as the test, whatever kind of reference the
    // centre keeps.
    std::shared_ptr<RecordingDelegate> delegate = std::make_shared<RecordingDelegate>();
};

TEST_F(UNUserNotificationCenterTest, TheScriptedAnswerArrivesOnTheCentresOwnQueue) {
    center->setAuthorizationAnswer(false);
    std::atomic<int> answers = 0;
    // Starts as true, so the check below can pass only if the handler ran and found itself off the
    // main thread.
    std::atomic<bool> onMain = true;
    center->requestAuthorization(UNAuthorizationOption::alert, [&](bool granted, ErrorPtr error) {
        onMain = Thread::isMainThread();
        EXPECT_FALSE(granted);
        EXPECT_EQ(error, nullptr);
        // Raised last: when the waiting test sees the 1, onMain has its final value.
        ++answers;
    });
    ASSERT_TRUE(pumpMainQueueUntil([&] { return answers == 1; }));
    EXPECT_FALSE(onMain);
    EXPECT_EQ(center->authorizationRequestCount(), 1u);
}

TEST_F(UNUserNotificationCenterTest, PendingRequestsAreReplacedByIdentifierAndDeliveredOnce) {
    center->add({"a", {.title = "first"}, nullptr});
    center->add({"b", {}, UNTimeIntervalNotificationTrigger::make(60, true)});
    // Replaces the first request named "a" and takes its place at the end, so the list is "b",
    // then "a" with the title "second".
    center->add({"a", {.title = "second"}, nullptr});
    auto pending = center->pendingRequests();
    ASSERT_EQ(pending.size(), 2u);
    EXPECT_EQ(pending[1].content.title, "second");

    // Delivers by hand, whatever the trigger says, so the 60 seconds of "b" need not pass. The
    // result tells whether a pending request of that name existed.
    EXPECT_TRUE(center->deliverPendingRequest("a"));
    EXPECT_TRUE(center->deliverPendingRequest("b"));
    EXPECT_FALSE(center->deliverPendingRequest("missing"));
    // A repeating request stays pending.
    ASSERT_EQ(center->pendingRequests().size(), 1u);
    EXPECT_EQ(center->pendingRequests()[0].identifier, "b");
    EXPECT_EQ(center->deliveredNotifications().size(), 2u);
    // The delegate hears of deliveries through the main queue, so its record is complete only
    // after draining.
    ASSERT_TRUE(drainMainQueue());
    EXPECT_EQ(delegate->presented, (std::vector<std::string>{"a", "b"}));

    center->setAddError(makeError(UNErrorDomain, 1401, "refused"));
    std::atomic<bool> failed = false;
    center->add({"c", {}, nullptr}, [&](ErrorPtr error) { failed = error != nullptr; });
    ASSERT_TRUE(pumpMainQueueUntil([&] { return failed.load(); }));
    center->removeAllPendingNotificationRequests();
    EXPECT_TRUE(center->pendingRequests().empty());
}

// As the device's system: requests fall due on the clock, once or each interval; one removed or
// replaced before its time keeps (or gives up) only its own timer; calendar triggers wait.
TEST_F(UNUserNotificationCenterTest, RequestsAreDeliveredWhenTheyFallDueOnTheClock) {
    const auto clock = std::make_shared<VirtualClock>();
    Clock::setCurrent(clock);
    // Serves as a scope guard. A shared pointer calls its deleter even for a null pointer, so the
    // system clock comes back on every way out, including a failed assertion.
    const std::shared_ptr<void> systemClockAgain(nullptr,
                                                 [](void*) { Clock::setCurrent(nullptr); });
    std::vector<std::pair<std::string, bool>> shown;  // identifier, with an alert
    center->setPresentationHandler([&](const UNNotification& notification, auto options) {
        shown.emplace_back(notification.request.identifier,
                           options.contains(UNNotificationPresentationOption::alert));
    });
    center->setDeliversWhenDue(true);
    const auto after = [](double seconds, bool repeats = false) {
        return UNTimeIntervalNotificationTrigger::make(seconds, repeats);
    };
    center->add({"now", {}, nullptr});
    center->add({"five", {}, after(5)});
    center->add({"gone", {}, after(5)});
    center->add({"moved", {}, after(5)});
    center->add({"hourly", {}, after(3600, true)});
    center->add(
        {"dated", {}, std::make_shared<UNCalendarNotificationTrigger>(DateComponents{}, false)});
    // "five", "gone" and "moved" were all due at 5 seconds. Removing one and moving another to 20
    // must cancel just their own timers and leave "five" alone.
    center->removePendingNotificationRequests({"gone"});
    center->add({"moved", {}, after(20)});

    const auto identifiersShown = [&] {
        std::vector<std::string> identifiers;
        for (const auto& [identifier, alert] : shown)
            identifiers.push_back(identifier);
        return identifiers;
    };
    // No time passes, but the request without a trigger is due at once and gets its turn.
    clock->advance(std::chrono::seconds(0));
    ASSERT_TRUE(pumpMainQueueUntil([&] { return shown.size() == 1; }));
    clock->advance(std::chrono::seconds(6));
    ASSERT_TRUE(pumpMainQueueUntil([&] { return shown.size() == 2; }));
    EXPECT_EQ(identifiersShown(), (std::vector<std::string>{"now", "five"}));
    // The clock now stands at 21 seconds, past the new time of "moved".
    clock->advance(std::chrono::seconds(15));
    ASSERT_TRUE(pumpMainQueueUntil([&] { return shown.size() == 3; }));
    // One step to 7221 seconds crosses two due times of the hourly request, 3600 and 7200, and
    // both have to be delivered, not just the latest.
    clock->advance(std::chrono::seconds(3600 * 2));
    ASSERT_TRUE(pumpMainQueueUntil([&] { return shown.size() == 5; }));
    // Pumping stops as soon as the count reaches 5; draining gives a surplus delivery the chance
    // to show up.
    ASSERT_TRUE(drainMainQueue());
    EXPECT_EQ(identifiersShown(),
              (std::vector<std::string>{"now", "five", "moved", "hourly", "hourly"}));
    // The delegate's options reach the system's display.
    EXPECT_TRUE(shown.front().second);
    // What stays pending: the repeating request and the calendar's.
    std::vector<std::string> pending;
    for (const auto& request : center->pendingRequests())
        pending.push_back(request.identifier);
    EXPECT_EQ(pending, (std::vector<std::string>{"hourly", "dated"}));

    // The hourly request would next be due at 10800 seconds. The clock goes on to 14421, so a
    // timer that outlived the reset would add to the count.
    center->reset();
    clock->advance(std::chrono::seconds(3600 * 2));
    ASSERT_TRUE(drainMainQueue());
    EXPECT_EQ(shown.size(), 5u) << "a reset centre keeps no timer";
}

TEST_F(UNUserNotificationCenterTest, APushPayloadBecomesANotificationTheUserAnswers) {
    PropertyList::Dictionary aps{{"alert", PropertyList::Dictionary{{"title", "T"}, {"body", "B"}}},
                                 {"badge", 4},
                                 {"sound", "default"},
                                 {"category", "qyReply"}};
    // The entries under "aps" become the content, while the payload's own keys are kept in
    // userInfo, where the app can find them.
    const auto push = center->deliverPushPayload({{"aps", aps}, {"qxCase", "Q-1"}});
    // The pointer form of the cast gives null for another trigger type instead of throwing.
    EXPECT_NE(dynamic_cast<const UNPushNotificationTrigger*>(push.request.trigger.get()), nullptr);
    EXPECT_EQ(push.request.content.title, "T");
    EXPECT_EQ(push.request.content.body, "B");
    EXPECT_EQ(push.request.content.badge, 4);
    EXPECT_EQ(push.request.content.sound, UNNotificationSound::defaultSound());
    EXPECT_EQ(push.request.content.categoryIdentifier, "qyReply");
    EXPECT_TRUE(push.request.content.userInfo.contains("qxCase"));

    bool completed = false;
    // The completion passed here runs only when the delegate calls the handler it was given, so
    // completed stays false until held() is called.
    center->respond(push, "reply", "typed", [&] { completed = true; });
    ASSERT_TRUE(pumpMainQueueUntil([&] { return delegate->responses.size() == 1; }));
    EXPECT_EQ(delegate->responses[0].userText, "typed");
    EXPECT_FALSE(completed);
    delegate->held();
    EXPECT_TRUE(completed);
    EXPECT_EQ(center->completedResponseCount(), 1u);
}

TEST_F(UNUserNotificationCenterTest, APayloadFromJSONTextIsDeliveredOnlyWhenItIsAnObject) {
    // An alert may also be a plain string, which then becomes the body.
    auto push = center->deliverPushPayloadJSON(R"({"aps": {"alert": "Hello"}, "qxCase": "Q-2"})");
    ASSERT_TRUE(push);
    EXPECT_EQ(push.value().request.content.body, "Hello");
    for (const char* bad : {"[1]", "{", ""})
        EXPECT_FALSE(center->deliverPushPayloadJSON(bad)) << bad;
    // The count is still 1, so the refused payloads left nothing behind.
    EXPECT_EQ(center->deliveredNotifications().size(), 1u);
}

}  // namespace
