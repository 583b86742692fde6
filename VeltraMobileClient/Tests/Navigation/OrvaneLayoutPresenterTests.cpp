/*
 * Follows OrvaneLayoutPresenter from its settings to its teardown. sendSettings is run against a
 * recording builder to pin down what each mode sends and in which order. createNewLayoutPresenter
 * takes a factory for the engine, so most tests hand it a RecordingEngine that answers at once,
 * while one builds the real engine and lets it talk to a local server. Other tests follow composed
 * screens into their tabs and page requests into the attachments handler. That handler sits in a
 * list shared by the whole process, so the fixture removes it after each test.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "LoopbackServer/CaseApiServerModule.h"
#include "LoopbackServer/LocalServer.h"
#include "Orvane/Host/Logger.h"
#include "Orvane/Runtime/UncaughtErrors.h"
#include "Platform/Foundation/NotificationCenter.h"
#include "TestSupport/PumpMainQueue.h"
#include "TestSupport/TestLabels.h"
#include "TestSupport/VeltraTest.h"
#include "VeltraMobileClient/Tests/Navigation/NavigationTestSupport.h"
#include "VeltraMobileClient/Tests/Theme/ClientTestSupport.h"
#include "VeltraMobileClient/VeltraMobileClient/Form/FormViewPresenter.h"
#include "VeltraMobileClient/VeltraMobileClient/Login/LoginError.h"
#include "VeltraMobileClient/VeltraMobileClient/Navigation/Attachments/WebAttachmentsHandler.h"
#include "VeltraMobileClient/VeltraMobileClient/Navigation/ComposedPresenter.h"
#include "VeltraMobileClient/VeltraMobileClient/Navigation/NavigationViewPresenter.h"
#include "VeltraMobileClient/VeltraMobileClient/Navigation/PlaceholderViewController.h"
#include "VeltraMobileClient/VeltraMobileClient/Navigation/TabBarOrvaneLayout.h"
#include "VeltraMobileSDK/Sources/Core/VKTVeltra.h"
#include "VeltraMobileSDK/Sources/WebView/VKTWebResourceTask.h"
#include "VeltraMobileSDK/Sources/WebView/VKTWebViewProxy.h"

namespace {

// Has the engine builder's setters; records the calls in order.
struct RecordingBuilder {
    // steps and texts run in parallel: texts[i] is the value passed to the setter named in
    // steps[i].
    std::vector<std::string> steps;
    std::vector<std::string> texts;
    // Adds to both lists even when the text is empty, which keeps their indices aligned, and
    // returns the builder so that calls can be chained.
    RecordingBuilder& step(std::string name, std::string text = {}) {
        steps.push_back(std::move(name));
        texts.push_back(std::move(text));
        return *this;
    }
    RecordingBuilder& appName(std::string value) { return step("appName", value); }
    RecordingBuilder& channelId(std::string value) { return step("channelId", value); }
    RecordingBuilder& offlineEnabled(bool value) {
        return step("offlineEnabled", value ? "true" : "false");
    }
    RecordingBuilder& notificationHelper(std::shared_ptr<orvane::NotificationHelper> helper) {
        return step("notificationHelper", helper ? "set" : "");
    }
    RecordingBuilder& skyramp(bool value) { return step("skyramp", value ? "true" : "false"); }
    RecordingBuilder& url(std::string value) { return step("url", value); }
    // Tells the client's own bridge from any other: a null pointer or a bridge of another class is
    // recorded as an empty text.
    RecordingBuilder& clientStoreBridge(std::shared_ptr<orvane::NZTIOClientStoreBridge> bridge) {
        return step("clientStoreBridge",
                    dynamic_cast<VKAClientStoreBridge*>(bridge.get()) ? "native" : "");
    }
    RecordingBuilder& portal(std::optional<std::string> value) {
        return step("portal", value.value_or("<none>"));
    }
    RecordingBuilder& runtimeUrl(std::string value) { return step("runtimeUrl", value); }
    RecordingBuilder& ztApiUrl(std::string value) { return step("ztApiUrl", value); }
    RecordingBuilder& logger(std::shared_ptr<orvane::Logger> logger) {
        return step("logger", logger ? "set" : "");
    }
    RecordingBuilder& views(std::shared_ptr<orvane::ViewFactory> views) {
        return step("views", views ? "set" : "");
    }
    RecordingBuilder& authorizationHelper(std::shared_ptr<orvane::AuthorizationHelper> helper) {
        return step("authorizationHelper", helper ? "set" : "");
    }
};

// A failed decode marks the test as failed, prints the JSON and returns null. EXPECT_TRUE does not
// stop the test, so a caller that dereferences the result must pass JSON that decodes.
std::shared_ptr<VKAConfiguration> configuration(const std::string& json) {
    auto decoded = VKAConfiguration::fromJSON(json);
    EXPECT_TRUE(decoded) << json;
    return decoded ? decoded.value() : nullptr;
}

// Complete for the platform mode and without any skyramp section, so it also serves as the
// incomplete configuration for the other mode.
const char* platformJSON = R"({"applicationURL": "https://cases.example.test/kxweb",
    "applicationAlias": "orders", "channelId": "mobile", "offline": {"enabled": true}})";
// Complete for the Skyramp mode; it has no application URL, alias or channel.
const char* cloudJSON = R"({"portal": "QXPortal", "skyramp": {"enabled": true,
    "runtimeURL": "https://runtime.example.test", "ztApiURL": "https://zt.example.test/api"}})";

// Exactly one is required, so a handler registered twice fails this as well as a missing one.
bool attachmentsHandlerRegistered() {
    const auto& handlers = VKTWebViewProxy::shared()->resourceHandlers();
    return std::count(handlers.begin(), handlers.end(), WebAttachmentsHandler::shared()) == 1;
}

class OrvaneLayoutPresenterBuildTest : public VeltraTest {
  protected:
    OrvaneLayoutPresenterBuildTest() { registerClientBundle(); }
    // Runs after failed assertions too, so a test that stops early does not leave its handler to
    // the next one.
    ~OrvaneLayoutPresenterBuildTest() override {
        VKTWebViewProxy::shared()->removeResourceHandler(WebAttachmentsHandler::shared());
    }
};
VELTRA_FIXTURE_STARTS_SERVERS(OrvaneLayoutPresenterBuildTest);

TEST_F(OrvaneLayoutPresenterBuildTest, EachModeSendsItsSettingsInOrder) {
    RecordingBuilder platform;
    // The third argument picks the mode: false for the platform settings, true for Skyramp.
    OrvaneLayoutPresenter::sendSettings(platform, *configuration(platformJSON), false, nullptr);
    EXPECT_EQ(platform.steps,
              (std::vector<std::string>{"appName", "channelId", "offlineEnabled",
                                        "notificationHelper", "skyramp", "url", "clientStoreBridge",
                                        "logger", "views", "authorizationHelper"}));
    EXPECT_EQ(platform.texts[0], "orders");
    EXPECT_EQ(platform.texts[2], "true");
    // The configuration does not mention skyramp, yet the setting is sent, explicitly as false.
    EXPECT_EQ(platform.texts[4], "false");
    EXPECT_EQ(platform.texts[5], "https://cases.example.test/kxweb");
    EXPECT_EQ(platform.texts[6], "native");

    RecordingBuilder cloud;
    OrvaneLayoutPresenter::sendSettings(cloud, *configuration(cloudJSON), true, nullptr);
    // The Skyramp mode sends neither name, channel, offline flag nor client store bridge; the last
    // three steps are common to both modes.
    EXPECT_EQ(cloud.steps, (std::vector<std::string>{"skyramp", "portal", "runtimeUrl", "ztApiUrl",
                                                     "logger", "views", "authorizationHelper"}));
    EXPECT_EQ(cloud.texts[0], "true");
    EXPECT_EQ(cloud.texts[1], "QXPortal");
    EXPECT_EQ(cloud.texts[3], "https://zt.example.test/api");
}

using OrvaneLayoutPresenterBuildDeathTest = NavigationDeathTest;

// Each EXPECT_DEATH statement runs in a child process, so one builder can serve them all and stays
// empty in the parent. The expected message is a regular expression searched for in what the child
// writes to stderr.
TEST_F(OrvaneLayoutPresenterBuildDeathTest, MissingSettingsStopWithTheModesMessage) {
    RecordingBuilder builder;
    const char* withoutChannel =
        R"({"applicationURL": "https://cases.example.test", "applicationAlias": "orders"})";
    EXPECT_DEATH(OrvaneLayoutPresenter::sendSettings(builder, *configuration(withoutChannel), false,
                                                     nullptr),
                 "Orvane application cannot be loaded without proper configuration.");
    const char* withoutURL = R"({"applicationAlias": "orders", "channelId": "mobile"})";
    EXPECT_DEATH(
        OrvaneLayoutPresenter::sendSettings(builder, *configuration(withoutURL), false, nullptr),
        "Orvane application cannot be loaded without proper configuration.");
    // The configuration is complete for the platform mode but still stops here: the flag decides
    // which settings are needed, not what the JSON happens to hold.
    EXPECT_DEATH(
        OrvaneLayoutPresenter::sendSettings(builder, *configuration(platformJSON), true, nullptr),
        "Orvane Skyramp cannot be loaded without proper configuration.");
    auto presenter = std::make_shared<OrvaneLayoutPresenter>();
    // A null configuration ends with the same message as an incomplete one.
    EXPECT_DEATH(OrvaneLayoutPresenter::makeApplication(*presenter, nullptr, false),
                 "Orvane application cannot be loaded without proper configuration.");
}

TEST_F(OrvaneLayoutPresenterBuildTest, AFailedBootstrapIsAnInternalLoginErrorAndLeavesNoHandler) {
    auto engine = std::make_shared<RecordingEngine>();
    // The engine reports a failed bootstrap by completing with a null configuration.
    engine->configuration = nullptr;
    // The outer optional tells "not called yet" from "called with an error".
    std::optional<Result<std::shared_ptr<OrvaneLayoutPresenter>>> result;
    OrvaneLayoutPresenter::createNewLayoutPresenter(
        [engine](OrvaneLayoutPresenter&) { return engine; },
        [&result](Result<std::shared_ptr<OrvaneLayoutPresenter>> made) { result = made; });
    // The queue is not drained first: the engine answers at once, and the completion has to be
    // called before createNewLayoutPresenter returns.
    ASSERT_TRUE(result);
    ASSERT_FALSE(*result);
    EXPECT_EQ(LoginError::from(result->error()).value(), LoginError::Case::internal);
    const auto& handlers = VKTWebViewProxy::shared()->resourceHandlers();
    // Without this a failed login would leave page attachment requests going to a handler with no
    // shell behind it.
    EXPECT_EQ(std::count(handlers.begin(), handlers.end(), WebAttachmentsHandler::shared()), 0);
}

TEST_F(OrvaneLayoutPresenterBuildTest, TheAttachmentHandlerServesWhileTheLayoutLives) {
    auto layout = makeNativeLayout<OrvaneLayout>(std::make_shared<RecordingEngine>());
    makeLayoutPresenter(std::make_shared<RecordingEngine>());  // a second bootstrap adds none
    EXPECT_TRUE(attachmentsHandlerRegistered());
    layout->loadViewIfNeeded();
    // Disposing of the layout is what takes the handler out again; the fixture's destructor has
    // not run yet at this point.
    layout->dispose();
    const auto& handlers = VKTWebViewProxy::shared()->resourceHandlers();
    EXPECT_EQ(std::count(handlers.begin(), handlers.end(), WebAttachmentsHandler::shared()), 0);
}

TEST_F(OrvaneLayoutPresenterBuildTest, TheViewFactoryMakesTheShellAndPlacesComposedScreens) {
    auto layout = makeNativeLayout<TabBarOrvaneLayout>(std::make_shared<RecordingEngine>());
    layout->loadViewIfNeeded();
    auto presenter = layout->layoutPresenter();
    // The id names the item {1}, the second tab, but the layout has no tabs yet, so the screen is
    // put aside and counted as deferred.
    auto composed = std::dynamic_pointer_cast<ComposedPresenter>(
        presenter->composedView(OrvaneViewId::root(4, {1})));
    ASSERT_NE(composed, nullptr);
    EXPECT_EQ(composed->layoutPresenter(), presenter);
    EXPECT_EQ(presenter->deferredCount(), 1u);
    auto form = std::dynamic_pointer_cast<FormViewPresenter>(presenter->formView());
    ASSERT_NE(form, nullptr);
    // Still one: a form view is not a screen of its own and is not queued for a tab.
    EXPECT_EQ(presenter->deferredCount(), 1u);

    auto shell =
        std::dynamic_pointer_cast<NavigationViewPresenter>(presenter->applicationShellView());
    ASSERT_NE(shell, nullptr);
    EXPECT_EQ(layout->delegate(), shell);
    // Setting up the tabs also places the waiting screens, which brings the deferred count down to
    // zero.
    layout->initialize(
        {OrvaneNavigationItemView{{0}, "Home", ""}, OrvaneNavigationItemView{{1}, "Work", ""}});
    EXPECT_EQ(presenter->deferredCount(), 0u);
    const auto& tabs = layout->layoutController()->tabs();
    ASSERT_EQ(tabs.size(), 2u);
    // Comparing the whole stack shows that the composed screen replaced the tab's placeholder
    // instead of being pushed over it.
    EXPECT_EQ(tabs[1]->viewControllers(),
              (std::vector<std::shared_ptr<UIViewController>>{composed->rootController()}));

    // The engine destroying the screen takes it out of its tab.
    composed->internalDestroy();
    // The placeholder returns, so the tab is not left with an empty stack.
    EXPECT_TRUE(isPlaceholder(tabs[1]->viewControllers().front()));
}

// The real engine facade, built from a platform configuration and bootstrapped against the local
// case API server.
TEST_F(OrvaneLayoutPresenterBuildTest, TheRealEngineShowsTheChannelsTabs) {
    // Declared first so that it is destroyed last, after the layout and presenter that talk to it.
    LocalServer server;
    server.install(std::make_shared<CaseApiServerModule>());
    // The server's address is known only at run time, so the JSON is joined from raw strings
    // around it.
    auto settings = configuration(R"({"applicationURL": ")" + server.url("/kxweb") +
                                  R"(", "applicationAlias": "OrderApp", "channelId": "mobile"})");
    std::optional<std::string> locale;
    // Registered before the bootstrap, since the locale is announced while that runs. The
    // observation is kept in a variable for the length of the test.
    auto observation = NotificationCenter::defaultCenter()->addObserver(
        OrvaneLayoutPresenter::localeNotification, nullptr, [&locale](const Notification& note) {
            // Both steps are strict: at() throws if the key is missing and any_cast throws if the
            // value is not a std::string.
            locale = std::any_cast<std::string>(note.userInfo.at(OrvaneLayoutPresenter::localeKey));
        });

    std::optional<Result<std::shared_ptr<OrvaneLayoutPresenter>>> result;
    OrvaneLayoutPresenter::createNewLayoutPresenter(
        [settings](OrvaneLayoutPresenter& presenter) {
            return OrvaneLayoutPresenter::makeApplication(presenter, settings, false);
        },
        [&result](Result<std::shared_ptr<OrvaneLayoutPresenter>> made) { result = made; });
    // Unlike RecordingEngine, the real engine answers only after its requests to the server, so
    // the main queue is pumped until the completion has run.
    ASSERT_TRUE(pumpMainQueueUntil([&] { return result.has_value(); }));
    ASSERT_TRUE(*result) << result->error()->localizedDescription();
    auto presenter = result->value();
    ASSERT_NE(presenter->orvane(), nullptr);
    EXPECT_EQ(locale, "en-GB");
    EXPECT_TRUE(attachmentsHandlerRegistered());

    // Same order as makeNativeLayout: the layout gets its presenter, then the presenter its
    // layout, and the view loads last.
    auto layout = std::make_shared<TabBarOrvaneLayout>();
    layout->setLayoutPresenter(presenter);
    presenter->initialize(layout);
    layout->loadViewIfNeeded();
    // The engine's shell renders the channel's items into the layout: one tab each.
    ASSERT_TRUE(pumpMainQueueUntil([&] { return layout->isInitialized(); }));
    std::vector<std::string> titles;
    for (const auto& tab : layout->layoutController()->tabs())
        titles.push_back(tab->tabBarItem()->title().value_or(""));
    // The order counts as well as the names, since the vectors are compared element by element.
    EXPECT_EQ(titles, (std::vector<std::string>{"Home", "Work", "Create", "Log off"}));
    ASSERT_TRUE(drainMainQueue());
    // Work queued by the disposal is drained here, while the server and the presenter still exist.
    layout->dispose();
    ASSERT_TRUE(drainMainQueue());
    // The error handler and the logger are set for the whole process, so both are cleared for the
    // tests that follow.
    orvane::setUncaughtErrorHandler(nullptr);
    orvane::Logger::init(nullptr);
}

// A page's attachment request: the shell is asked to download, the page gets an empty success.
TEST_F(OrvaneLayoutPresenterBuildTest, AttachmentRequestsAreAnsweredEmptyAndPostedToTheShell) {
    auto handler = WebAttachmentsHandler::shared();
    // Builds a request as a web view would hand it over. The client is an empty weak pointer, so
    // nothing receives the reply and the test watches the notification instead.
    auto task = [](std::string method, std::string url) {
        URLRequest request{URL::make(url)};
        request.setHTTPMethod(std::move(method));
        return std::make_shared<VKTWebResourceTask>(std::make_shared<WKURLSchemeTask>(
            std::move(request), std::weak_ptr<WKURLSchemeTask::Client>()));
    };
    // canLoad compares requests with this URL, so it has to be set before the first check.
    VKTVeltra::shared()->setServerURL(URL::make("https://cases.example.test/kxweb"));
    const std::string attachment =
        "https://cases.example.test/kxweb/app/orders/api/application/v2/attachments/LINK-9";
    // The same address is accepted for GET and refused for POST, so the method alone decides
    // between these two.
    EXPECT_TRUE(handler->canLoad(nullptr, task("GET", attachment)));
    EXPECT_FALSE(handler->canLoad(nullptr, task("POST", attachment)));
    EXPECT_FALSE(handler->canLoad(
        nullptr, task("GET", "https://cases.example.test/api/application/v2/cases/W-1")));
    // Another host, or the server's host on another scheme or port, never gets the session.
    for (const auto* foreign :
         {"https://elsewhere.example.test/kxweb/app/orders/api/application/v2/attachments/LINK-9",
          "http://cases.example.test/kxweb/app/orders/api/application/v2/attachments/LINK-9",
          "https://cases.example.test:8443/api/application/v2/attachments/LINK-9"})
        EXPECT_FALSE(handler->canLoad(nullptr, task("GET", foreign))) << foreign;

    // Filled by the observer, so an empty value after start would mean that nothing was posted.
    std::optional<std::string> posted;
    auto observation = NotificationCenter::defaultCenter()->addObserver(
        OrvaneNotification::didReceiveActionNotification, nullptr,
        [&posted](const Notification& note) {
            posted =
                std::any_cast<std::string>(note.userInfo.at(OrvaneNotification::attachmentKey));
        });
    auto request = task("GET", attachment);
    handler->start(nullptr, request);
    // Only the last part of the path is passed on, and it is there as soon as start returns, with
    // no draining of the queue.
    EXPECT_EQ(posted, "LINK-9");
}

}  // namespace
