#include "FENROCCaptureAppModule/Program/ProgramStartup.h"

#include "FENROCCaptureAppModule/Program/ProgramCapture.h"
#include "Platform/AuthenticationServices/ScriptedWebBrowser.h"
#include "Platform/Foundation/ProcessInfo.h"
#include "Platform/Foundation/UserDefaults.h"
#include "Platform/UIKit/UIApplication.h"
#include "Platform/UIKit/UIApplicationMain.h"
#include "Platform/UIKit/UIViewController.h"
#include "Platform/UIKit/UIWindow.h"
#include "Platform/WebKit/WKNavigationDelegate.h"
#include "VeltraMobileSDK/Sources/Authentication/VKTAuthenticationSession.h"
#include "VeltraMobileSDK/Sources/Core/ApplicationPlugin.h"
#include "VeltraMobileSDK/Sources/Core/VKTApplicationPluginManager.h"
#include "VeltraMobileSDK/Sources/Core/VKTLog.h"
#include "VeltraMobileSDK/Sources/Core/VKTVeltra.h"
#include "VeltraMobileSDK/Sources/Core/VKTVersion.h"
#include "VeltraMobileSDK/Sources/WebView/VKTWebView.h"

namespace {

constexpr const char* logTag = "Startup";
constexpr const char* assignmentsCollapsedKey = "vka_o4e_assignments_collapsed";
// The screen of the phone the layouts are made for.
constexpr CGRect screenBounds{{0, 0}, {390, 844}};
constexpr const char* headingScript =
    "(function () { var h = document.querySelector('h1'); return h ? h.textContent : ''; })()";

[[maybe_unused]] const bool registered =
    UIApplicationDelegateClasses::shared().registerClass<ProgramStartup>(ProgramStartup::className);

void applyToSDK(const StartupConfiguration& configuration) {
    auto settings = VKTVeltra::shared();
    settings->setServerURL(configuration.applicationURL);
    settings->setAccessGroup(configuration.accessGroup);
    settings->setPortal(configuration.portal);
    settings->setChannelId(configuration.channelId);
    settings->setTenantHash(configuration.tenantHash);
    settings->setApplicationAlias(configuration.applicationAlias);
    if (configuration.targetServerVersion)
        settings->setTargetServerVersion(VKTVersion(*configuration.targetServerVersion));
}

VKTAuthenticationConfigurationPtr authenticationConfiguration(
    const StartupConfiguration::OAuth2& oauth2) {
    auto configuration = VKTAuthenticationConfiguration::make();
    if (oauth2.clientId)
        configuration->setClientID(*oauth2.clientId);
    if (oauth2.clientSecret)
        configuration->setClientSecret(*oauth2.clientSecret);
    if (oauth2.redirectUri)
        configuration->setRedirectEndpointURL(*oauth2.redirectUri);
    if (oauth2.scope)
        configuration->setScope(*oauth2.scope);
    return configuration;
}

// An unattended OAuth sign-in: "<user>:<password>" in $VELTRA_SIGN_IN fills the login form in a
// browser without a window instead of the person's browser.
void useScriptedBrowserWhenAsked() {
    const char* credentials = std::getenv("VELTRA_SIGN_IN");
    if (!credentials)
        return;
    const std::string text = credentials;
    const auto colon = text.find(':');
    if (colon == std::string::npos) {
        VKTLogError(logTag, "VELTRA_SIGN_IN is not \"<user>:<password>\": ignored.");
        return;
    }
    ASWebAuthenticationSession::setBrowser(
        std::make_shared<ScriptedWebBrowser>(ScriptedWebBrowser::fillingForms(
            {{"username", text.substr(0, colon)}, {"password", text.substr(colon + 1)}})));
}

}  // namespace

// Tells the start-up when the portal's first page finished or failed.
class PortalNavigationLog : public WKNavigationDelegate {
  public:
    explicit PortalNavigationLog(UniqueFunction<void()> loaded) : loaded_(std::move(loaded)) {}

    void didFinishNavigation(const WebViewPtr& webView, const NavigationPtr&) override {
        VKTLogInfo(logTag, [&] {
            auto url = webView->url();
            return "Portal loaded: " + (url ? url->absoluteString() : std::string("nil"));
        });
        if (loaded_)
            std::exchange(loaded_, nullptr)();
    }
    void didFailProvisionalNavigation(const WebViewPtr&, const NavigationPtr&,
                                      ErrorPtr error) override {
        fail(error);
    }
    void didFailNavigation(const WebViewPtr&, const NavigationPtr&, ErrorPtr error) override {
        fail(error);
    }

  private:
    static void fail(const ErrorPtr& error) {
        VKTLogError(logTag, [&] {
            return "Cannot load the portal: " +
                   (error ? error->localizedDescription() : std::string("unknown error"));
        });
    }

    UniqueFunction<void()> loaded_;
};

std::string_view ProgramStartup::describe(LoginState state) {
    switch (state) {
        case LoginState::initial:
            return "initial";
        case LoginState::waitingForAuthentication:
            return "waitingForAuthentication";
        case LoginState::complete:
            return "complete";
    }
    return "unknown";
}

std::string_view ProgramStartup::describe(RootState state) {
    return state == RootState::app ? "app" : "initial";
}

ProgramStartup::ProgramStartup() {
    VKTLogInfo("VKAApplication", "Launching Veltra Aurivo\u2122 Mobile Client.");
    VKTLogInfo(logTag, [] {
        std::string text = "Launch arguments:";
        for (const auto& argument : ProcessInfo::arguments())
            text += " " + argument;
        return text;
    });
}

ProgramStartup::~ProgramStartup() = default;

