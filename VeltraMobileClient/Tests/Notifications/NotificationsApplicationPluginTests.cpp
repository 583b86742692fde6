/*
 * Drives the notifications plugin from launch through its work: passing a response to the first
 * handler that accepts it, installing categories from posted configurations, and asking for
 * consent before registering the device for push. Each test calls launch first, because that sets
 * up the bundle whose entitlement decides what the plugin declares and whether it may prompt. Many
 * results arrive on a later turn of the main queue, so the tests pump or drain it before they
 * check. Failures often show only in the log, which is why log texts are compared.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

#include "NotificationsTestSupport.h"
#include "Platform/Foundation/Dispatch.h"
#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/UIKit/UIApplication.h"
#include "VeltraMobileClient/Tests/Theme/ClientTestSupport.h"
#include "VeltraMobileClient/Tests/Theme/PortalPublisher.h"
#include "VeltraMobileClient/VeltraMobileClient/Notifications/JavaScriptHandler.h"
#include "VeltraMobileClient/VeltraMobileClient/Notifications/NativeHandler.h"
#include "VeltraMobileClient/VeltraMobileClient/Notifications/NotificationsApplicationPlugin.h"
#include "VeltraMobileClient/VeltraMobileClient/Notifications/OrvaneNotificationHandling.h"
#include "VeltraMobileClient/VeltraMobileClient/Theme/PortalMetadata.h"

namespace {

// Answers canHandle from a flag and completes at once, recording what it was asked.
class ScriptedHandler : public NotificationHandler {
  public:
    explicit ScriptedHandler(bool accepts) : accepts(accepts) {}
    // Counts the question itself, so a test can tell a handler that refused from one that was
    // never reached.
    bool canHandle(const UNNotificationResponse&) override {
        ++asked;
        return accepts;
    }
    // Completes before it returns, the earliest moment possible. This is what lets a test show
    // that the plugin itself delays the system's completion.
    void handle(const UNNotificationResponse&, Completion completion) override {
        ++handled;
        completion(nullptr);
    }
    bool accepts;
    int asked = 0;
    int handled = 0;
};

// A main bundle of the test's own, optionally with the push entitlement.
class TestBundle {
  public:
    // The files are written before the environment variable points to them, so whoever follows it
    // finds a complete bundle.
    explicit TestBundle(bool pushEntitlement) {
        write("Info.plist", R"(<?xml version="1.0" encoding="UTF-8"?>
<plist version="1.0"><dict><key>CFBundleName</key><string>NotificationsTest</string></dict></plist>)");
        if (pushEntitlement) {
            write("Entitlements.plist", R"(<?xml version="1.0" encoding="UTF-8"?>
<plist version="1.0"><dict><key>aps-environment</key><string>development</string></dict></plist>)");
        }
        // The variable belongs to the whole process and replaces any earlier value, so only one
        // such bundle can be in effect at a time.
        setenv("VELTRA_BUNDLE", folder.path().c_str(), 1);
    }
    // Runs before the folder member is destroyed, so the variable never outlasts the folder
    // object.
    ~TestBundle() { unsetenv("VELTRA_BUNDLE"); }

  private:
    void write(const char* name, const std::string& text) {
        // The stream is a temporary that closes at the end of the statement, so the text is
        // written out by then.
        std::ofstream(folder.path() / name) << text;
    }
    TemporaryDirectory folder{"notifications-bundle"};
};

class NotificationsApplicationPluginTest : public NotificationsTest {
  protected:
    // The order matters: bundle, sign-in check and sign-in state must be in place before the
    // launch calls. The parameter hides the member of the same name, hence this->. A failed
    // assertion leaves only this method, not the calling test.
    void launch(bool pushEntitlement = false, bool signedIn = false) {
        bundle.emplace(pushEntitlement);
        // Reads the member on each call, so the plugin sees the state at that moment and not a
        // copy from launch.
        plugin->setSignedInCheck([this] { return this->signedIn; });
        this->signedIn = signedIn;
        auto& application = *UIApplication::shared();
        ASSERT_TRUE(plugin->applicationWillFinishLaunching(application, std::nullopt));
        ASSERT_TRUE(plugin->applicationDidFinishLaunching(application, std::nullopt));
    }
    // Posts the metadata the way a loaded portal page would announce it. Observers run during the
    // post, so tests read the categories right afterwards without pumping.
    void postPortalMetadata(const std::string& metadata) {
        NotificationCenter::defaultCenter()->post(
            NotificationsApplicationPlugin::portalConfigurationNotification, nullptr,
            PortalMetadata::userInfo(pageDictionary(metadata)));
    }
    std::vector<std::string> categoryIdentifiers() {
        std::vector<std::string> identifiers;
        for (const auto& category : center->notificationCategories())
            identifiers.push_back(category.identifier);
        return identifiers;
    }
    // Delivers the response through the centre and waits until the system's completion ran.
    void respond(const UNNotification& notification, std::string action) {
        // The count keeps growing over a test, so the wait is for one more than before: a third
        // response waits for the third completion.
        const auto before = center->completedResponseCount();
        center->respond(notification, std::move(action));
        pumpMainQueueUntil([&] { return center->completedResponseCount() == before + 1; });
    }

    // Empty until launch, because the choice of entitlement is made there. Declared before the
    // plugin, it is destroyed after the fixture has let go of the plugin.
    std::optional<TestBundle> bundle;
    bool signedIn = false;
    std::shared_ptr<NotificationsApplicationPlugin> plugin =
        std::make_shared<NotificationsApplicationPlugin>();
};

TEST_F(NotificationsApplicationPluginTest, LaunchInstallsTheDelegateHandlerChainAndFeatures) {
    launch();
    EXPECT_EQ(center->delegate(), plugin);
    const auto& handlers = plugin->notificationHandlers();
    // The order of the chain matters because the first handler that accepts wins: the JavaScript
    // handler gets only what the other two refuse.
    ASSERT_EQ(handlers.size(), 3u);
    EXPECT_NE(dynamic_cast<NativeHandler*>(handlers[0].get()), nullptr);
    EXPECT_NE(dynamic_cast<OrvaneNotificationHandler*>(handlers[1].get()), nullptr);
    EXPECT_NE(dynamic_cast<JavaScriptHandler*>(handlers[2].get()), nullptr);
    // Without the push entitlement only the first feature is declared.
    EXPECT_EQ(plugin->declaredFeatures(), (std::set<std::string>{"qxNotifications"}));
}

TEST_F(NotificationsApplicationPluginTest, ForegroundNotificationsShowWithAlertSoundAndBadge) {
    launch();
    center->add({"r", {}, nullptr});
    std::optional<UNNotificationPresentationOptions> shown;
    // Lets the added request settle before it is delivered by its identifier.
    drainMainQueue();
    center->deliverPendingRequest(
        "r", [&](UNNotificationPresentationOptions options) { shown = options; });
    ASSERT_TRUE(pumpMainQueueUntil([&] { return shown.has_value(); }));
    // 7 is 1 + 2 + 4, one bit for each of the three options in the test's name.
    EXPECT_EQ(shown->rawValue(), 7u);
}

TEST_F(NotificationsApplicationPluginTest, TheFirstAcceptingHandlerHandlesAndTheSystemIsToldLater) {
    launch();
    // The middle handler is the one that should win: the first refuses, and the last would accept
    // if it were asked.
    auto refuses = std::make_shared<ScriptedHandler>(false);
    auto accepts = std::make_shared<ScriptedHandler>(true);
    auto never = std::make_shared<ScriptedHandler>(true);
    plugin->setNotificationHandlers({refuses, accepts, never});
    bool systemCompleted = false;
    plugin->handleResponse(pushResponse("{}", "x"), [&] { systemCompleted = true; });
    EXPECT_EQ(accepts->handled, 1);
    // The search ends at the first handler that accepts, so later ones are not even asked.
    EXPECT_EQ(never->asked, 0);
    // Always on a later turn of the main queue, even when the handler completed at once.
    EXPECT_FALSE(systemCompleted);
    EXPECT_TRUE(pumpMainQueueUntil([&] { return systemCompleted; }));
}

TEST_F(NotificationsApplicationPluginTest, AResponseNoHandlerAcceptsIsLoggedAndStillCompleted) {
    launch();
    // With an empty chain no handler can accept, whatever the response holds.
    plugin->setNotificationHandlers({});
    const auto response = pushResponse("{}", "x");
    bool systemCompleted = false;
    plugin->handleResponse(response, [&] { systemCompleted = true; });
    EXPECT_TRUE(pumpMainQueueUntil([&] { return systemCompleted; }));
    EXPECT_TRUE(
        logged("Finished handling notification with error: No handlers accepted response: " +
               response.description() + "."));
}

TEST_F(NotificationsApplicationPluginTest, TheShellModeDecidesBetweenTheShellAndThePage) {
    launch();
    // Both observers write to one list, so three responses giving three entries also shows that no
    // response reached both.
    std::vector<std::string> heard;
    auto shell = NotificationCenter::defaultCenter()->addObserver(
        OrvaneNotification::didReceiveActionNotification, nullptr,
        [&](const Notification&) { heard.push_back("shell"); });
    auto page = NotificationCenter::defaultCenter()->addObserver(
        JavaScriptHandler::didReceiveResponseNotification, nullptr,
        [&](const Notification&) { heard.push_back("page"); });
    // Tapping the notification itself is no action of the payload, so the native handler passes
    // and the choice falls to the other two.
    const auto push = center->deliverPushPayload(payload(
        R"({"aps": {"alert": "Case updated"}, "InsHandle": "Q-1", "ActionName": "OPEN CASE"})"));

    respond(push, UNNotificationDefaultActionIdentifier);  // no configuration
    setOrvaneFlag(true);
    respond(push, UNNotificationDefaultActionIdentifier);
    // Switching the flag off sends responses back to the page, just as when it was never set.
    setOrvaneFlag(false);
    respond(push, UNNotificationDefaultActionIdentifier);
    EXPECT_EQ(heard, (std::vector<std::string>{"page", "shell", "page"}));
    EXPECT_TRUE(logged("Finished handling notification with error: nil"));
}

TEST_F(NotificationsApplicationPluginTest,
       PortalMetadataReplacesTheCategoriesAndBadMetadataIsLogged) {
    launch();
    postPortalMetadata(R"({"notifications": {"categories": [)"
                       R"({"identifier": "qyReply", "actions": [{"identifier": "reply"}]},)"
                       R"({"identifier": "qyPost", "actions": []}]}})");
    EXPECT_EQ(categoryIdentifiers(), (std::vector<std::string>{"qyReply", "qyPost"}));

    // The category has no identifier, so the whole update fails. The two categories installed
    // before must survive it.
    postPortalMetadata(R"({"notifications": {"categories": [{"actions": []}]}})");
    EXPECT_TRUE(logged(
        "Updating configuration failed with error: The `identifier` value is missing or invalid."));
    EXPECT_EQ(categoryIdentifiers(), (std::vector<std::string>{"qyReply", "qyPost"}));

    // Valid metadata without a notifications section is not an error but an empty configuration,
    // so it clears the categories.
    postPortalMetadata(R"({"skin": {}})");
    EXPECT_TRUE(categoryIdentifiers().empty());
    // Not signed in: no permission prompt.
    EXPECT_EQ(center->authorizationRequestCount(), 0u);
}

TEST_F(NotificationsApplicationPluginTest, ThePortalLayoutsMetadataInstallsItsCategories) {
    launch();
    // Takes the route through a published portal layout instead of posting the notification by
    // hand.
    PortalPublisher publisher;
    publisher.publish(R"({"notifications": {"categories": [)"
                      R"({"identifier": "qzFollowUp", "actions": [{"identifier": "done"}]}]}})");
    EXPECT_EQ(categoryIdentifiers(), std::vector<std::string>{"qzFollowUp"});
}

TEST_F(NotificationsApplicationPluginTest, EngineCategoriesAreInstalledAndAMissingValueIsLogged) {
    launch();
    OrvaneNotificationsHelper helper;
    // The helper announces the engine's own default categories, and the plugin installs them in
    // the given order.
    helper.configure(orvane::NotificationHelper::DEFAULT_NOTIFICATION_CATEGORIES());
    EXPECT_EQ(categoryIdentifiers(), (std::vector<std::string>{"qyApproval", "qyReply", "qyPost",
                                                               "qyPostReply", "local"}));

    // The user info is empty, so the configuration value is missing. The update is logged as
    // failed and the five categories stay.
    NotificationCenter::defaultCenter()->post(
        OrvaneNotificationsHelper::didUpdateNotificationsConfigurationNotification, &helper, {});
    EXPECT_TRUE(logged(
        "Updating configuration failed with error: The expected configuration value is invalid."));
    EXPECT_EQ(categoryIdentifiers().size(), 5u);
}

TEST_F(NotificationsApplicationPluginTest, WithoutTheEntitlementNoPromptIsShownEvenWhenSignedIn) {
    launch(/*pushEntitlement*/ false, /*signedIn*/ true);
    // The application object is shared by the tests, so its registrations are compared with a
    // count taken here and not with zero.
    const auto registrations = UIApplication::shared()->remoteNotificationRegistrationCount();
    postPortalMetadata(R"({"notifications": {}})");
    EXPECT_TRUE(logged("Push notifications are not configured."));
    // A prompt still waiting in the queue would run here and be counted by the checks below.
    EXPECT_TRUE(drainMainQueue());
    EXPECT_EQ(center->authorizationRequestCount(), 0u);
    EXPECT_EQ(UIApplication::shared()->remoteNotificationRegistrationCount(), registrations);
}

