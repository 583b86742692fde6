#include "FENROCCaptureAppModule/Program/ProgramApplicationDelegate.h"

#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <utility>
#include <variant>

#include "FENROCCaptureAppModule/Program/ProgramCapture.h"
#include "Platform/AuthenticationServices/ChromiumWebBrowser.h"
#include "Platform/AuthenticationServices/ScriptedWebBrowser.h"
#include "Platform/Foundation/Bundle.h"
#include "Platform/Foundation/Dispatch.h"
#include "Platform/Foundation/ProcessInfo.h"
#include "Platform/UIKit/DeviceScenario.h"
#include "Platform/UIKit/UIApplicationMain.h"
#include "VeltraMobileClient/VeltraMobileClient/Login/LoginViewController.h"
#include "VeltraMobileClient/VeltraMobileClient/Navigation/PortalLayout.h"
#include "VeltraMobileClient/VeltraMobileClient/Shell/Application/VKAApplication.h"
#include "VeltraMobileClient/VeltraMobileClient/Shell/Root/VKAClientRootServices.h"
#include "VeltraMobileSDK/Sources/Authentication/VKTAuthenticationSession.h"
#include "VeltraMobileSDK/Sources/Core/ApplicationPlugin.h"
#include "VeltraMobileSDK/Sources/Core/VKTLog.h"
#include "VeltraMobileSDK/Sources/WebView/VKTWebView.h"

namespace {

constexpr const char* logTag = "Startup";
constexpr const char* headingScript =
    "(function () { var h = document.querySelector('h1'); return h ? h.textContent : ''; })()";
// The page's status line, once the page says it is ready (its own calls answered); else empty.
constexpr const char* statusScript =
    "(function () { var s = document.getElementById('qx-status');"
    " return window.qxPortalReady === true && s ? s.textContent : ''; })()";
// The page's payment line once its payment ended; "-" for a page that takes none.
constexpr const char* paymentScript =
    "(function () { var p = document.getElementById('qx-payment');"
    " if (!p) return '-'; return window.qxPaymentDone === true ? p.textContent : ''; })()";
// How often and how long the program asks, on the one clock.
constexpr auto statusPollInterval = std::chrono::milliseconds(100);
constexpr int statusPollLimit = 100;

std::string textOf(const Result<WKWebView::JavaScriptResult>& result) {
    if (result && result.value()) {
        if (const auto* text = result.value()->stringValue())
            return *text;
    }
    return {};
}

// Logs the page's payment line once its payment ended, then captures what is on screen.
void logPayment(std::weak_ptr<WKWebView> weakView, int attempt) {
    auto webView = weakView.lock();
    if (!webView)
        return ProgramCapture::capture();
    webView->evaluateJavaScript(paymentScript, [weakView, attempt](auto result) {
        const auto payment = textOf(result);
        if (payment.empty() && attempt < statusPollLimit) {
            DispatchQueue::main()->asyncAfter(
                statusPollInterval, [weakView, attempt] { logPayment(weakView, attempt + 1); });
            return;
        }
        if (!payment.empty() && payment != "-")
            VKTLogInfo(logTag, [&] { return "Portal payment: " + payment; });
        ProgramCapture::capture();
    });
}

// Logs the page's status line when it is ready (a page without one is ready at once), then its
// heading and its payment, then captures what is on screen.
void logPortal(std::weak_ptr<WKWebView> weakView, int attempt) {
    auto webView = weakView.lock();
    if (!webView)
        return ProgramCapture::capture();
    webView->evaluateJavaScript(statusScript, [weakView, attempt](auto result) {
        const auto status = textOf(result);
        if (status.empty() && attempt < statusPollLimit) {
            DispatchQueue::main()->asyncAfter(
                statusPollInterval, [weakView, attempt] { logPortal(weakView, attempt + 1); });
            return;
        }
        if (!status.empty())
            VKTLogInfo(logTag, [&] { return "Portal status: " + status; });
        auto view = weakView.lock();
        if (!view)
            return ProgramCapture::capture();
        view->evaluateJavaScript(headingScript, [weakView](auto heading) {
            VKTLogInfo(logTag, [&] { return "Portal heading: " + textOf(heading); });
            logPayment(weakView, 0);
        });
    });
}

[[maybe_unused]] const bool registered = [] {
    UIApplicationDelegateClasses::shared().registerClass<ProgramApplicationDelegate>(
        ProgramApplicationDelegate::className);
    UIApplicationClasses::shared().registerClass(
        ProgramApplicationDelegate::applicationClassName, [] {
            // The SDK's plug-in erases the signed-in session with the rest of the SDK's data,
            // which the application may do as it is made.
            VeltraMobileSDK::ApplicationPlugin::setAuthenticationDataClearer(
                [] { VKTAuthenticationSession::defaultSession()->clear(true); });
            return std::make_shared<VKAApplication>(ProcessInfo::arguments());
        });
    return true;
}();

// The OAuth sign-in page shows as a sheet on the screen, where the person signs in. An unattended
// sign-in instead: "<user>:<password>" in $VELTRA_SIGN_IN fills the login form in a browser
// without a window. Whether that applies.
bool useScriptedBrowserWhenAsked() {
    ASWebAuthenticationSession::setBrowser(ChromiumWebBrowser::inSheets());
    const char* credentials = std::getenv("VELTRA_SIGN_IN");
    if (!credentials)
        return false;
    const std::string text = credentials;
    const auto colon = text.find(':');
    if (colon == std::string::npos) {
        VKTLogError(logTag, "VELTRA_SIGN_IN is not \"<user>:<password>\": ignored.");
        return false;
    }
    ASWebAuthenticationSession::setBrowser(std::make_shared<ScriptedWebBrowser>(
        ScriptedWebBrowser::signingIn(text.substr(0, colon), text.substr(colon + 1))));
    return true;
}

// The client's services, with every login screen they make logged and, for an unattended
// sign-in, the first one's button pressed.
class ProgramRootServices final : public VKAClientRootServices {
  public:
    explicit ProgramRootServices(bool unattended) : pressLoginButton_(unattended) {}

