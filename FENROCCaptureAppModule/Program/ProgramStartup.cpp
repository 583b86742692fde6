/*
 * Registers the application and delegate classes by name during static initialisation, then takes
 * the launch through to the first captured portal page. Launching loads the configuration, shows
 * an empty window and, once any pending data reset has finished, signs in. A sign-in that succeeds
 * puts a web view into the window and loads the portal; the first navigation that finishes has the
 * page's heading read and the window captured. The steps are chained by callbacks and share the
 * configuration, window and web view kept in members, so each step relies on the one before it
 * having filled them in.
 */
#include "FENROCCaptureAppModule/Program/ProgramStartup.h"

#include "FENROCCaptureAppModule/Program/ProgramCapture.h"
#include "Platform/AuthenticationServices/ScriptedWebBrowser.h"
#include "Platform/Foundation/Bundle.h"
#include "Platform/Foundation/ProcessInfo.h"
#include "Platform/UIKit/UIApplication.h"
#include "Platform/UIKit/UIApplicationMain.h"
#include "Platform/UIKit/UIViewController.h"
#include "Platform/UIKit/UIWindow.h"
#include "Platform/WebKit/WKNavigationDelegate.h"
#include "VeltraMobileClient/VeltraMobileClient/Shell/Application/VKAApplication.h"
#include "VeltraMobileClient/VeltraMobileClient/Shell/Application/VKAApplicationDelegate.h"
#include "VeltraMobileClient/VeltraMobileClient/Shell/Configuration/VKAConfiguration.h"
#include "VeltraMobileClient/VeltraMobileClient/Shell/Configuration/VKAConfigurationManager.h"
#include "VeltraMobileClient/VeltraMobileClient/Shell/TouchIndicator/FingerTipWindow.h"
#include "VeltraMobileSDK/Sources/Authentication/VKTAuthenticationSession.h"
#include "VeltraMobileSDK/Sources/Core/ApplicationPlugin.h"
#include "VeltraMobileSDK/Sources/Core/VKTLog.h"
#include "VeltraMobileSDK/Sources/Core/VKTVeltra.h"
#include "VeltraMobileSDK/Sources/WebView/VKTWebView.h"

