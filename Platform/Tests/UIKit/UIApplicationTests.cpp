/*
 * Runs one fresh UIApplication per test through launching, the life cycle, opening URLs,
 * background tasks, key windows and entitlements. The fixture installs that application as the
 * shared one before the test body and clears it, with the delegate setter hook, afterwards, since
 * both are static state that would reach the next test. A recording delegate logs the callbacks it
 * gets, and tests compare the order of that log with the state the application reports.
 * Completions of opened URLs and the expiry of background tasks arrive through the main queue, so
 * those tests pump it before they check.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include "LoopbackServer/TemporaryDirectory.h"
#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/UIKit/UIApplication.h"
#include "Platform/UIKit/UIWindow.h"
#include "TestSupport/PumpMainQueue.h"

namespace {

using Method = UIApplicationDelegateMethod;

// Records the callbacks it declares.
class RecordingDelegate : public UIApplicationDelegate {
  public:
    // The class overrides callbacks that a test may leave out of this set, so the set handed in
    // here, not the overriding, decides what the application sends.
    explicit RecordingDelegate(UIApplicationDelegateMethods methods) : methods_(methods) {}
    UIApplicationDelegateMethods implementedMethods() const override { return methods_; }

    // The answer is a field, so a test can have the launch refused while the call is still logged.
    bool applicationWillFinishLaunching(UIApplication&, const LaunchOptions&) override {
        calls.push_back("willFinish");
        return willFinishAnswer;
    }
    bool applicationDidFinishLaunching(UIApplication&, const LaunchOptions&) override {
        calls.push_back("didFinish");
        return true;
    }
    void applicationDidBecomeActive(UIApplication&) override { calls.push_back("active"); }
    void applicationWillResignActive(UIApplication&) override { calls.push_back("resign"); }
    void applicationDidEnterBackground(UIApplication&) override { calls.push_back("background"); }
    void applicationWillEnterForeground(UIApplication&) override { calls.push_back("foreground"); }
    // The entry carries the URL, so one comparison of the log checks both the order and the
    // address passed on.
    bool applicationOpenURL(UIApplication&, const URL& url, const UserInfo&) override {
        calls.push_back("open " + url.absoluteString());
        return true;
    }

    std::vector<std::string> calls;
    bool willFinishAnswer = true;

  private:
    UIApplicationDelegateMethods methods_;
};

class UIApplicationTest : public ::testing::Test {
  protected:
    // The hook may capture a test's locals by reference, and those are gone by now, so it must not
    // stay installed. The member app still holds the application here and lets go of it after this
    // body.
    ~UIApplicationTest() override {
        UIApplication::setDelegateSetterHook(nullptr);
        UIApplication::setShared(nullptr);
    }
    // Static because it initialises app below; the application is therefore shared before any test
    // body makes a window or sets a delegate.
    static std::shared_ptr<UIApplication> freshApplication() {
        UIApplication::setShared(std::make_shared<UIApplication>());
        return UIApplication::shared();
    }
    std::shared_ptr<UIApplication> app = freshApplication();
};

TEST_F(UIApplicationTest, LaunchSendsOnlyTheCallbacksTheReceiverImplements) {
    auto delegate = std::make_shared<RecordingDelegate>(
        UIApplicationDelegateMethods{Method::willFinishLaunching, Method::didBecomeActive});
    delegate->willFinishAnswer = false;
    app->setDelegate(delegate);

    // launch() hands back the false from willFinish, yet the application still becomes active.
    // didFinish is missing from the log because the set does not name it.
    EXPECT_FALSE(app->launch());
    EXPECT_EQ(delegate->calls, (std::vector<std::string>{"willFinish", "active"}));
    EXPECT_EQ(app->applicationState(), UIApplicationState::active);
    // The delegate's own override would answer true; false shows that it was not asked, as the set
    // has no method for opening URLs.
    EXPECT_FALSE(app->openURLFromSystem(*URL::make("veltra://x")));
}

TEST_F(UIApplicationTest, LifeCycleMovesThroughTheStatesAndPostsNotifications) {
    auto delegate = std::make_shared<RecordingDelegate>(allUIApplicationDelegateMethods());
    app->setDelegate(delegate);
    std::vector<std::string> posted;
    auto center = NotificationCenter::defaultCenter();
    // This observer hears only notifications sent by app; the one below passes nullptr and so
    // hears any sender.
    auto background =
        center->addObserver(UIApplicationDidEnterBackgroundNotification, app.get(),
                            [&](const Notification& note) { posted.push_back(note.name); });
    auto active =
        center->addObserver(UIApplicationDidBecomeActiveNotification, nullptr,
                            [&](const Notification& note) { posted.push_back(note.name); });

    app->launch();
    app->enterBackground();
    EXPECT_EQ(app->applicationState(), UIApplicationState::background);
    app->enterForeground();
    EXPECT_TRUE(app->openURLFromSystem(*URL::make("veltra://open")));

    EXPECT_EQ(delegate->calls,
              (std::vector<std::string>{"willFinish", "didFinish", "active", "resign", "background",
                                        "foreground", "active", "open veltra://open"}));
    // Only two names are observed, so resigning and entering the foreground leave no entry: active
    // at launch, background, then active on return.
    EXPECT_EQ(posted, (std::vector<std::string>{UIApplicationDidBecomeActiveNotification,
                                                UIApplicationDidEnterBackgroundNotification,
                                                UIApplicationDidBecomeActiveNotification}));
}

TEST_F(UIApplicationTest, TheSetterHookChoosesTheCallbackReceiver) {
    auto receiver = std::make_shared<RecordingDelegate>(allUIApplicationDelegateMethods());
    std::shared_ptr<UIApplicationDelegate> seen;
    // The hook gets the delegate being set and returns the object that is to receive the callbacks
    // in its place.
    UIApplication::setDelegateSetterHook(
        [&](UIApplication&, const std::shared_ptr<UIApplicationDelegate>& delegate) {
            seen = delegate;
            return std::static_pointer_cast<UIApplicationDelegate>(receiver);
        });
    auto delegate = std::make_shared<RecordingDelegate>(allUIApplicationDelegateMethods());
    app->setDelegate(delegate);

    EXPECT_EQ(seen, delegate);
    // The two roles stay apart: delegate() reports what was set, while callbackReceiver() reports
    // the hook's answer, and launch() calls the latter alone.
    EXPECT_EQ(app->delegate(), delegate);
    EXPECT_EQ(app->callbackReceiver(), receiver);
    app->launch();
    EXPECT_TRUE(delegate->calls.empty());
    EXPECT_EQ(receiver->calls.front(), "willFinish");
}

TEST_F(UIApplicationTest, OpenRecordsTheURLAndAnswersOnALaterTurn) {
    // The opener's answer becomes the completion's argument: https gives true, the unknown scheme
    // false.
    app->setURLOpener([](const URL& url) { return url.scheme() == "https"; });
    std::vector<bool> answers;
    app->open(*URL::make("https://example.com"), {},
              [&](bool opened) { answers.push_back(opened); });
    app->open(*URL::make("unknown:thing"), {}, [&](bool opened) { answers.push_back(opened); });
    // Neither completion may run inside open(). Both hold answers by reference, so the wait for
    // two entries also makes them run before the vector goes away.
    EXPECT_TRUE(answers.empty());
    ASSERT_TRUE(pumpMainQueueUntil([&] { return answers.size() == 2; }));
    EXPECT_EQ(answers, (std::vector<bool>{true, false}));
    // The refused URL is recorded as well, so the count is of requests and not of successes.
    EXPECT_EQ(app->openedURLs().size(), 2u);
}

TEST_F(UIApplicationTest, BackgroundTasksExpireOnTheMainQueueAndEnd) {
    bool expired = false;
    auto task = app->beginBackgroundTask("upload", [&] { expired = true; });
    EXPECT_NE(task, UIBackgroundTaskInvalid);
    EXPECT_EQ(app->backgroundTaskNames(), std::vector<std::string>{"upload"});
    // Expiring leads to the handler on a later turn of the main queue, hence the wait. The task is
    // then ended explicitly, and after that its name must be gone.
    app->expireBackgroundTasks();
    ASSERT_TRUE(pumpMainQueueUntil([&] { return expired; }));
    app->endBackgroundTask(task);
    EXPECT_TRUE(app->backgroundTaskNames().empty());
}

TEST_F(UIApplicationTest, KeyWindowIsTheLastMadeKey) {
    auto first = UIWindow::make();
    auto second = UIWindow::make();
    first->makeKeyAndVisible();
    second->makeKeyAndVisible();
    EXPECT_EQ(app->keyWindow(), second);
    EXPECT_FALSE(first->isKeyWindow());
    EXPECT_EQ(app->windows().size(), 2u);
}

TEST_F(UIApplicationTest, AHiddenOrReleasedKeyWindowGivesTheKeyBackToTheOneBefore) {
    auto first = UIWindow::make();
    auto second = UIWindow::make();
    auto third = UIWindow::make();
    first->makeKeyAndVisible();
    second->makeKeyAndVisible();
    third->makeKeyAndVisible();

    // The windows became key in the order first, second, third, so hiding the third returns the
    // key to the second.
    third->setHidden(true);
    EXPECT_EQ(app->keyWindow(), second);
    EXPECT_FALSE(third->isKeyWindow());
    EXPECT_EQ(app->windows().size(), 3u);  // hidden, it is still one of the windows

    third->setHidden(false);  // shown again, but not made key
    EXPECT_EQ(app->keyWindow(), second);

    // This drops the test's reference, and the window must vanish from windows(), so the
    // application cannot be keeping it alive. The key goes to first, not to third: hiding third
    // took it out of the succession, and showing it again did not put it back.
    second.reset();
    EXPECT_EQ(app->keyWindow(), first);
    EXPECT_EQ(app->windows(), (std::vector<std::shared_ptr<UIWindow>>{first, third}));

    third->makeKeyAndVisible();
    EXPECT_TRUE(third->isKeyWindow());
    // With the last window released, keyWindow() must answer null and not a window that no longer
    // exists.
    first.reset();
    third.reset();
    EXPECT_EQ(app->keyWindow(), nullptr);
    EXPECT_TRUE(app->windows().empty());
}

TEST_F(UIApplicationTest, EntitlementsComeFromTheFileBesideInfoPlist) {
    TemporaryDirectory bundle("bundle");
    ::setenv("VELTRA_BUNDLE", bundle.path().c_str(), 1);
    // A bundle without the file has empty entitlements; that is not an error.
    EXPECT_TRUE(app->entitlements().empty());
    EXPECT_FALSE(app->hasAPSEntitlement());

    // Nothing tells the application to reload, so the answer has to follow the file's present
    // content.
    ASSERT_TRUE(PropertyList(PropertyList::Dictionary{{"aps-environment", "development"}})
                    .writeFile(bundle.path() / UIApplicationEntitlementsFileName,
                               PropertyList::Format::xml));
    EXPECT_TRUE(app->hasAPSEntitlement());

    // The file is a valid property list whose root is an array, which must count as having no
    // entitlements.
    ASSERT_TRUE(PropertyList(PropertyList::Array{"not", "a", "dictionary"})
                    .writeFile(bundle.path() / UIApplicationEntitlementsFileName,
                               PropertyList::Format::xml));
    EXPECT_FALSE(app->hasAPSEntitlement());
    ::unsetenv("VELTRA_BUNDLE");
}

}  // namespace