    std::shared_ptr<UIViewController> makeLoginScreen(
        const std::shared_ptr<VKAConfiguration>& configuration,
        const std::optional<VKARootLoginError>& error, std::function<void()> didFinish) override {
        auto screen =
            VKAClientRootServices::makeLoginScreen(configuration, error, std::move(didFinish));
        auto login = std::dynamic_pointer_cast<LoginViewController>(screen);
        if (!login)
            return screen;
        login->setStateObserver([](LoginViewController::State from, LoginViewController::State to) {
            VKTLogInfo(logTag, [&] {
                return "Login state " + std::string(describe(from)) + " -> " +
                       std::string(describe(to));
            });
        });
        // Once the screen has appeared and has not started a sign-in of its own: the person (or
        // VELTRA_SIGN_IN) is what it waits for.
        DispatchQueue::main()->async([weak = std::weak_ptr<LoginViewController>(login),
                                      press = std::exchange(pressLoginButton_, false)] {
            auto screen = weak.lock();
            if (!screen || screen->state() != LoginViewController::State::initial)
                return;
            if (press && !screen->error())
                return screen->login();
            VKTLogInfo(logTag,
                       "The login screen waits for a sign-in on the screen. To sign in "
                       "unattended, set VELTRA_SIGN_IN=<user>:<password> and start again.");
        });
        return screen;
    }

  private:
    bool pressLoginButton_;
};

}  // namespace

// Sits between the portal's web-view component and its layout: passes every load on to the
// layout and tells the program when the first page has loaded.
class PortalLoadWatch final : public PortalWebViewComponentDelegate {
  public:
    PortalLoadWatch(const std::shared_ptr<PortalWebViewComponent>& component,
                    UniqueFunction<void()> loaded)
        : layout_(component->portalDelegate()), loaded_(std::move(loaded)) {}

    void portalWebViewComponentDidUpdatePortalConfiguration(
        PortalWebViewComponent& component, const VKTJSValue::Dictionary& configuration) override {
        if (auto layout = layout_.lock())
            layout->portalWebViewComponentDidUpdatePortalConfiguration(component, configuration);
    }

    void portalWebViewComponentDidFinishLoading(PortalWebViewComponent& component,
                                                const ErrorPtr& error) override {
        if (error) {
            VKTLogError(logTag,
                        [&] { return "Cannot load the portal: " + error->localizedDescription(); });
        } else {
            VKTLogInfo(logTag, [&] {
                const auto& webView = component.webView();
                std::optional<URL> url;
                if (webView)
                    url = webView->url();
                return "Portal loaded: " + (url ? url->absoluteString() : std::string("nil"));
            });
        }
        // The layout first: the program then sees what it made of the load.
        if (auto layout = layout_.lock())
            layout->portalWebViewComponentDidFinishLoading(component, error);
        if (!error)
            didLoad();
    }

    // Once, on the first load that ends without an error.
    void didLoad() {
        if (loaded_)
            std::exchange(loaded_, nullptr)();
    }

  private:
    std::weak_ptr<PortalWebViewComponentDelegate> layout_;
    UniqueFunction<void()> loaded_;
};

namespace {

std::shared_ptr<PortalLayout> portalLayout(const VKARootViewController& root) {
    const auto layout = root.layout();
    return layout ? std::dynamic_pointer_cast<PortalLayout>(layout->viewController()) : nullptr;
}

// "initial", "initial (sessionExpired)", "appNeedsRestart (Session expired)".
std::string describeForLog(const VKARootViewController::State& state) {
    std::string text(caseName(state));
    if (const auto* initial = std::get_if<VKARootViewController::Initial>(&state);
        initial && initial->error)
        text += " (" + initial->error->name + ")";
    if (const auto* restart = std::get_if<VKARootViewController::AppNeedsRestart>(&state))
        text += " (" + restart->details.message + ")";
    return text;
}

}  // namespace