TEST_F(NotificationsApplicationPluginTest, ASignedInUserIsAskedAndTheDeviceRegistered) {
    launch(/*pushEntitlement*/ true, /*signedIn*/ true);
    EXPECT_EQ(plugin->declaredFeatures(),
              (std::set<std::string>{"qxNotifications", "qxUsesPushNotifications"}));
    const auto registrations = UIApplication::shared()->remoteNotificationRegistrationCount();
    postPortalMetadata(R"({"notifications": {}})");
    // Registration follows the consent, which is answered after the post has returned, so the test
    // has to wait for it.
    ASSERT_TRUE(pumpMainQueueUntil([&] {
        return UIApplication::shared()->remoteNotificationRegistrationCount() == registrations + 1;
    }));
    // One configuration leads to exactly one prompt.
    EXPECT_EQ(center->authorizationRequestCount(), 1u);
    EXPECT_EQ(center->lastAuthorizationOptions()->rawValue(), 7u);
    EXPECT_TRUE(logged("Authorization granted. Initiating registration with APNs."));

    // The stored completion runs once the registration ended, failed or not.
    std::optional<ErrorPtr> outcome;
    // The optional tells two cases apart: empty means the completion has not run, while a held
    // null means it ran without an error.
    plugin->registerForPushNotifications([&](ErrorPtr error) { outcome = error; });
    ASSERT_TRUE(pumpMainQueueUntil([&] {
        return UIApplication::shared()->remoteNotificationRegistrationCount() == registrations + 2;
    }));
    // Asking the system to register is not the end: the completion waits for the system's answer.
    EXPECT_FALSE(outcome);
    // The plug-in manager forwards the system's answer to every plug-in.
    plugin->applicationDidFailToRegisterForRemoteNotifications(*UIApplication::shared(),
                                                               makeError("APNs", 3000, "no APNs"));
    ASSERT_TRUE(outcome);
    // A failed registration is logged but not passed on: the completion receives null.
    EXPECT_EQ(*outcome, nullptr);
    EXPECT_TRUE(logged("no APNs"));

    // A token goes to the server; the completion runs when the upload ended, here without a
    // server to send it to.
    outcome.reset();
    // Registers anew with a fresh completion, as the earlier one has already been used by the
    // failure.
    plugin->registerForPushNotifications([&](ErrorPtr error) { outcome = error; });
    ASSERT_TRUE(pumpMainQueueUntil([&] {
        return UIApplication::shared()->remoteNotificationRegistrationCount() == registrations + 3;
    }));
    plugin->applicationDidRegisterForRemoteNotifications(*UIApplication::shared(), {0x0a, 0x0b});
    EXPECT_TRUE(logged("Successfully registered with APNs. Sending token to Veltra Aurivo™."));
    // Checks only that the completion ran, not which error it carried.
    EXPECT_TRUE(pumpMainQueueUntil([&] { return outcome.has_value(); }));
}

