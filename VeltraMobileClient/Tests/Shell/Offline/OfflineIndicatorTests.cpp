/*
 * Drives the offline indicator through a fake store, a fake network monitor, a notification center
 * of the test's own and a clock moved by hand, then reads the state, title and constraints of the
 * bar. Portal metadata has to be posted first, because the controller follows nothing until that
 * enables it. Store events and network reports then change the state, some at once and some after
 * a delay that passes when the clock is advanced. The helpers drain the main queue after each
 * step, so that an expectation sees the step's effect. The last tests need no controller and check
 * how the configuration is read from JSON.
 */
#include <gtest/gtest.h>

#include <boost/json.hpp>

#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/UIKit/NSLayoutConstraint.h"
#include "Platform/UIKit/UIScreen.h"
#include "Platform/UIKit/UITabBar.h"
#include "TestSupport/PumpMainQueue.h"
#include "TestSupport/VeltraTest.h"
#include "VeltraMobileClient/Tests/Shell/Offline/OfflineTestSupport.h"
#include "VeltraMobileClient/Tests/Theme/ClientTestSupport.h"
#include "VeltraMobileClient/VeltraMobileClient/Shell/Offline/OfflineIndicatorViewController.h"
#include "VeltraMobileClient/VeltraMobileClient/Theme/PortalMetadata.h"
#include "VeltraMobileSDK/Sources/ViewComponents/UIColorText.h"
#include "VeltraMobileSDK/Sources/ViewComponents/VKTSkinManager.h"

namespace {

using namespace std::chrono_literals;
using State = OfflineIndicatorState;
using Event = VKDClientStoreEvent;
using Network = VKTNetworkStatusChangeEvent;

class OfflineIndicatorTest : public VeltraTest {
  protected:
    // Puts the indicator into the tab bar controller by hand, as a child controller whose view
    // lies in the tab bar. The lookup test and the release test both depend on these two links.
    OfflineIndicatorTest() {
        tabBarController->loadViewIfNeeded();
        tabBarController->addChild(controller);
        tabBarController->tabBar()->addSubview(controller->view());
        controller->didMove(tabBarController);
    }
    // The release test resets the controller itself, hence the null check before its views are
    // touched.
    ~OfflineIndicatorTest() override {
        // Active constraints outlive the test in the registry; other tests read it.
        if (!controller)
            return;
        NSLayoutConstraint::deactivateConstraints(controller->view().get());
        NSLayoutConstraint::deactivateConstraints(controller->indicatorView().get());
        NSLayoutConstraint::deactivateConstraints(controller->indicatorView()->button().get());
    }

    // Wraps the settings as {"offline": {"indicator": ...}} and sends them as serialised text in a
    // page dictionary, the form the configuration is read from. Without an argument the indicator
    // is on with the default delays, 4000 ms before syncing is shown and 5000 ms before synced is
    // hidden. It may be called again in a test to replace the settings of the live controller.
    void enable(boost::json::object indicator = {{"enabled", true}}) {
        const boost::json::object metadata{{"offline", {{"indicator", std::move(indicator)}}}};
        center->post(OfflineIndicatorViewController::portalConfigurationNotification, nullptr,
                     PortalMetadata::userInfo(pageDictionary(boost::json::serialize(metadata))));
        drainMainQueue();
    }
    void status(Event event, std::optional<VKDClientStoreErrorCode> error = std::nullopt) {
        FakeClientStore::postStatus(*center, FakeClientStore::status(event, error));
        drainMainQueue();
    }
    // Reports a change to the listeners. Tests that assign monitor->event instead set what the
    // controller finds when the next store status arrives.
    void network(Network event) {
        monitor->report(event);
        drainMainQueue();
    }
    void advance(Clock::Duration delta) {
        clock().advance(delta);
        drainMainQueue();
    }
    State shown() const { return controller->indicatorView()->state(); }
    // Read from the active constraint, so it tells whether the layout shows the bar, apart from
    // the state the indicator view holds.
    bool barVisible() const { return controller->constraints().visible->isActive(); }
    std::string title() const {
        return controller->indicatorView()->button()->attributedTitle().text.string();
    }

