// A web page's heavy traffic through the SDK's web view, beside plain Chromium in the same run:
// - a script's upload of 1, 10 and 100 MB by fetch(), served natively (paused request, relay,
//   HTTP session) against the same upload by a plain web view whose Chromium sends it itself,
//   and by a plain web view whose requests the browser pauses and this program continues
//   unchanged (what pausing a request with a body costs, whoever serves it); with the growth of
//   this program's peak memory during the largest native one;
// - a small fetch while another request's 200 MB answer sits unread in the same page, against
//   the same fetch on an idle web view.
// The sides take turns (that answer sits unread from the start, for all of them alike); prints
// each ratio of medians with its goal and the load average.

#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <functional>
#include <string>

#include <fmt/format.h>

#include "Platform/Foundation/RunLoop.h"
#include "Platform/WebKit/WKWebView.h"
#include "TestSupport/PeakMemory.h"
#include "TestSupport/TemporaryHome.h"
#include "VeltraMobileSDK/Sources/Core/VKTVeltra.h"
#include "VeltraMobileSDK/Sources/WebView/VKTWebView.h"
#include "bench/SideBySide.h"
#include "bench/TimeReporter.h"
#include "bench/WebViewBenchSupport.h"

namespace {

constexpr std::size_t megabyte = 1000 * 1000;
constexpr std::size_t unreadSize = 200 * megabyte;

// An upload sink that counts without keeping, a small answer and an answer of 200 MB.
void addTrafficRoutes(httplib::Server& server) {
    server.Get("/KXAuth/bench/page.html", [](const httplib::Request&, httplib::Response& r) {
        r.set_content("<!doctype html><title>traffic</title><p>traffic</p>", "text/html");
    });
    server.Post("/KXAuth/bench/upload", [](const httplib::Request&, httplib::Response& response,
                                           const httplib::ContentReader& reader) {
        std::size_t received = 0;
        reader([&](const char*, std::size_t length) {
            received += length;
            return true;
        });
        response.set_content(std::to_string(received), "text/plain");
    });
    server.Get("/KXAuth/bench/small", [](const httplib::Request&, httplib::Response& r) {
        r.set_content(R"({"answer":42})", "application/json");
    });
    server.Get("/KXAuth/bench/large", [](const httplib::Request&, httplib::Response& r) {
        r.set_content_provider(unreadSize, "application/octet-stream",
                               [](std::size_t, std::size_t length, httplib::DataSink& sink) {
                                   static const std::string block(64 * 1024, 'q');
                                   return sink.write(block.data(), std::min(length, block.size()));
                               });
    });
}

// Runs the main queue until `done` or a few minutes passed; false then.
bool runUntil(const std::function<bool()>& done) {
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::minutes(3);
    while (!done() && std::chrono::steady_clock::now() < giveUp)
        RunLoop::main().runOnce(std::chrono::milliseconds(1));
    return done();
}

struct Page {
    std::shared_ptr<WKWebView> view;
    std::shared_ptr<LoadWaiter> waiter = std::make_shared<LoadWaiter>();

    bool load(const std::string& url) {
        view->setNavigationDelegate(waiter);
        waiter->ended = false;
        view->load(URLRequest(URL::make(url)));
        return runUntil([&] { return waiter->ended; });
    }
    // Evaluates `expression`, a promise of a text, and waits for its text.
    std::string await(const std::string& expression) {
        static int next = 0;
        const std::string key = fmt::format("awaited{}", ++next);
        view->evaluateJavaScript(
            fmt::format("Promise.resolve().then(() => {}).then(v => "
                        "window['{}'] = String(v), e => window['{}'] = "
                        "'error: ' + e.message); 0",
                        expression, key, key));
        std::optional<std::string> result;
        bool asked = false;
        runUntil([&] {
            if (result)
                return true;
            if (!asked) {
                asked = true;
                view->evaluateJavaScript(fmt::format("window['{}']", key),
                                         [&](Result<WKWebView::JavaScriptResult> r) {
                                             asked = false;
                                             if (r && r.value() && r.value()->stringValue())
                                                 result = *r.value()->stringValue();
                                         });
            }
            return false;
        });
        return result.value_or("<none>");
    }
};

struct Fixture {
    WebViewBenchServer server{addTrafficRoutes};
    Page served{VKTWebView::make(CGRectZero, WKWebViewConfiguration::make(), {})};
    Page unread{VKTWebView::make(CGRectZero, WKWebViewConfiguration::make(), {})};
    Page plain{WKWebView::make(CGRectZero, WKWebViewConfiguration::make())};
    // On the host the SDK serves, a plain web view's requests are paused to keep the SDK's
    // marker off them, and continued as they came.
    Page paused{WKWebView::make(CGRectZero, WKWebViewConfiguration::make())};

