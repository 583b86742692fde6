#pragma once
// The card-payment plug-in as the program composes it: the application plug-in made by the
// plug-in manager from a bundle that lists it and launched (which registers the page plug-in),
// a fresh simulated reader with the test and production gateways, a virtual clock and home, the
// log captured at level verbose, and pages in headless Chromium that call
// `window.vkt.plugins.Halden` served by a loopback server of the SDK's own origin.

#include <gtest/gtest.h>

#include <boost/json.hpp>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "HaldenCCProcessing/Sources/HaldenCCProcessingAppPlugin.h"
#include "HaldenCCProcessing/Sources/HaldenCCProcessingWebViewPlugin.h"
#include "HaldenCCProcessing/Sources/ReaderRetrySchedule.h"
#include "LoopbackServer/GatewayServerModule.h"
#include "Platform/OSLog/CapturingOSLogSink.h"
#include "Platform/PaymentDevice/PaymentDeviceSimulator.h"
#include "Platform/UIKit/UIApplication.h"
#include "Platform/URLLoading/URLResponse.h"
#include "Platform/URLLoading/URLSessionConfiguration.h"
#include "TestSupport/TestSupport.h"
#include "TestSupport/WebViewDriver.h"
#include "VeltraMobileSDK/Sources/Core/VKTApplicationPluginManager.h"
#include "VeltraMobileSDK/Sources/Core/VKTDiagnostics.h"
#include "VeltraMobileSDK/Sources/Core/VKTVeltra.h"
#include "VeltraMobileSDK/Sources/WebView/VKTWebResourceHandler.h"
#include "VeltraMobileSDK/Sources/WebView/VKTWebResourceTask.h"
#include "VeltraMobileSDK/Sources/WebView/VKTWebView.h"
#include "VeltraMobileSDK/Sources/WebView/VKTWebViewConfiguration.h"
#include "VeltraMobileSDK/Sources/WebView/VKTWebViewProxy.h"
#include "VeltraMobileSDK/Tests/Core/LaunchedPluginManager.h"

// The process's application plug-in, launched once (its launch registers the page plug-in).
inline std::shared_ptr<HaldenCCProcessingAppPlugin> launchedHaldenPlugin() {
    static const std::shared_ptr<HaldenCCProcessingAppPlugin> plugin =
        launchedPluginManager("HaldenTest", "HaldenCCProcessingAppPlugin")
            ->plugin<HaldenCCProcessingAppPlugin>();
    return plugin;
}

class HaldenTest : public VeltraTest {
  protected:
    HaldenTest() : sink(CapturingOSLogSink::install()) {
        VKTDiagnostics::shared()->setLevel(VKTDiagnosticLevel::verbose);
        PaymentDeviceSimulator::reset();
        ReaderRetrySchedule::shared()->resetForTesting();
        setenv(URLSessionConfiguration::processCertificateAuthoritiesVariable,
               gateway.certificateAuthoritiesPath().c_str(), 1);
        PaymentDeviceSimulator::setGatewayOrigins(URL::make(gateway.testOrigin()),
                                                  URL::make(gateway.productionOrigin()));
    }
    ~HaldenTest() override {
        PaymentDeviceSimulator::reset();
        ReaderRetrySchedule::shared()->resetForTesting();
        unsetenv(URLSessionConfiguration::processCertificateAuthoritiesVariable);
        VKTDiagnostics::shared()->setLevel(VKTDiagnosticLevel::info);
        sink->uninstall();
    }

    // The page's configuration: every required key, the gateway's reporting URL.
    std::string configurationJSON(boost::json::object extra = {}) const {
        boost::json::object object{{"acceptorId", "qx-acceptor"},
                                   {"accountId", "qx-account"},
                                   {"accountToken", accountToken},
                                   {"applicationId", "qx-app"},
                                   {"applicationName", "QX Payments"},
                                   {"applicationVersion", "1.0"},
                                   {"ProcessedTransactionURL", gateway.reportingURL()}};
        for (const auto& [key, value] : extra)
            object[key] = value;
        return boost::json::serialize(object);
    }

    // Whether a line holding `text` was logged with `tag`.
    bool logged(const std::string& tag, const std::string& text) {
        return sink->waitForEntry([&](const OSLogEntry& entry) {
            return entry.message.find("(" + tag + ")") != std::string::npos &&
                   entry.message.find(text) != std::string::npos;
        });
    }
    bool everLogged(const std::string& text) const { return timesLogged(text) > 0; }
    // Every line captured since the last clear, for a failure's message.
    std::string loggedLines() const {
        std::string lines;
        for (const auto& entry : sink->entries())
            lines += entry.message + "\n";
        return lines;
    }
    std::size_t timesLogged(const std::string& text) const {
        std::size_t times = 0;
        for (const auto& entry : sink->entries())
            times += entry.message.find(text) != std::string::npos;
        return times;
    }

    static constexpr const char* accountToken = "qx-account-token-8d1f";
    std::shared_ptr<CapturingOSLogSink> sink;
    GatewayServerModule gateway;
};

// The server's payment page, served to the web view through the SDK's proxy.
class HaldenPaymentPage : public VKTWebResourceHandler {
  public:
    static constexpr const char* server = "https://server.example";
    static std::string url() { return std::string(server) + "/pay.html"; }