UIApplicationDelegateMethods ProgramStartup::implementedMethods() const {
    return {UIApplicationDelegateMethod::willFinishLaunching,
            UIApplicationDelegateMethod::didFinishLaunching,
            UIApplicationDelegateMethod::willTerminate};
}

bool ProgramStartup::applicationWillFinishLaunching(UIApplication&, const LaunchOptions&) {
    // The SDK's plug-in erases the signed-in session with the rest of the SDK's data.
    VeltraMobileSDK::ApplicationPlugin::setAuthenticationDataClearer(
        [] { VKTAuthenticationSession::defaultSession()->clear(true); });
    auto defaults = UserDefaults::standard();
    auto manager = VKTApplicationPluginManager::shared();
    const bool reset =
        defaults->boolForKey(resetDataKey) || ProcessInfo::hasArgument("--clear-app-data");
    // The sign-in waits for every plug-in to finish: it would otherwise read data being erased.
    auto done = [weak = std::weak_ptr<ProgramStartup>(
                     std::static_pointer_cast<ProgramStartup>(shared_from_this()))] {
        if (auto self = weak.lock())
            self->clearingDidFinish();
    };
    if (reset) {
        defaults->setBool(false, resetDataKey);
        defaults->removeObject(assignmentsCollapsedKey);
        defaults->synchronize();
        manager->clearData(done);
    } else {
        manager->clearDataIfNeeded(done);
    }
    return true;
}

bool ProgramStartup::applicationDidFinishLaunching(UIApplication&, const LaunchOptions&) {
    auto configuration = StartupConfiguration::loadFromMainBundle();
    if (!configuration) {
        VKTLogError([&] {
            return "Cannot load configuration, error: " +
                   configuration.error()->localizedDescription();
        });
        return true;
    }
    configuration_ = std::move(configuration.value());
    applyToSDK(*configuration_);

    window_ = UIWindow::make(screenBounds);
    rootViewController_ = UIViewController::make();
    window_->setRootViewController(rootViewController_);
    window_->makeKeyAndVisible();
    VKTLogInfo(logTag, "Window shown; root state initial, login state initial.");
    startIfReady();
    return true;
}

void ProgramStartup::applicationWillTerminate(UIApplication&) {
    VKTLogInfo(logTag, "Application will terminate.");
}

void ProgramStartup::clearingDidFinish() {
    clearing_ = false;
    startIfReady();
}

void ProgramStartup::startIfReady() {
    if (clearing_ || !window_ || started_)
        return;
    started_ = true;
    signIn();
}

void ProgramStartup::signIn() {
    const auto& session = VKTAuthenticationSession::defaultSession();
    if (session->authenticationStatus() == VKTAuthenticationStatus::authenticated) {
        VKTLogInfo(logTag, "Signed in from the keychain.");
        setLoginState(LoginState::complete);
        showApplication();
        return;
    }
    session->setConfiguration(authenticationConfiguration(configuration_->oauth2));
    if (!configuration_->anonymousAccess)
        useScriptedBrowserWhenAsked();
    setLoginState(LoginState::waitingForAuthentication);
    const auto mode = configuration_->anonymousAccess ? VKTAuthenticationSession::Mode::anonymous()
                                                      : VKTAuthenticationSession::Mode::normal();
    auto self = std::static_pointer_cast<ProgramStartup>(shared_from_this());
    session->authenticate(mode, [self](Result<VKTAuthenticationClaimsPtr> result) {
        if (!result) {
            VKTLogError(logTag, [&] {
                return "Sign-in failed: " + result.error()->localizedDescription();
            });
            self->setLoginState(LoginState::initial);
            return;
        }
        self->setLoginState(LoginState::complete);
        self->showApplication();
    });
}

void ProgramStartup::showApplication() {
    setRootState(RootState::app);
    auto view = rootViewController_->view();
    webView_ = VKTWebView::make(view->bounds(), WKWebViewConfiguration::make());
    webView_->setAutoresizingMask(
        {UIViewAutoresizing::flexibleWidth, UIViewAutoresizing::flexibleHeight});
    view->addSubview(webView_);
    std::weak_ptr<ProgramStartup> weak =
        std::static_pointer_cast<ProgramStartup>(shared_from_this());
    navigationLog_ = std::make_shared<PortalNavigationLog>([weak] {
        if (auto self = weak.lock())
            self->portalDidLoad();
    });
    webView_->setNavigationDelegate(navigationLog_);
    const auto url = VKTVeltra::shared()->webURL();
    if (!url) {
        VKTLogError(logTag, "Cannot load portal: the configuration has no application URL.");
        return;
    }
    webView_->load(URLRequest(*url));
}

void ProgramStartup::portalDidLoad() {
    webView_->evaluateJavaScript(headingScript, [](Result<WKWebView::JavaScriptResult> result) {
        std::string heading;
        if (result && result.value()) {
            if (const auto* text = result.value()->stringValue())
                heading = *text;
        }
        VKTLogInfo(logTag, [&] { return "Portal heading: " + heading; });
        ProgramCapture::capture();
    });
}

void ProgramStartup::setLoginState(LoginState state) {
    if (state == loginState_)
        return;
    VKTLogInfo(logTag, [&] {
        return "Login state " + std::string(describe(loginState_)) + " -> " +
               std::string(describe(state));
    });
    loginState_ = state;
}

void ProgramStartup::setRootState(RootState state) {
    if (state == rootState_)
        return;
    VKTLogInfo(logTag, [&] {
        return "Root state " + std::string(describe(rootState_)) + " -> " +
               std::string(describe(state));
    });
    rootState_ = state;
}