    Fixture() {
        VKTVeltra::shared()->setServerURL(URL::make(server.baseURL()));
        served.load(server.baseURL() + "/KXAuth/bench/page.html");
        unread.load(server.baseURL() + "/KXAuth/bench/page.html");
        plain.load(server.plainBaseURL() + "/KXAuth/bench/page.html");
        paused.load(server.baseURL() + "/KXAuth/bench/page.html");
        unreadStarted = unread.await(
                            "fetch('/KXAuth/bench/large').then(r => "
                            "(window.held = r).status)") == "200";
    }
    bool unreadStarted = false;
};

Fixture* fixture = nullptr;
long uploadPeakGrowth = -1;

std::string uploadScript(std::size_t bytes) {
    return fmt::format(
        "fetch('/KXAuth/bench/upload', {{method: 'POST', body: new Blob([new "
        "Uint8Array({}).fill(113)])}}).then(r => r.text())",
        bytes);
}

void upload(benchmark::State& state, Page& page, std::size_t bytes, bool measureMemory) {
    for (auto _ : state) {
        const long before = peakResidentKilobytes();
        const std::string received = page.await(uploadScript(bytes));
        if (received != std::to_string(bytes)) {
            state.SkipWithError(("the upload did not arrive whole: " + received).c_str());
            return;
        }
        if (measureMemory)
            uploadPeakGrowth = std::max(uploadPeakGrowth, peakResidentKilobytes() - before);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
}

void smallFetch(benchmark::State& state, Page& page) {
    for (auto _ : state) {
        if (page.await("fetch('/KXAuth/bench/small').then(r => r.text())") != R"({"answer":42})") {
            state.SkipWithError("the small fetch failed");
            return;
        }
    }
}

constexpr int repetitions = 5;

void registerAll() {
    struct Uploader {
        const char* name;
        Page Fixture::*page;
    };
    static constexpr Uploader uploaders[] = {{"BM_UploadServedNatively", &Fixture::served},
                                             {"BM_UploadByChromium", &Fixture::plain},
                                             {"BM_UploadByChromiumPaused", &Fixture::paused}};
    for (const std::size_t size : {1, 10, 100}) {
        for (const Uploader& uploader : uploaders) {
            const bool measureMemory = size == 100 && uploader.page == &Fixture::served;
            benchmark::RegisterBenchmark(
                fmt::format("{}_{}MB", uploader.name, size).c_str(),
                [size, page = uploader.page, measureMemory](benchmark::State& state) {
                    upload(state, fixture->*page, size * megabyte, measureMemory);
                })
                ->Unit(benchmark::kMillisecond)
                ->UseRealTime()
                ->MinTime(size == 100 ? 0.1 : 0.5)
                ->Repetitions(repetitions);
        }
    }
    benchmark::RegisterBenchmark(
        "BM_SmallFetchOnAnIdleWebView",
        [](benchmark::State& state) { smallFetch(state, fixture->served); })
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime()
        ->MinTime(0.5)
        ->Repetitions(repetitions);
    benchmark::RegisterBenchmark("BM_SmallFetchBesideAnUnreadAnswer",
                                 [](benchmark::State& state) {
                                     if (!fixture->unreadStarted) {
                                         state.SkipWithError("the large answer did not start");
                                         return;
                                     }
                                     smallFetch(state, fixture->unread);
                                 })
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime()
        ->MinTime(0.5)
        ->Repetitions(repetitions);
}

}  // namespace

int main(int argc, char** argv) {
    TemporaryHome home;
    // Built on the main thread before the first request asks for it.
    (void)VKTVeltra::shared()->userAgent();
    Fixture made;
    fixture = &made;
    registerAll();
    TimeReporter reporter;
    if (!sidebyside::runInterleaved(argc, argv, reporter))
        return 1;
    auto time = [&](const std::string& name) { return sidebyside::seconds(reporter, name); };
    auto ratio = [&](double a, double b) { return a > 0 && b > 0 ? a / b : 0.0; };
    for (const int size : {1, 10, 100}) {
        const double native = time(fmt::format("BM_UploadServedNatively_{}MB", size));
        const double plain = time(fmt::format("BM_UploadByChromium_{}MB", size));
        const double paused = time(fmt::format("BM_UploadByChromiumPaused_{}MB", size));
        std::printf(
            "\nUpload of %d MB: served natively %.1f ms, by Chromium %.1f ms (ratio %.2f), "
            "by Chromium with its request paused %.1f ms\n",
            size, native * 1000, plain * 1000, ratio(native, plain), paused * 1000);
        sidebyside::printRatio(fmt::format("Upload of {} MB served natively against Chromium with "
                                           "its request paused",
                                           size),
                               ratio(native, paused), sidebyside::Goal::atMost(1.15));
    }
    sidebyside::printRatio("Upload served natively, time a MB for 100 MB against 10 MB",
                           ratio(time("BM_UploadServedNatively_100MB") / 100,
                                 time("BM_UploadServedNatively_10MB") / 10),
                           sidebyside::Goal::atMost(1.2));
    if (uploadPeakGrowth >= 0) {
        std::printf(
            "Peak memory growth of this program during a 100 MB upload: %.1f MB (goal: at "
            "most 64 MB, %s)\n",
            uploadPeakGrowth / 1024.0, uploadPeakGrowth <= 64 * 1024 ? "met" : "NOT met");
    }
    const double beside = time("BM_SmallFetchBesideAnUnreadAnswer");
    const double idle = time("BM_SmallFetchOnAnIdleWebView");
    std::printf(
        "\nSmall fetch beside an unread 200 MB answer: %.2f ms, on an idle web view %.2f ms\n",
        beside * 1000, idle * 1000);
    sidebyside::printRatio("Small fetch beside an unread answer against an idle web view",
                           ratio(beside, idle), sidebyside::Goal::atMost(2));
    fixture = nullptr;
    return 0;
}