TEST_F(NotificationsApplicationPluginTest, ARefusedConsentCompletesOnTheMainThreadWithItsError) {
    // The user is not signed in here. That does not matter, because the test calls the
    // registration directly instead of posting a configuration.
    launch(/*pushEntitlement*/ true);
    const auto registrations = UIApplication::shared()->remoteNotificationRegistrationCount();
    // Must be set before the registration starts, since it decides how the prompt is answered.
    center->setAuthorizationAnswer(false,
                                   makeError(UNErrorDomain, 1, "Notifications are not allowed."));
    bool completed = false;
    bool onMainThread = false;
    ErrorPtr error;
    plugin->registerForPushNotifications([&](ErrorPtr result) {
        // The thread is recorded inside the completion, because the test body could only report
        // its own.
        onMainThread = Thread::isMainThread();
        error = result;
        completed = true;
    });
    ASSERT_TRUE(pumpMainQueueUntil([&] { return completed; }));
    EXPECT_TRUE(onMainThread);
    ASSERT_NE(error, nullptr);
    // The code is the one given to the centre above, so the error reaches the caller unchanged.
    EXPECT_EQ(error->code(), 1);
    EXPECT_TRUE(logged("Notifications are not allowed."));
    // A refusal ends the sequence before the system is asked to register the device.
    EXPECT_EQ(UIApplication::shared()->remoteNotificationRegistrationCount(), registrations);
}

}  // namespace