ProgramApplicationDelegate::ProgramApplicationDelegate()
    : VKAApplicationDelegate(std::make_shared<ProgramRootServices>(useScriptedBrowserWhenAsked())) {
    VKTLogInfo(logTag, [] {
        std::string text = "Launch arguments:";
        for (const auto& argument : ProcessInfo::arguments())
            text += " " + argument;
        return text;
    });
}

ProgramApplicationDelegate::~ProgramApplicationDelegate() = default;

UIApplicationDelegateMethods ProgramApplicationDelegate::implementedMethods() const {
    return VKAApplicationDelegate::implementedMethods() |
           UIApplicationDelegateMethods{UIApplicationDelegateMethod::willTerminate};
}

bool ProgramApplicationDelegate::applicationDidFinishLaunching(UIApplication& application,
                                                               const LaunchOptions& options) {
    simulateDevice();
    VKAApplicationDelegate::applicationDidFinishLaunching(application, options);
    if (!window()) {
        VKTLogError(logTag, "There is no usable configuration.json: the client ends.");
        UIApplicationExit(1);
    }
    return true;
}

void ProgramApplicationDelegate::simulateDevice() {
    const auto bundle = Bundle::main();
    const auto path = bundle ? bundle->pathForResource(DeviceScenario::fileName) : std::nullopt;
    if (!path) {
        if (DeviceScenario::applySystemPowerSupply())
            VKTLogInfo(logTag, "The device reports this machine's battery.");
        return;
    }
    std::ifstream in(*path);
    const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    for (const auto& problem : DeviceScenario::apply(text)) {
        VKTLogWarning(logTag, [&] {
            return std::string(DeviceScenario::fileName) + ": " + problem + " The default stays.";
        });
    }
}

void ProgramApplicationDelegate::applicationWillTerminate(UIApplication&) {
    VKTLogInfo(logTag, "Application will terminate.");
}

void ProgramApplicationDelegate::didShowRoot(const std::shared_ptr<VKARootViewController>& root) {
    if (VKTAuthenticationSession::defaultSession()->authenticationStatus() ==
        VKTAuthenticationStatus::authenticated)
        VKTLogInfo(logTag, "Signed in from the keychain.");
    const std::weak_ptr<ProgramApplicationDelegate> weakSelf =
        std::static_pointer_cast<ProgramApplicationDelegate>(shared_from_this());
    const std::weak_ptr<VKARootViewController> weakRoot = root;
    root->addStateObserver([weakSelf, weakRoot](const auto& from, const auto& to) {
        auto self = weakSelf.lock();
        auto root = weakRoot.lock();
        if (self && root)
            self->rootDidChange(*root, from, to);
    });
}

void ProgramApplicationDelegate::rootDidChange(const VKARootViewController& root,
                                               const VKARootViewController::State& from,
                                               const VKARootViewController::State& to) {
    VKTLogInfo(logTag,
               [&] { return "Root state " + describeForLog(from) + " -> " + describeForLog(to); });
    if (std::holds_alternative<VKARootViewController::Locked>(to))
        VKTLogInfo(logTag, "The application is locked: the PIN screen waits for the PIN.");
    if (!std::holds_alternative<VKARootViewController::App>(to))
        return;
    auto portal = portalLayout(root);
    if (!portal) {
        // A native layout draws no page to wait for.
        portalWatch_ = nullptr;
        DispatchQueue::main()->async([] { ProgramCapture::capture(); });
        return;
    }
    const auto& component = portal->portalComponent();
    const std::weak_ptr<ProgramApplicationDelegate> weakSelf =
        std::static_pointer_cast<ProgramApplicationDelegate>(shared_from_this());
    portalWatch_ = std::make_shared<PortalLoadWatch>(component, [weakSelf] {
        if (auto self = weakSelf.lock())
            self->portalDidLoad();
    });
    component->setPortalDelegate(portalWatch_);
    // Behind the PIN screen the portal may have loaded before the application showed.
    if (const auto& webView = component->webView();
        webView && !webView->isLoading() && webView->url())
        portalWatch_->didLoad();
}

void ProgramApplicationDelegate::portalDidLoad() {
    VKTLogInfo(logTag, [] {
        return "The portal is on screen. kill -USR1 " + std::to_string(::getpid()) +
               " writes a screenshot and the view tree; Ctrl-C ends the client.";
    });
    auto root = rootViewController();
    auto portal = root ? portalLayout(*root) : nullptr;
    const auto& webView = portal ? portal->portalComponent()->webView() : nullptr;
    if (!webView)
        return ProgramCapture::capture();
    logPortal(webView, 0);
}
