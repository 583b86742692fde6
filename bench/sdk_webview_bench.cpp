// Page loading through the SDK's URL-scheme proxy, measured in the same run on a loopback server:
// a page with 50 scripts loaded by an SDK web view, every request served natively (proxy, HTTP
// handler, HTTP session, scheme task), beside the same page loaded by a plain web view whose
// Chromium fetches it from the server itself. The two take turns; prints the native load's median
// as a ratio of the browser's own, with its goal and the load average.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <string>

#include "TestSupport/TemporaryHome.h"
#include "VeltraMobileSDK/Sources/Core/VKTVeltra.h"
#include "VeltraMobileSDK/Sources/WebView/VKTWebView.h"
#include "bench/Listing.h"
#include "bench/SideBySide.h"
#include "bench/TimeReporter.h"
#include "bench/WebViewBenchSupport.h"

namespace {

constexpr int resourceCount = 50;

// The page and its scripts, never cached, so that every load fetches all of them.
void addPageRoutes(httplib::Server& server) {
    server.Get("/KXAuth/bench/page.html", [](const httplib::Request&, httplib::Response& response) {
        std::string page = "<!doctype html><html><head><title>Bench</title>";
        for (int i = 0; i < resourceCount; ++i)
            page += "<script src=\"r" + std::to_string(i) + ".js\"></script>";
        page += "</head><body><p>bench</p></body></html>";
        response.set_header("Cache-Control", "no-store");
        response.set_content(page, "text/html");
    });
    server.Get(R"(/KXAuth/bench/r(\d+)\.js)",
               [](const httplib::Request& request, httplib::Response& response) {
                   response.set_header("Cache-Control", "no-store");
                   response.set_content("window.loaded = (window.loaded || 0) + 1; // " +
                                            request.matches[1].str() + std::string(2048, ' '),
                                        "application/javascript");
               });
}

// Loads the page (a new URL each time, so nothing is reused) and runs the main queue until the
// load ended; false when it failed or took more than a minute.
bool loadPage(BenchPage& page, const std::string& baseURL) {
    static int counter = 0;
    return page.load(baseURL + "/KXAuth/bench/page.html?load=" + std::to_string(++counter),
                     std::chrono::minutes(1));
}

struct Fixture {
    WebViewBenchServer server{addPageRoutes};
    BenchPage served{VKTWebView::make(CGRectZero, WKWebViewConfiguration::make(), {})};
    // No handler for http: Chromium loads by itself.
    BenchPage network{WKWebView::make(CGRectZero, WKWebViewConfiguration::make())};

    Fixture() {
        VKTVeltra::shared()->setServerURL(URL::make(server.baseURL()));
        // The first loads start the browser, its pages and the browser session.
        loadPage(served, server.baseURL());
        loadPage(network, server.plainBaseURL());
    }
};

Fixture* fixture = nullptr;

void BM_PageServedNatively(benchmark::State& state) {
    for (auto _ : state) {
        if (!loadPage(fixture->served, fixture->server.baseURL())) {
            state.SkipWithError("the page did not load");
            return;
        }
    }
}

void BM_PageFetchedByChromium(benchmark::State& state) {
    for (auto _ : state) {
        if (!loadPage(fixture->network, fixture->server.plainBaseURL())) {
            state.SkipWithError("the page did not load");
            return;
        }
    }
}

constexpr int repetitions = 9;

BENCHMARK(BM_PageServedNatively)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(0.5)
    ->Repetitions(repetitions);
BENCHMARK(BM_PageFetchedByChromium)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(0.5)
    ->Repetitions(repetitions);

}  // namespace

int main(int argc, char** argv) {
    if (listing::requested(argc, argv))
        return listing::list(argc, argv);
    TemporaryHome home;
    // Built on the main thread before the first request asks for it.
    (void)VKTVeltra::shared()->userAgent();
    Fixture made;
    fixture = &made;
    TimeReporter reporter;
    if (!sidebyside::runInterleaved(argc, argv, reporter))
        return 1;
    const double served = sidebyside::seconds(reporter, "BM_PageServedNatively");
    const double network = sidebyside::seconds(reporter, "BM_PageFetchedByChromium");
    if (served > 0 && network > 0) {
        std::printf(
            "\nPage with %d scripts: served natively %.1f ms, fetched by Chromium %.1f ms\n",
            resourceCount, served * 1000, network * 1000);
        sidebyside::printRatio("Page served natively against fetched by Chromium", served / network,
                               sidebyside::Goal::atMost(1.2));
    }
    fixture = nullptr;
    return 0;
}
