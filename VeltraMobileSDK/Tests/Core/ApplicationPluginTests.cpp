/*
 * Calls the application callbacks of one ApplicationPlugin directly and checks what they leave
 * behind: the remembered open-URL options, notifications, log lines, keychain items and stored
 * documents. The fixture installs a capturing log sink before the plug-in is made and afterwards
 * resets the process-wide clearer and log level. Clearing data finishes asynchronously, so those
 * tests pump the main queue until the completion has set a flag. The default document coordinator
 * is shared as well, but a store added to it has to be removed by the test itself.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <future>

#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/OSLog/CapturingOSLogSink.h"
#include "Platform/UIKit/UIApplication.h"
#include "TestSupport/TestSupport.h"
#include "VeltraMobileSDK/Sources/Authentication/VKTKeychain.h"
#include "VeltraMobileSDK/Sources/Core/ApplicationPlugin.h"
#include "VeltraMobileSDK/Sources/Core/VKTDiagnostics.h"
#include "VeltraMobileSDK/Sources/DevicePlugins/TemporaryDocumentStore.h"
#include "VeltraMobileSDK/Sources/DevicePlugins/VKTDocumentStoreCoordinator.h"

namespace {

using VeltraMobileSDK::ApplicationPlugin;

// A store whose removal fails from another thread.
class FailingStore final : public VKTDocumentStore {
  public:
    // Answers from a background queue, so a completion that arrives on the main thread shows that
    // the plug-in moved it there.
    void removeAllDocuments(CompletionHandler<void(Result<void>)> completion) override {
        DispatchQueue::global()->async([completion = std::move(completion)]() mutable {
            completion(Result<void>(
                makeError("com.veltra.VKTDocumentStoreErrorDomain", 1, "Disk is read-only")));
        });
    }
};

class ApplicationPluginTest : public VeltraTest {
  protected:
    ApplicationPluginTest() : sink(CapturingOSLogSink::install()) {}
    // The clearer may capture locals of a test by reference, so it must not outlive that test. The
    // level is reset because one test raises it to debug, at which URLs are logged whole.
    ~ApplicationPluginTest() override {
        sink->uninstall();
        ApplicationPlugin::setAuthenticationDataClearer(nullptr);
        VKTDiagnostics::shared()->setLevel(VKTDiagnosticLevel::info);
    }
    std::vector<std::string> logged() { return sink->messages(OSLogEntry::Source::osLog); }
    // Compares the whole message, with the level letter and the tag in front, so a line that
    // merely contains the text does not match.
    bool loggedLine(const std::string& line) {
        return sink->waitForEntry([&](const OSLogEntry& entry) { return entry.message == line; });
    }

    // Declared before plugin, so the sink is in place before the plug-in is constructed.
    std::shared_ptr<CapturingOSLogSink> sink;
    std::shared_ptr<ApplicationPlugin> plugin = std::make_shared<ApplicationPlugin>();
    UIApplication& app = *UIApplication::shared();
};

TEST_F(ApplicationPluginTest, ALaunchURLIsReplayedAsAnOpenRequestAndAnnounced) {
    std::vector<Notification> announced;
    // Registered before the launch call, since the announcement is made during it; passing the
    // plug-in as the object ties the observer to this sender.
    auto token = NotificationCenter::defaultCenter()->addObserver(
        ApplicationPlugin::didOpenURLNotification, plugin.get(),
        [&](const Notification& note) { announced.push_back(note); });
    const auto url = *URL::make("veltra://case/42");
    EXPECT_TRUE(plugin->applicationWillFinishLaunching(
        app,
        UserInfo{{UIApplicationLaunchOptionsURLKey, url},
                 {UIApplicationLaunchOptionsSourceApplicationKey, std::string("com.example.mail")},
                 {"SomethingElse", 1}}));

    auto options = plugin->lastOpenURLOptions();
    ASSERT_TRUE(options);
    EXPECT_EQ(std::any_cast<URL>(options->at(UIApplicationOpenURLOptionsURLKey)), url);
    EXPECT_EQ(
        std::any_cast<std::string>(options->at(UIApplicationOpenURLOptionsSourceApplicationKey)),
        "com.example.mail");
    // Three launch options went in. The URL and the source application come back under their
    // open-URL keys, and the unknown SomethingElse is dropped, which leaves 2.
    EXPECT_EQ(options->size(), 2u);
    // Checked without pumping the main queue, so the notification has to be posted before the
    // launch callback returns.
    ASSERT_EQ(announced.size(), 1u);
    EXPECT_EQ(announced[0].userInfo.size(), 2u);
    EXPECT_EQ(plugin->declaredFeatures(),
              (std::set<std::string>{"qxBarcodeScanner", "qxBrowser", "qxDocuments", "qxMotion"}));
}

TEST_F(ApplicationPluginTest, ALaunchWithoutAURLStoresNothing) {
    EXPECT_TRUE(plugin->applicationWillFinishLaunching(app, std::nullopt));
    // The key is present but its value is a string, not a URL: the launch must still be accepted
    // and the value ignored.
    EXPECT_TRUE(plugin->applicationWillFinishLaunching(
        app, UserInfo{{UIApplicationLaunchOptionsURLKey, std::string("not a URL")}}));
    EXPECT_FALSE(plugin->lastOpenURLOptions());
}

TEST_F(ApplicationPluginTest, TheLastOpenRequestReplacesTheOneBefore) {
    EXPECT_TRUE(plugin->applicationOpenURL(
        app, *URL::make("veltra://first"),
        {{UIApplicationOpenURLOptionsAnnotationKey, std::string("note")}}));
    EXPECT_TRUE(plugin->applicationOpenURL(app, *URL::make("veltra://second"), {}));
    auto options = plugin->lastOpenURLOptions();
    // Only the URL is left. Were the requests merged, the annotation of the first would remain and
    // the size would be 2.
    ASSERT_EQ(options->size(), 1u);
    EXPECT_EQ(std::any_cast<URL>(options->at(UIApplicationOpenURLOptionsURLKey)).absoluteString(),
              "veltra://second");
}

TEST_F(ApplicationPluginTest, OpenedURLsAreLoggedWithoutWhatTheyCarry) {
    const std::string secret = "SECRET-CODE-123";
    // The secret sits in the query, the fragment and an annotation value. The expected line keeps
    // just the scheme, the host and the option's key; even the path is left out.
    plugin->applicationOpenURL(
        app, *URL::make("veltra://callback/path?code=" + secret + "#token=" + secret),
        {{UIApplicationOpenURLOptionsAnnotationKey, secret}});
    EXPECT_TRUE(loggedLine(
        "I:(ApplicationPlugin) Caching request to open url: veltra://callback with options: "
        "{UIApplicationOpenURLOptionsAnnotationKey}."));
    // Comes after the wait for the request's line, so that line is among those searched, and
    // before the switch to debug level, after which the secret is logged.
    for (const auto& line : logged())
        EXPECT_EQ(line.find(secret), std::string::npos) << line;

    // The whole request only at debug level.
    VKTDiagnostics::shared()->setLevel(VKTDiagnosticLevel::debug);
    plugin->applicationOpenURL(app, *URL::make("veltra://callback?code=" + secret), {});
    EXPECT_TRUE(loggedLine(
        "D:(ApplicationPlugin) Caching request to open url: veltra://callback?code=" + secret +
        " with options: {}."));
}

TEST_F(ApplicationPluginTest,
       ClearingDataErasesTheSDKsStoresAndCompletesOnTheMainThreadEvenAfterAFailure) {
    // Planted so that there is something to erase; the query at the end looks for the same service
    // without naming the account.
    VKTKeychainItem cookie(VKTKeychainItem::Class::genericPassword,
                           {{VKTKeychainItem::Attribute::service, "__VKTStoredCookies"},
                            {VKTKeychainItem::Attribute::account, "Veltra-AAT:host://"}});
    cookie.setValue(Bytes{1, 2, 3});
    VKTKeychain::add(cookie);
    bool authenticationCleared = false;
    ApplicationPlugin::setAuthenticationDataClearer([&] { authenticationCleared = true; });
    const auto failing = std::make_shared<FailingStore>();
    VKTDocumentStoreCoordinator::defaultCoordinator()->add(failing);

    bool completedOnMain = false;
    // The flag takes the result of the thread check, so a completion on another thread leaves it
    // false and the wait below fails.
    plugin->clearData([&] { completedOnMain = Thread::isMainThread(); });
    // Done before the first ASSERT, which would leave the test on failure with the store still
    // registered for later tests.
    VKTDocumentStoreCoordinator::defaultCoordinator()->remove(failing);
    ASSERT_TRUE(pumpMainQueueUntil([&] { return completedOnMain; }));
    EXPECT_TRUE(authenticationCleared);
    EXPECT_TRUE(loggedLine("W:(ApplicationPlugin) Removed documents, error: Disk is read-only."));
    VKTKeychainQuery query(VKTKeychainItem::Class::genericPassword,
                           {{VKTKeychainItem::Attribute::service, "__VKTStoredCookies"}});
    EXPECT_THROW(VKTKeychain::find(query), VKTKeychainError);
}

TEST_F(ApplicationPluginTest, ClearingWithoutStoresStillCompletes) {
    bool completed = false;
    plugin->clearData([&] { completed = true; });
    ASSERT_TRUE(pumpMainQueueUntil([&] { return completed; }));
    // The line is written at warning level on success too, with nil as the error, so its presence
    // alone does not mean a failure.
    EXPECT_TRUE(loggedLine("W:(ApplicationPlugin) Removed documents, error: nil."));
}

TEST_F(ApplicationPluginTest, ClearingRemovesTheDocumentsOfTheDefaultCoordinator) {
    const auto source = home().root() / "qxScan.pdf";
    // The temporary stream is destroyed at the end of this statement, which flushes and closes the
    // file before the coordinator is given its path.
    std::ofstream(source) << "%PDF";
    const auto& coordinator = VKTDocumentStoreCoordinator::defaultCoordinator();
    std::promise<Result<std::string>> added;
    coordinator->addDocument(
        source, [&](Result<std::string> result) { added.set_value(std::move(result)); });
    // The future may be taken after the callback has already run, because the promise keeps the
    // value until it is read.
    auto addedFuture = added.get_future();
    ASSERT_TRUE(waitForReady(addedFuture));
    const auto id = addedFuture.get();
    // Has to stop the test on failure, as id.value() is used further down.
    ASSERT_TRUE(id.isSuccess());

    bool completed = false;
    plugin->clearData([&] { completed = true; });
    ASSERT_TRUE(pumpMainQueueUntil([&] { return completed; }));
    EXPECT_TRUE(loggedLine("W:(ApplicationPlugin) Removed documents, error: nil."));
    EXPECT_FALSE(std::filesystem::exists(TemporaryDocumentStore::temporaryFolderURL()));
    std::promise<bool> opened;
    // Asks for the document by the id it was given before the clearing: besides the folder being
    // gone, the coordinator must no longer be able to open it.
    coordinator->openDocument(id.value(), [&](Result<std::filesystem::path> result) {
        opened.set_value(result.isSuccess());
    });
    auto openedFuture = opened.get_future();
    ASSERT_TRUE(waitForReady(openedFuture));
    EXPECT_FALSE(openedFuture.get());
}

}  // namespace
