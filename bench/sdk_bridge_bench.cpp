// Bridge round trips, measured in the same run on one page: the page awaits a promise method of a
// page plug-in N times in a row (page -> message handler -> native resolve -> script evaluated in
// the page), beside N raw evaluations of a script by the native side (Runtime.evaluate and its
// answer). The page is served natively from memory through the SDK's scheme handler. Prints both
// rates and the ratio.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>

#include "Platform/Foundation/RunLoop.h"
#include "TestSupport/TemporaryHome.h"
#include "VeltraMobileSDK/Sources/Core/VKTVeltra.h"
#include "VeltraMobileSDK/Sources/WebView/VKTWebView.h"
#include "VeltraMobileSDK/Sources/WebView/VKTWebViewConfiguration.h"
#include "VeltraMobileSDK/Sources/WebView/VKTWebViewProxy.h"
#include "VeltraMobileSDK/Tests/WebView/FixturePlugin.h"
#include "VeltraMobileSDK/Tests/WebView/InMemoryPages.h"
#include "bench/Listing.h"
#include "bench/TimeReporter.h"
#include "bench/WebViewBenchSupport.h"

namespace {

constexpr int callsPerIteration = 100;
const std::string serverURL = "https://server.example";
const std::string pageURL = serverURL + "/app/index.html";

// Runs the main queue until `done` holds; false after a minute.
template <typename Predicate>
bool pumpUntil(Predicate done) {
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    while (!done()) {
        if (std::chrono::steady_clock::now() > giveUp)
            return false;
        RunLoop::main().runOnce(std::chrono::milliseconds(5));
    }
    return true;
}

struct Fixture {
    std::shared_ptr<InMemoryPages> handler =
        std::make_shared<InMemoryPages>(pageURL, "<html><body>bridge bench</body></html>");
    std::shared_ptr<LoadWaiter> waiter = std::make_shared<LoadWaiter>();
    std::shared_ptr<VKTWebView> webView;
    std::shared_ptr<FixturePlugin> plugin;
    bool loaded = false;

    Fixture() {
        VKTVeltra::shared()->setServerURL(URL::make(serverURL));
        VKTWebViewProxy::shared()->addResourceHandler(handler);
        webView = VKTWebView::make(CGRectZero, VKTWebViewConfiguration::make(),
                                   {VKTWebViewPluginClass::of<FixturePlugin>()});
        webView->setNavigationDelegate(waiter);
        plugin = webView->plugin<FixturePlugin>();
        webView->load(URLRequest(URL::make(pageURL)));
        loaded = pumpUntil([&] { return waiter->ended; }) && !waiter->failed;
    }
    ~Fixture() { VKTWebViewProxy::shared()->removeResourceHandler(handler); }
};

Fixture* fixture = nullptr;

// The page awaits each promise, checks the value it receives, and reports the count it saw
// through the plug-in's `note`.
void BM_PluginPromiseRoundTrips(benchmark::State& state) {
    const std::string script =
        "(async () => { const f = window.vkt.plugins.fixture; let ok = 0; "
        "for (let i = 0; i < " +
        std::to_string(callsPerIteration) +
        "; ++i) { const v = await f.echo(i, 'x'); if (v[0] === i) ++ok; } "
        "f.note(ok); })()";
    for (auto _ : state) {
        auto& plugin = *fixture->plugin;
        plugin.notes.clear();
        plugin.calls.clear();
        fixture->webView->evaluateJavaScript(script);
        if (!pumpUntil([&] { return !plugin.notes.empty(); })) {
            state.SkipWithError("the page did not finish its calls");
            return;
        }
        if (plugin.notes.front().intValue() != callsPerIteration) {
            state.SkipWithError("the page received wrong values");
            return;
        }
    }
    state.SetItemsProcessed(state.iterations() * callsPerIteration);
}

// The same number of sequential evaluations, each waiting for its result.
void BM_RuntimeEvaluateRoundTrips(benchmark::State& state) {
    for (auto _ : state) {
        for (int i = 0; i < callsPerIteration; ++i) {
            std::optional<Result<WKWebView::JavaScriptResult>> result;
            fixture->webView->evaluateJavaScript(
                "1 + " + std::to_string(i),
                [&](Result<WKWebView::JavaScriptResult> r) { result.emplace(std::move(r)); });
            if (!pumpUntil([&] { return result.has_value(); }) || !*result) {
                state.SkipWithError("an evaluation failed");
                return;
            }
        }
    }
    state.SetItemsProcessed(state.iterations() * callsPerIteration);
}

BENCHMARK(BM_PluginPromiseRoundTrips)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3);
BENCHMARK(BM_RuntimeEvaluateRoundTrips)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3);

}  // namespace

int main(int argc, char** argv) {
    if (listing::requested(argc, argv))
        return listing::list(argc, argv);
    TemporaryHome home;
    // Built on the main thread before the first request asks for it.
    (void)VKTVeltra::shared()->userAgent();
    benchmark::Initialize(&argc, argv);
    Fixture made;
    if (!made.loaded) {
        std::fprintf(stderr, "the page did not load\n");
        return 1;
    }
    fixture = &made;
    TimeReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const double bridge = reporter.seconds["BM_PluginPromiseRoundTrips"];
    const double evaluate = reporter.seconds["BM_RuntimeEvaluateRoundTrips"];
    if (bridge > 0 && evaluate > 0) {
        const double bridgeRate = callsPerIteration / bridge;
        const double evaluateRate = callsPerIteration / evaluate;
        std::printf(
            "\nRound trips per second: plug-in promise %.0f, Runtime.evaluate %.0f "
            "(ratio %.2f)\n",
            bridgeRate, evaluateRate, bridgeRate / evaluateRate);
    }
    fixture = nullptr;
    benchmark::Shutdown();
    return 0;
}