    std::shared_ptr<NotificationCenter> center = std::make_shared<NotificationCenter>();
    std::shared_ptr<FakeClientStore> store = std::make_shared<FakeClientStore>();
    std::shared_ptr<FakeNetworkMonitor> monitor = std::make_shared<FakeNetworkMonitor>();
    std::shared_ptr<UITabBarController> tabBarController = UITabBarController::make();
    // Declared last because members are initialised in order of declaration and this one is built
    // from the store, the monitor and the center above.
    std::shared_ptr<OfflineIndicatorViewController> controller =
        OfflineIndicatorViewController::make(true, store, OfflineIndicatorView::make(), monitor,
                                             center, std::make_shared<VKTSkinManager>());
};

TEST_F(OfflineIndicatorTest, StaysInactiveUntilThePortalMetadataEnablesIt) {
    status(Event::failed);
    EXPECT_EQ(shown(), State::hidden);
    EXPECT_FALSE(controller->indicatorConfiguration());

    enable({{"enabled", false}});
    EXPECT_TRUE(monitor->listeners.empty());
    status(Event::failed);
    EXPECT_EQ(shown(), State::hidden);

    enable();
    EXPECT_EQ(monitor->listeners.size(), 1u);
    status(Event::failed);
    EXPECT_EQ(shown(), State::syncFailed);
    EXPECT_TRUE(barVisible());

    // A later metadata that disables it stops following; the bar keeps what it shows.
    enable({{"enabled", false}});
    EXPECT_TRUE(monitor->listeners.empty());
    // Were the store still followed, this start would turn the bar to syncing within the ten
    // seconds.
    status(Event::started);
    advance(10s);
    EXPECT_EQ(shown(), State::syncFailed);
}

// The first argument of make is false here. The post also reaches the fixture's own controller on
// the same center, so the check is made on the second one.
TEST_F(OfflineIndicatorTest, WithoutOfflineModeThePortalMetadataIsNotObserved) {
    auto inactive = OfflineIndicatorViewController::make(false, store, OfflineIndicatorView::make(),
                                                         monitor, center, nullptr);
    center->post(OfflineIndicatorViewController::portalConfigurationNotification, nullptr,
                 PortalMetadata::userInfo(
                     pageDictionary(R"({"offline": {"indicator": {"enabled": true}}})")));
    EXPECT_FALSE(inactive->indicatorConfiguration());
}

TEST_F(OfflineIndicatorTest, TheLastStatusIsShownWhenEnabled) {
    // No status is posted in this test: the state can come only from what the store holds at the
    // moment of enabling.
    store->lastStatus =
        FakeClientStore::status(Event::failed, VKDClientStoreErrorCode::serverFailure);
    enable();
    EXPECT_EQ(shown(), State::syncFailed);
}

// Success after 3 s comes before the default 4 s are over, so the pending change to syncing is
// dropped. The further 10 s would bring it out if it were still waiting, and would also outlast
// the hiding of a synced bar.
TEST_F(OfflineIndicatorTest, AShortSynchronisationIsNeverAnnounced) {
    enable();
    status(Event::started);
    advance(3s);
    status(Event::succeeded);
    advance(10s);
    EXPECT_EQ(shown(), State::hidden);
    EXPECT_FALSE(barVisible());
    EXPECT_FALSE(controller->hasPendingChange());
}

TEST_F(OfflineIndicatorTest, ALongSynchronisationShowsSyncingThenSyncedThenHides) {
    enable();
    status(Event::started);
    advance(3s);
    EXPECT_EQ(shown(), State::hidden);
    // 3 s + 1 s reaches the default 4000 ms exactly.
    advance(1s);
    EXPECT_EQ(shown(), State::syncing);
    EXPECT_EQ(title(), "Syncing");
    EXPECT_TRUE(barVisible());
    // The two height constraints are swapped as a pair; with both active the layout would be given
    // two heights at once.
    EXPECT_TRUE(controller->constraints().heightWhenVisible->isActive());
    EXPECT_FALSE(controller->constraints().heightWhenHidden->isActive());

    status(Event::succeeded);
    EXPECT_EQ(shown(), State::synced);
    EXPECT_EQ(title(), "Successfully synced");
    // The 5000 ms until hiding count from the success: still synced after 4 s, hidden after 4 s +
    // 1 s.
    advance(4s);
    EXPECT_EQ(shown(), State::synced);
    advance(1s);
    EXPECT_EQ(shown(), State::hidden);
    EXPECT_FALSE(barVisible());
    EXPECT_TRUE(controller->constraints().hidden->isActive());
}

TEST_F(OfflineIndicatorTest, SuccessWhileNotOnlineLeavesSyncing) {
    enable({{"enabled", true}, {"deferOngoingSyncNotificationBy", 0}});
    status(Event::started);
    EXPECT_EQ(shown(), State::syncing);
    // Success turns the bar to synced only if the monitor says online at that moment. Since synced
    // is not reached, no hiding follows either, even after 10 s.
    monitor->event = Network::undefined;
    status(Event::succeeded);
    advance(10s);
    EXPECT_EQ(shown(), State::syncing);
}

TEST_F(OfflineIndicatorTest, ANewStartAfterAResultSkipsTheDefer) {
    enable({{"enabled", true}, {"hideSuccessfulSyncNotificationAfter", 60000}});
    status(Event::failed);
    EXPECT_EQ(shown(), State::syncFailed);
    // The default 4000 ms still apply here, yet syncing shows with the clock unmoved, because the
    // bar already shows a result and is not hidden.
    status(Event::started);
    EXPECT_EQ(shown(), State::syncing);
}

TEST_F(OfflineIndicatorTest, DelaysAreWholeSeconds) {
    // The fraction of a second is cut off, not rounded: 999 ms becomes 0 s, and the 2500 ms below
    // become 2 s.
    enable({{"enabled", true}, {"deferOngoingSyncNotificationBy", 999}});
    status(Event::started);
    advance(0s);  // a timer of no time: due at once
    // The timer's handler may reach the main queue from the timer thread a moment later.
    EXPECT_TRUE(pumpMainQueueUntil([&] { return shown() == State::syncing; }));

    enable({{"enabled", true}, {"deferOngoingSyncNotificationBy", 2500}});
    // Takes the bar back from syncing to hidden, since a start is deferred only from a hidden bar.
    status(Event::stopped);
    EXPECT_EQ(shown(), State::hidden);
    status(Event::started);
    // With 2500 cut to 2 s, the change is due at 1999 + 1 = 2000 ms.
    advance(1999ms);
    EXPECT_EQ(shown(), State::hidden);
    advance(1ms);
    EXPECT_TRUE(pumpMainQueueUntil([&] { return shown() == State::syncing; }));
}

TEST_F(OfflineIndicatorTest, FailuresByErrorCode) {
    struct Case {
        std::optional<VKDClientStoreErrorCode> error;
        State expected;
    };
    // A missing error counts as a plain failure. A network failure shows offline, and
    // alreadyStarted brings up no failure at all.
    const Case cases[] = {
        {std::nullopt, State::syncFailed},
        {VKDClientStoreErrorCode::networkFailure, State::offline},
        {VKDClientStoreErrorCode::alreadyStarted, State::hidden},
        {VKDClientStoreErrorCode::clientParsingFailure, State::syncFailed},
        {VKDClientStoreErrorCode::insufficientPermissions, State::syncFailed},
    };
    enable();
    for (const auto& c : cases) {
        // Brings the bar to hidden before each case, so that a state left by the case before can't
        // pass for this one's result. It matters most for alreadyStarted, which expects hidden
        // right after a case that ends in offline.
        status(Event::stopped);
        // Hides only a bar that shows syncing.
        controller->indicatorView()->setState(State::hidden);
        status(Event::failed, c.error);
        EXPECT_EQ(shown(), c.expected) << (c.error ? static_cast<int>(*c.error) : 0);
    }
}

TEST_F(OfflineIndicatorTest, AStopShowsOfflineOnlyWhileTheNetworkIsOffline) {
    enable({{"enabled", true}, {"deferOngoingSyncNotificationBy", 0}});
    status(Event::started);
    monitor->event = Network::offline;
    status(Event::stopped);
    EXPECT_EQ(shown(), State::offline);

    monitor->event = Network::online;
    status(Event::stopped);
    EXPECT_EQ(shown(), State::offline);  // only a bar showing syncing is hidden
    // The defer of 0 makes this start show syncing at once, which gives the next stop a bar it may
    // hide.
    status(Event::started);
    status(Event::stopped);
    EXPECT_EQ(shown(), State::hidden);
}

// The grace period is 2 s: nothing at 1999 ms, offline at 2000 ms.
TEST_F(OfflineIndicatorTest, OfflineShowsAfterTheGracePeriodIfStillOffline) {
    enable();
    network(Network::offline);
    advance(1999ms);
    EXPECT_EQ(shown(), State::hidden);
    advance(1ms);
    EXPECT_EQ(shown(), State::offline);
    EXPECT_EQ(title(), "Offline");

    // A response from the server hides it at once.
    FakeClientStore::postProgress(*center, {VKDClientStoreProgressPhase::responseIncoming, 50});
    drainMainQueue();
    EXPECT_EQ(shown(), State::hidden);

    // Coming back online within the grace period cancels the pending change, so the 2 s pass
    // without effect.
    network(Network::offline);
    network(Network::online);
    advance(2s);
    EXPECT_EQ(shown(), State::hidden);
}

TEST_F(OfflineIndicatorTest, OtherProgressPhasesChangeNothing) {
    enable();
    network(Network::offline);
    advance(2s);
    FakeClientStore::postProgress(*center, {VKDClientStoreProgressPhase::responseConsumed, 50});
    drainMainQueue();
    EXPECT_EQ(shown(), State::offline);
}

TEST_F(OfflineIndicatorTest, AFailedSyncOffersARetryThatStartsTheStore) {
    enable();
    status(Event::failed, VKDClientStoreErrorCode::serverFailure);
    const auto& button = *controller->indicatorView()->button();
    EXPECT_EQ(title(), "Sync failed. Retry?");
    // Start and length of the underlined part: "Sync failed. " takes 13 characters, and "Retry?"
    // is the 6 after them.
    EXPECT_EQ(button.attributedTitle().underline, (std::pair<std::size_t, std::size_t>{13, 6}));
    EXPECT_EQ(controller->view()->backgroundColor(), colorWith("#D61219"));
    EXPECT_TRUE(button.isUserInteractionEnabled());

    controller->indicatorView()->button()->sendActions(UIControlEvent::touchUpInside);
    EXPECT_EQ(store->count("start"), 1);
}

TEST_F(OfflineIndicatorTest, OtherStatesIgnoreTaps) {
    enable();
    monitor->event = Network::offline;
    // A stop with the network offline shows offline even without a start before it.
    status(Event::stopped);
    const auto& button = *controller->indicatorView()->button();
    EXPECT_FALSE(button.attributedTitle().underline);
    EXPECT_FALSE(button.isUserInteractionEnabled());
    controller->indicatorView()->button()->sendActions(UIControlEvent::touchUpInside);
    EXPECT_EQ(store->count("start"), 0);
}

TEST_F(OfflineIndicatorTest, TheTabBarControllerFindsItsIndicator) {
    EXPECT_EQ(OfflineIndicatorViewController::inTabBarController(*tabBarController), controller);
    auto other = UITabBarController::make();
    EXPECT_EQ(OfflineIndicatorViewController::inTabBarController(*other), nullptr);
    EXPECT_EQ(controller->view()->tag(), OfflineIndicatorViewController::viewTag);
    EXPECT_EQ(controller->indicatorView()->accessibilityIdentifier(), "vka_offline_indicator");
}

TEST_F(OfflineIndicatorTest, ReleaseStopsListeningToTheNetwork) {
    enable();
    std::weak_ptr<OfflineIndicatorViewController> weak = controller;
    // The view in the tab bar and the parent link are undone before the fixture's own pointer is
    // reset, as either could keep the controller alive. Taking the front subview relies on the
    // indicator's view being the first one in the bar.
    tabBarController->tabBar()->subviews().front()->removeFromSuperview();
    controller->removeFromParent();
    controller.reset();
    drainMainQueue();
    EXPECT_TRUE(weak.expired());
    EXPECT_TRUE(monitor->listeners.empty());
}

TEST_F(OfflineIndicatorTest, TheTabBarSlidesOutAndBackWithTwoOrMoreItems) {
    // The screen bounds are static and shared with other tests, so they are kept here and put back
    // at the end.
    const auto screen = UIScreen::mainScreenBounds();
    UIScreen::setMainScreenBounds(CGRect{{0, 0}, {400, 800}});
    auto first = std::make_shared<UIViewController>();
    tabBarController->setViewControllers({first});
    // Laid out once, as the platform does after the bar is shown; the frames below are the
    // test's own from then on.
    tabBarController->view()->layoutIfNeeded();
    const auto& tabBar = tabBarController->tabBar();
    tabBar->setFrame(CGRect{{0, 750}, {400, 50}});
    first->view()->setFrame(CGRect{{0, 0}, {400, 750}});

    tabBar->setItems({std::make_shared<UITabBarItem>("qxOne", nullptr)});
    // With a single item the call leaves the bar where it is.
    OfflineIndicatorViewController::setTabBarHidden(*tabBarController, true, false);
    EXPECT_EQ(tabBar->frame().origin.y, 750);

    tabBar->setItems({std::make_shared<UITabBarItem>("qxOne", nullptr),
                      std::make_shared<UITabBarItem>("qxTwo", nullptr)});
    OfflineIndicatorViewController::setTabBarHidden(*tabBarController, true, true);
    // Hiding moves the bar down by its own height, 750 + 50 = 800, the bottom edge of the screen,
    // and the content grows by the same 50. A second hide must not add another 50, and showing
    // takes both back to 750.
    EXPECT_EQ(tabBar->frame().origin.y, 800);
    EXPECT_EQ(first->view()->frame().size.height, 800);
    OfflineIndicatorViewController::setTabBarHidden(*tabBarController, true, true);
    EXPECT_EQ(tabBar->frame().origin.y, 800);  // already off screen
    OfflineIndicatorViewController::setTabBarHidden(*tabBarController, false, true);
    EXPECT_EQ(tabBar->frame().origin.y, 750);
    EXPECT_EQ(first->view()->frame().size.height, 750);
    UIScreen::setMainScreenBounds(screen);
}

TEST(OfflineIndicatorConfigurationTest, TakesOnlyValuesOfTheExactType) {
    struct Case {
        const char* json;
        OfflineIndicatorConfiguration expected;
    };
    // The expected values are enabled, the defer and the hide delay in milliseconds. Each key
    // falls back by itself: in the last case the null defer gives 4000 while 3000.0 is taken as
    // 3000, since it is a whole number. 1.5 is not, and the strings "true" and "9" are not
    // converted.
    const Case cases[] = {
        {R"({})", {false, 4000, 5000}},
        {R"({"enabled":true,"deferOngoingSyncNotificationBy":1,"hideSuccessfulSyncNotificationAfter":2})",
         {true, 1, 2}},
        {R"({"enabled":"true","deferOngoingSyncNotificationBy":1.5,"hideSuccessfulSyncNotificationAfter":"9"})",
         {false, 4000, 5000}},
        {R"({"enabled":null,"deferOngoingSyncNotificationBy":null,"hideSuccessfulSyncNotificationAfter":3000.0})",
         {false, 4000, 3000}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(
            OfflineIndicatorConfiguration::fromDictionary(boost::json::parse(c.json).as_object()),
            c.expected)
            << c.json;
}

TEST(OfflineIndicatorConfigurationTest, MissingOrMistypedMetadataGivesTheDefaults) {
    // From the outside in: no key, a value that is plain text, "offline" as a number, "indicator"
    // as a string, and at last the right object stored without its page dictionary.
    const UserInfo cases[] = {
        {},
        {{PortalMetadata::key, std::string("text")}},
        PortalMetadata::userInfo(pageDictionary(R"({"offline":1})")),
        PortalMetadata::userInfo(pageDictionary(R"({"offline":{"indicator":"x"}})")),
        // Only the form the portal layout publishes is read.
        {{PortalMetadata::key,
          boost::json::parse(R"({"offline":{"indicator":{"enabled":true}}})")}},
    };
    for (const auto& userInfo : cases)
        EXPECT_EQ(OfflineIndicatorConfiguration::fromPortalMetadata(userInfo),
                  OfflineIndicatorConfiguration{});
    // The same JSON as in the last case above, now in the published form: it is read, and the
    // delays it leaves out keep their defaults.
    EXPECT_EQ(OfflineIndicatorConfiguration::fromPortalMetadata(PortalMetadata::userInfo(
                  pageDictionary(R"({"offline":{"indicator":{"enabled":true}}})"))),
              (OfflineIndicatorConfiguration{true, 4000, 5000}));
}

}  // namespace