    bool canLoad(const std::shared_ptr<VKTWebView>&,
                 const std::shared_ptr<VKTWebResourceTask>& task) override {
        return task->request().url() && task->request().url()->absoluteString() == url();
    }
    void start(const std::shared_ptr<VKTWebView>&,
               const std::shared_ptr<VKTWebResourceTask>& task) override {
        const std::string html = "<html><body><h1>Pay</h1></body></html>";
        task->didReceiveResponse(
            HTTPURLResponse::make(*task->request().url(), 200, "HTTP/1.1",
                                  HTTPHeaderFields{{"Content-Type", "text/html; charset=utf-8"}}));
        task->didReceiveData(Bytes(html.begin(), html.end()));
        task->didFinish();
        if (auto delegate = this->delegate())
            delegate->webResourceHandlerResourceTaskDidComplete(*this, task, nullptr);
    }
    void stop(const std::shared_ptr<VKTWebView>&,
              const std::shared_ptr<VKTWebResourceTask>&) override {}
};

// Pages that call the page plug-in.
class HaldenBrowserTest : public HaldenTest {
  protected:
    HaldenBrowserTest() {
        launchedHaldenPlugin();
        VKTVeltra::shared()->setServerURL(URL::make(HaldenPaymentPage::server));
        VKTWebViewProxy::shared()->addResourceHandler(paymentPage);
    }
    ~HaldenBrowserTest() override {
        VKTWebViewProxy::shared()->removeResourceHandler(paymentPage);
        VKTVeltra::shared()->setServerURL(std::nullopt);
    }

    VKTWebView& open() {
        auto& loaded = views.emplace_back();
        loaded.view = VKTWebView::make(CGRectZero, VKTWebViewConfiguration::make());
        loaded.view->setNavigationDelegate(loaded.log);
        EXPECT_TRUE(loadAndWait(*loaded.view, URLRequest(URL::make(HaldenPaymentPage::url())),
                                *loaded.log));
        return *loaded.view;
    }
    // The promise's outcome: "ok:<JSON of the value>", or "error:<message>".
    std::string call(VKTWebView& view, const std::string& expression) {
        runInPage(view, "window.outcome = undefined; window.vkt.plugins.Halden." + expression +
                            ".then(v => window.outcome = 'ok:' + JSON.stringify(v),"
                            " e => window.outcome = 'error:' + e.message)");
        if (!waitForScript(view, "window.outcome !== undefined"))
            return "<unsettled>";
        return evaluateText(view, "window.outcome").value_or("<error>");
    }
    // The text a call resolved with.
    std::string text(VKTWebView& view, const std::string& expression) {
        const auto outcome = call(view, expression);
        if (!outcome.starts_with("ok:\""))
            return outcome;
        return std::string(boost::json::parse(outcome.substr(3)).as_string());
    }
    // Starts a call and leaves it pending: its outcome lands in window.pending.
    void start(VKTWebView& view, const std::string& expression) {
        runInPage(view, "window.pending = undefined; window.vkt.plugins.Halden." + expression +
                            ".then(v => window.pending = 'ok:' + JSON.stringify(v))");
    }
    std::string pendingText(VKTWebView& view) {
        if (!waitForScript(view, "window.pending !== undefined"))
            return "<unsettled>";
        const auto outcome = evaluateText(view, "window.pending").value_or("<error>");
        if (!outcome.starts_with("ok:\""))
            return outcome;
        return std::string(boost::json::parse(outcome.substr(3)).as_string());
    }
    // CardAuthorize(reference) while the reader sees no card: the answer once its time-out
    // passed. The script presents no card afterwards.
    std::string authorizeWithoutCard(VKTWebView& view, const std::string& reference) {
        auto script = PaymentDeviceSimulator::script();
        script.cardPresentation = ReaderScript::Card::none;
        PaymentDeviceSimulator::setScript(script);
        start(view, "CardAuthorize('" + reference + "')");
        if (!pumpMainQueueUntil(
                [] { return PaymentDeviceSimulator::transactionsWaitingForCard() == 1; }))
            return "<not waiting for a card>";
        clock().advance(script.cardReadTimeout);
        return pendingText(view);
    }
    // Configured and connected through the page.
    void connectThroughPage(VKTWebView& view, boost::json::object extra = {}) {
        ASSERT_EQ(text(view, "setupConfigItems(" +
                                 boost::json::serialize(
                                     boost::json::value(configurationJSON(std::move(extra)))) +
                                 ")"),
                  "Successfully setup the configItems");
        ASSERT_EQ(call(view, "initializeSDK()"), "ok:true");
        ASSERT_TRUE(logged("SDK-OBJ-C", "SDK initialization in progress!"));
        clock().advance(PaymentDeviceSimulator::script().connectionDelay);
        ASSERT_TRUE(
            pumpMainQueueUntil([] { return PaymentDeviceSDK::shared().isReaderConnected(); }));
        ASSERT_TRUE(logged("SDK-OBJ-C", "Device connected"));
        // The setup's own second try, 5 s after it, finds the reader connected and leaves it.
        const auto initialized = PaymentDeviceSimulator::initializedConfigurations().size();
        clock().advance(std::chrono::seconds(5));
        ASSERT_TRUE(drainMainQueue());
        ASSERT_EQ(PaymentDeviceSimulator::initializedConfigurations().size(), initialized);
        ASSERT_FALSE(everLogged("initializing the connection again"));
        ASSERT_EQ(call(view, "IsDevConnected()"), "ok:true");
    }

    struct LoadedView {
        std::shared_ptr<VKTWebView> view;
        std::shared_ptr<NavigationLog> log = std::make_shared<NavigationLog>();
    };
    std::shared_ptr<HaldenPaymentPage> paymentPage = std::make_shared<HaldenPaymentPage>();
    LocalServer page;  // a plain-http origin the plug-in must never post to
    std::vector<LoadedView> views;
};