namespace {

constexpr const char* logTag = "Startup";
// The function calls itself at once, so the evaluation yields a string in either case: the first
// h1's text, or an empty string on a page without one.
constexpr const char* headingScript =
    "(function () { var h = document.querySelector('h1'); return h ? h.textContent : ''; })()";

// Only the side effects of the initialiser matter, the flag itself is not read. It runs before
// main, so both names are known by the time an application is made from them.
[[maybe_unused]] const bool registered = [] {
    UIApplicationDelegateClasses::shared().registerClass<ProgramStartup>(ProgramStartup::className);
    // The factory runs when the application object is made, not at registration. The data clearer
    // is set first, so that it is already in place if the constructor of VKAApplication erases
    // data.
    UIApplicationClasses::shared().registerClass(ProgramStartup::applicationClassName, [] {
        // The SDK's plug-in erases the signed-in session with the rest of the SDK's data, which
        // the application may do as it is made.
        VeltraMobileSDK::ApplicationPlugin::setAuthenticationDataClearer(
            [] { VKTAuthenticationSession::defaultSession()->clear(true); });
        return std::make_shared<VKAApplication>(ProcessInfo::arguments());
    });
    return true;
}();

// A new SDK configuration: the SDK's defaults with what the client's configuration sets.
VKTAuthenticationConfigurationPtr authenticationConfiguration(const VKAConfiguration& client) {
    // Begins with the defaults and overwrites just the values that are present: a client
    // configuration with a scope but no token endpoint changes the scope and leaves the default
    // token endpoint.
    auto configuration = VKTAuthenticationConfiguration::make();
    const auto& authentication = client.authentication();
    if (!authentication)
        return configuration;
    const auto& oauth2 = authentication->oauth2;
    if (oauth2.authorizationEndpoint)
        configuration->setAuthorizationEndpointURL(*oauth2.authorizationEndpoint);
    if (oauth2.clientId)
        configuration->setClientID(*oauth2.clientId);
    if (oauth2.clientSecret)
        configuration->setClientSecret(*oauth2.clientSecret);
    if (oauth2.redirectUri)
        configuration->setRedirectEndpointURL(*oauth2.redirectUri);
    if (oauth2.scope)
        configuration->setScope(*oauth2.scope);
    if (oauth2.tokenEndpoint)
        configuration->setTokenEndpointURL(*oauth2.tokenEndpoint);
    if (oauth2.tokenRevocationEndpoint)
        configuration->setTokenRevocationEndpointURL(oauth2.tokenRevocationEndpoint);
    if (oauth2.userInfoEndpoint)
        configuration->setUserInfoEndpointURL(oauth2.userInfoEndpoint);
    return configuration;
}

// A configuration without an authentication section counts as not anonymous, which leads to the
// normal sign-in with the SDK's default settings.
bool signsInAnonymously(const VKAConfiguration& configuration) {
    return configuration.authentication() && configuration.authentication()->anonymousAccess;
}

// An unattended OAuth sign-in: "<user>:<password>" in $VELTRA_SIGN_IN fills the login form in a
// browser without a window instead of the person's browser.
void useScriptedBrowserWhenAsked() {
    const char* credentials = std::getenv("VELTRA_SIGN_IN");
    if (!credentials)
        return;
    const std::string text = credentials;
    // The first colon divides the two, so a password may contain colons but a user name may not:
    // "ann:pa:ss" gives the user "ann" and the password "pa:ss".
    const auto colon = text.find(':');
    if (colon == std::string::npos) {
        VKTLogError(logTag, "VELTRA_SIGN_IN is not \"<user>:<password>\": ignored.");
        return;
    }
    // The browser is set on the class, not on one session, so this has to happen before the
    // sign-in that opens it.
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
        // The callback is taken out of the member before it runs, so it runs at most once: later
        // navigations in the same web view are logged but do not report a load again.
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
    // A failure is logged and leaves the callback in place, so a later navigation that does finish
    // still reports the load. A null error is logged as "unknown error".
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
    // Reached only by a value outside the enumerators; the switch has no default, which lets a
    // compiler warn when a new state is not handled.
    return "unknown";
}

std::string_view ProgramStartup::describe(RootState state) {
    return state == RootState::app ? "app" : "initial";
}

ProgramStartup::ProgramStartup() {
    VKTLogInfo(logTag, [] {
        std::string text = "Launch arguments:";
        for (const auto& argument : ProcessInfo::arguments())
            text += " " + argument;
        return text;
    });
}

ProgramStartup::~ProgramStartup() = default;

UIApplicationDelegateMethods ProgramStartup::implementedMethods() const {
    return {UIApplicationDelegateMethod::didFinishLaunching,
            UIApplicationDelegateMethod::willTerminate};
}

bool ProgramStartup::applicationDidFinishLaunching(UIApplication& application,
                                                   const LaunchOptions&) {
    const auto bundle = Bundle::main();
    configuration_ = bundle ? VKAApplicationDelegate::loadConfiguration(*bundle) : nullptr;
    // Without a configuration the launch ends here with no window and no sign-in. Past this point
    // configuration_ is set, which signIn() relies on when it dereferences it.
    if (!configuration_)
        return true;
    VKAConfigurationManager::defaultManager()->setConfiguration(configuration_);

    window_ = FingerTipWindow::make(VKAApplicationDelegate::currentWindowBounds(application));
    rootViewController_ = UIViewController::make();
    window_->setRootViewController(rootViewController_);
    window_->makeKeyAndVisible();
    // The initial states are written out here because the setters log changes only, and no change
    // leads to the starting values.
    VKTLogInfo(logTag, "Window shown; root state initial, login state initial.");
    // Nothing signs in before every plug-in has erased its data.
    auto* client = dynamic_cast<VKAApplication*>(&application);
    if (!client) {
        signIn();
        return true;
    }
    const std::weak_ptr<ProgramStartup> weak =
        std::static_pointer_cast<ProgramStartup>(shared_from_this());
    // signIn() looks first for a session that is already authenticated. Run before the reset had
    // finished, it could take up the very session that is about to be erased.
    client->whenDataResetFinished([weak] {
        if (auto self = weak.lock())
            self->signIn();
    });
    return true;
}

void ProgramStartup::applicationWillTerminate(UIApplication&) {
    VKTLogInfo(logTag, "Application will terminate.");
}

void ProgramStartup::signIn() {
    const auto& session = VKTAuthenticationSession::defaultSession();
    // A session that is still authenticated goes from initial straight to complete, without a
    // configuration being set on it or a browser being opened.
    if (session->authenticationStatus() == VKTAuthenticationStatus::authenticated) {
        VKTLogInfo(logTag, "Signed in from the keychain.");
        setLoginState(LoginState::complete);
        showApplication();
        return;
    }
    session->setConfiguration(authenticationConfiguration(*configuration_));
    const bool anonymous = signsInAnonymously(*configuration_);
    // An anonymous sign-in does not read the environment variable at all.
    if (!anonymous)
        useScriptedBrowserWhenAsked();
    setLoginState(LoginState::waitingForAuthentication);
    const auto mode = anonymous ? VKTAuthenticationSession::Mode::anonymous()
                                : VKTAuthenticationSession::Mode::normal();
    // This handler holds the start-up strongly, unlike the weak callbacks elsewhere, so the object
    // stays alive until the session lets go of the handler.
    auto self = std::static_pointer_cast<ProgramStartup>(shared_from_this());
    session->authenticate(mode, [self](Result<VKTAuthenticationClaimsPtr> result) {
        if (!result) {
            VKTLogError(logTag, [&] {
                return "Sign-in failed: " + result.error()->localizedDescription();
            });
            // Back to the starting state; nothing here tries again, and the window stays without a
            // web view.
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
    // The reference is weak because the start-up owns the delegate and the delegate owns this
    // callback: a strong one would close a cycle and neither would be freed.
    navigationLog_ = std::make_shared<PortalNavigationLog>([weak] {
        if (auto self = weak.lock())
            self->portalDidLoad();
    });
    // Set before the load, so that the first page's finish is not missed. The member keeps the
    // delegate alive whatever hold the web view takes on it.
    webView_->setNavigationDelegate(navigationLog_);
    const auto url = VKTVeltra::shared()->webURL();
    // With no address the empty web view stays in the window and the root state remains app; no
    // page finishes, so portalDidLoad() does not run.
    if (!url) {
        VKTLogError(logTag, "Cannot load portal: the configuration has no application URL.");
        return;
    }
    webView_->load(URLRequest(*url));
}

void ProgramStartup::portalDidLoad() {
    // The capture waits inside the callback until the heading has been read. A failed script or a
    // result that is not a string just leaves the heading empty, and the capture is still made.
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

namespace {

// Moves a state machine on, logging the step ("Login state initial -> complete").
template <class State>
void moveTo(const char* machine, State& current, State next) {
    if (next == current)
        return;
    // The message reads `current` by reference, so it has to be built before the assignment below;
    // afterwards both names would be the same.
    VKTLogInfo(logTag, [&] {
        return std::string(machine) + " state " + std::string(ProgramStartup::describe(current)) +
               " -> " + std::string(ProgramStartup::describe(next));
    });
    current = next;
}

}  // namespace

// A sign-in that asks the session logs two steps, initial -> waitingForAuthentication and
// waitingForAuthentication -> complete; setting the state it already has logs nothing.
void ProgramStartup::setLoginState(LoginState state) {
    moveTo("Login", loginState_, state);
}

void ProgramStartup::setRootState(RootState state) {
    moveTo("Root", rootState_, state);
}
