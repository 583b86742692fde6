// A web page's heavy traffic through the SDK's web view, beside plain Chromium in the same run:
// - a script's upload of 1, 10 and 100 MB of binary data (random bytes, zeros among them, as a
//   photo or a PDF is) by fetch(), served natively (page proxy, HTTP handler, HTTP session)
//   against the same upload by a plain web view whose Chromium sends it itself; with the growth
//   of this program's peak memory and of the browser's during the largest native one;
// - while a 100 MB upload of one web view is under way, another web view's page load and script
//   evaluations asked back to back throughout it, each against the same on the idle browser just
//   before each upload (a load after a pause as long as an upload takes to get under way) and in
//   a benchmark of their own (loads also back to back, a figure), each also beside the same
//   upload by the plain web view (what the browser's own work for an upload costs the other
//   view); a plain web view's evaluations, against the same before each upload, beside the plain
//   upload in its own browser (like with like for one browser's two pages) and beside the served
//   upload in the other browser (what a served upload costs beyond its browser, as figures); with
//   the browser's
//   growth during the plain upload too (the page's own body, which it holds either way), and,
//   both ways, the browser's growth while it sends a body the page made beforehand;
// - a small fetch while another request's 200 MB answer sits unread in another page, against the
//   same fetch on an idle web view;
// - an idle served web view's evaluations against an idle plain web view's, back to back and each
//   after a pause;
// - Blobs past the browser's memory for them, served and by Chromium itself: 10 new 200 MiB Blobs
//   uploaded in a row, and the same while the page holds 1.5 GiB of others alive, with how many
//   arrived and the browser's peak over its memory before the first upload.
// The sides take turns (that answer sits unread from the start, for all of them alike); prints
// each ratio of medians with its goal and the load average.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <regex>
#include <string>
#include <thread>
#include <tuple>
#include <utility>
#include <vector>

#include <fmt/format.h>
#include <unistd.h>

#include "Platform/WebKit/DevTools/DevToolsConnection.h"
#include "TestSupport/PeakMemory.h"
#include "TestSupport/TemporaryHome.h"
#include "VeltraMobileSDK/Sources/Core/VKTVeltra.h"
#include "VeltraMobileSDK/Sources/WebView/VKTWebView.h"
#include "bench/BrowserMemory.h"
#include "bench/Listing.h"
#include "bench/LoadStages.h"
#include "bench/SideBySide.h"
#include "bench/TimeReporter.h"
#include "bench/WebViewBenchSupport.h"

namespace {

constexpr std::size_t megabyte = 1000 * 1000;
constexpr std::size_t unreadSize = 200 * megabyte;
constexpr std::size_t besideSize = 100 * megabyte;

// The proportional set size of this process and every process it started (its browsers and
// theirs), in KiB: what the run costs the machine's memory, shared pages counted once.
long processTreeKilobytes() {
    std::map<pid_t, pid_t> parents;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator("/proc", error)) {
        const std::string name = entry.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos)
            continue;
        // "pid (command) state ppid ...": the command may hold spaces and parentheses.
        std::ifstream stat(entry.path() / "stat");
        const std::string line((std::istreambuf_iterator<char>(stat)), {});
        const auto close = line.rfind(')');
        if (close == std::string::npos)
            continue;
        char state = 0;
        pid_t parent = 0;
        if (std::sscanf(line.c_str() + close + 1, " %c %d", &state, &parent) == 2)
            parents[std::atoi(name.c_str())] = parent;
    }
    const pid_t self = ::getpid();
    long total = 0;
    for (const auto& [pid, parent] : parents) {
        pid_t ancestor = pid;
        while (ancestor > 1 && ancestor != self) {
            const auto found = parents.find(ancestor);
            ancestor = found == parents.end() ? 0 : found->second;
        }
        if (ancestor != self)
            continue;
        std::ifstream rollup(fmt::format("/proc/{}/smaps_rollup", pid));
        for (std::string field; std::getline(rollup, field);) {
            if (field.starts_with("Pss:"))
                total += std::atol(field.c_str() + 4);
        }
    }
    return total;
}

// The largest processTreeKilobytes() while it lives, sampled four times a second.
class ProcessTreeMemory {
  public:
    ProcessTreeMemory() {
        thread_ = std::thread([this] {
            while (!stop_) {
                peak_ = std::max(peak_.load(), processTreeKilobytes());
                std::unique_lock lock(mutex_);
                stopped_.wait_for(lock, std::chrono::milliseconds(250),
                                  [this] { return stop_.load(); });
            }
        });
    }
    ~ProcessTreeMemory() {
        {
            std::lock_guard lock(mutex_);
            stop_ = true;
        }
        stopped_.notify_all();
        thread_.join();
    }
    ProcessTreeMemory(const ProcessTreeMemory&) = delete;
    ProcessTreeMemory& operator=(const ProcessTreeMemory&) = delete;
    long peak() const { return std::max(peak_.load(), processTreeKilobytes()); }

  private:
    std::atomic<long> peak_{0};
    std::atomic<bool> stop_{false};
    std::mutex mutex_;
    std::condition_variable stopped_;
    std::thread thread_;
};

// The bytes the upload sink has received of the upload under way.
std::atomic<std::size_t> uploadReceived{0};

// An upload sink that counts without keeping, a small page and answer, and an answer of 200 MB.
void addTrafficRoutes(httplib::Server& server) {
    server.Get("/KXAuth/bench/page.html", [](const httplib::Request&, httplib::Response& r) {
        r.set_content("<!doctype html><title>traffic</title><p>traffic</p>", "text/html");
    });
    server.Get("/KXAuth/bench/other.html", [](const httplib::Request&, httplib::Response& r) {
        r.set_header("Cache-Control", "no-store");
        r.set_content("<!doctype html><title>other</title><p>another page</p>", "text/html");
    });
    server.Post("/KXAuth/bench/upload", [](const httplib::Request&, httplib::Response& response,
                                           const httplib::ContentReader& reader) {
        std::size_t received = 0;
        reader([&](const char*, std::size_t length) {
            received += length;
            uploadReceived += length;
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

// The servers the cases load from and upload to: one that sets TCP_NODELAY on its connections,
// and one that does not (as Python's http.server comes), whose answers' heads and bodies, written
// apart, meet Nagle's algorithm on its side.
enum class ServerKind { noDelay, nagling };

// What a web view is for: served ones upload (holding a megabyte of random bytes), load beside
// an upload or hold the unread answer; plain ones, whose Chromium sends their requests itself
// under the server's other name, upload or load beside one.
enum class Role { served, other, unread, plain, plainOther };

// Servers and web views, each made when a case first needs it, so that a filter's cases start
// no more pages, browsers and answers than they use.
class Fixture {
  public:
    WebViewBenchServer& server(ServerKind kind) {
        if (!noDelay_) {
            noDelay_ = std::make_unique<WebViewBenchServer>(addTrafficRoutes);
            VKTVeltra::shared()->setServerURL(URL::make(noDelay_->baseURL()));
        }
        if (kind == ServerKind::noDelay)
            return *noDelay_;
        if (!nagling_)
            nagling_ = std::make_unique<WebViewBenchServer>(addTrafficRoutes, false);
        return *nagling_;
    }
    // The base address `page` loads from.
    std::string baseOf(const BenchPage& page) {
        const auto& [role, kind] = made_.at(&page);
        return isPlain(role) ? server(kind).plainBaseURL() : server(kind).baseURL();
    }
    bool isPlain(const BenchPage& page) const { return isPlain(made_.at(&page).first); }

    BenchPage& page(Role role, ServerKind kind = ServerKind::noDelay) {
        auto& slot = pages_[{role, kind}];
        if (slot)
            return *slot;
        auto view = isPlain(role)
                        ? WKWebView::make(CGRectZero, WKWebViewConfiguration::make())
                        : VKTWebView::make(CGRectZero, WKWebViewConfiguration::make(), {});
        slot = std::make_unique<BenchPage>(BenchPage{std::move(view)});
        made_[slot.get()] = {role, kind};
        slot->load(baseOf(*slot) + "/KXAuth/bench/page.html");
        if (role == Role::served || role == Role::plain) {
            // One megabyte of random bytes, repeated: a body of binary data.
            slot->await(
                "(() => { const b = new Uint8Array(1000000); for (let i = 0; i < b.length; "
                "i += 65536) crypto.getRandomValues(b.subarray(i, i + 65536)); window.block = "
                "b; return 'ready'; })()");
            // The browser's memory with its first uploading page loaded, before any upload.
            long& start = role == Role::plain ? plainBrowserStart : servedBrowserStart;
            if (start == 0)
                start = browserResidentKilobytes(profileOf(*slot));
        }
        if (role == Role::unread) {
            unreadStarted = slot->await(
                                "fetch('/KXAuth/bench/large').then(r => "
                                "(window.held = r).status)") == "200";
        }
        return *slot;
    }

    // The profile of the browser `page` lives in: served pages have a browser of their own.
    std::string profileOf(const BenchPage& page) const {
        const auto browser =
            isPlain(page) ? DevToolsConnection::shared() : DevToolsConnection::served();
        return browser->profileFolder().string();
    }

    bool unreadStarted = false;
    long servedBrowserStart = 0;
    long plainBrowserStart = 0;

  private:
    static bool isPlain(Role role) { return role == Role::plain || role == Role::plainOther; }

    std::unique_ptr<WebViewBenchServer> noDelay_;
    std::unique_ptr<WebViewBenchServer> nagling_;
    std::map<std::pair<Role, ServerKind>, std::unique_ptr<BenchPage>> pages_;
    std::map<const BenchPage*, std::pair<Role, ServerKind>> made_;
};

Fixture* fixture = nullptr;

// Each upload's body is a new Blob that the page lets go, which the page's small heap gives its
// collector no reason to free: each browser held up to 2 GiB of them in memory, beyond what any
// case measures. So every page of both browsers collects its garbage after each 256 MB of
// uploads, outside the measured time.
std::size_t uploadedSinceCollection = 0;

void collectGarbageAfter(std::size_t uploaded) {
    uploadedSinceCollection += uploaded;
    if (uploadedSinceCollection < 256 * megabyte)
        return;
    uploadedSinceCollection = 0;
    for (const auto kind : {DevToolsConnection::Kind::served, DevToolsConnection::Kind::plain}) {
        const auto browser = DevToolsConnection::ifRunning(kind);
        if (!browser)
            continue;
        const auto targets = browser->sendAndWait("Target.getTargets");
        const auto* infos = targets.if_contains("targetInfos");
        if (!infos || !infos->is_array())
            continue;
        for (const auto& info : infos->as_array()) {
            const auto& target = info.as_object();
            if (target.at("type").as_string() != "page")
                continue;
            const auto attached = browser->sendAndWait(
                "Target.attachToTarget", {{"targetId", target.at("targetId")}, {"flatten", true}});
            const std::string session(attached.at("sessionId").as_string());
            browser->sendAndWait("HeapProfiler.collectGarbage", {}, session);
            browser->sendAndWait("Target.detachFromTarget", {{"sessionId", session}});
        }
    }
}

long uploadPeakGrowth = -1;
long browserPeakGrowth = -1;
// The browser's growth while it sends the same upload itself: what the page's own body costs it.
long plainBrowserPeakGrowth = -1;

std::string uploadScript(std::size_t bytes) {
    return fmt::format(
        "fetch('/KXAuth/bench/upload', {{method: 'POST', body: new Blob(Array({}).fill("
        "window.block))}}).then(r => r.text())",
        bytes / megabyte);
}

void upload(benchmark::State& state, BenchPage& page, std::size_t bytes, bool measureMemory,
            long& browserGrowth) {
    for (auto _ : state) {
        const long before = peakResidentKilobytes();
        std::optional<BrowserMemorySampler> browser;
        if (measureMemory)
            browser.emplace(fixture->profileOf(page));
        const std::string received = page.await(uploadScript(bytes));
        if (received != std::to_string(bytes)) {
            state.SkipWithError(("the upload did not arrive whole: " + received).c_str());
            return;
        }
        if (measureMemory) {
            if (!fixture->isPlain(page))
                uploadPeakGrowth = std::max(uploadPeakGrowth, peakResidentKilobytes() - before);
            browserGrowth = std::max(browserGrowth, browser->growth());
        }
        state.PauseTiming();
        collectGarbageAfter(bytes);
        state.ResumeTiming();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
}

// Waits until the browser's memory stays within 1 MB for a tenth of a second (at most 5 s).
void settle(const std::string& profile) {
    long settled = browserResidentKilobytes(profile);
    for (int round = 0; round < 50; ++round) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        const long now = browserResidentKilobytes(profile);
        if (std::abs(now - settled) < 1024 && round >= 5)
            break;
        settled = now;
    }
}

// The browser's peak growth while it sends a 100 MB body the page made beforehand, above its
// memory once it holds that body: what sending costs, without the page's own Blob.
long sendingGrowth(BenchPage& page) {
    const std::string profile = fixture->profileOf(page);
    if (page.await("(() => { window.body = new Blob(Array(100).fill(window.block)); "
                   "return 'made'; })()") != "made")
        return -1;
    // The Blob's bytes reach the browser's blob storage after the constructor returns.
    settle(profile);
    BrowserMemorySampler browser(profile);
    const std::string received = page.await(
        "fetch('/KXAuth/bench/upload', {method: 'POST', body: window.body}).then(r => r.text())");
    page.await("(() => { window.body = null; return 'let go'; })()");
    return received == std::to_string(100 * megabyte) ? browser.growth() : -1;
}

// How long each measurement beside an upload waited for that upload to get under way.
std::vector<double> underWayMilliseconds;

double medianOf(std::vector<double> values) {
    if (values.empty())
        return 0;
    std::nth_element(values.begin(), values.begin() + values.size() / 2, values.end());
    return values[values.size() / 2];
}

// An idle page load first waits as long as one beside an upload waited for its upload to get
// under way (the median so far), so that both find the browser's threads after the same pause:
// work asked after a pause finds them asleep. Evaluations, for which that costs two to three
// times their time, are timed back to back on both sides instead.
std::chrono::milliseconds idlePause() {
    const double median = medianOf(underWayMilliseconds);
    return std::chrono::milliseconds(median > 0 ? static_cast<long>(median) : 150);
}

// The first nine evaluations of each measurement, by benchmark: a figure beside the median of
// all (those nine see only the upload's first milliseconds).
std::map<std::string, std::vector<double>> firstNineEvaluations;
std::vector<double>* firstNine = nullptr;
// Whether the measurement under way is beside an upload.
bool besideUpload = false;
// The web view whose evaluations the measurement under way takes.
BenchPage* evaluated = nullptr;

// Each load of the other web view's stages and the main queue's waits during it, by benchmark
// and side ("beside" an upload under way, or "idle" just before it or in a benchmark of its own).
struct LoadSample {
    std::array<double, LoadStages::stageCount> marks;
    std::vector<double> waits;
};
std::map<std::string, std::vector<LoadSample>> loadSamples;
std::string measuring;        // the benchmark under way
bool uploadUnderWay = false;  // the work under way is beside an upload that got under way
auto loadStages = std::make_shared<LoadStages>();

// Each measurement beside an upload against the same work on the idle browser just before that
// upload started, by benchmark: the browser's own speed drifts by a fifth between minutes of one
// run (medians of idle repetitions 0.49-0.64 ms an evaluation), more than what an upload costs,
// and a ratio of medians taken minutes apart carries that drift. `idleWork` takes the idle side.
std::map<std::string, std::vector<double>> pairedRatios;
std::vector<double>* paired = nullptr;
std::optional<double> (*idleWork)() = nullptr;

std::optional<double> evaluateBackToBack();
std::optional<double> loadOther();

// A page load on the idle browser after the pause the idle benchmark takes.
std::optional<double> loadOnTheIdleBrowser() {
    runMainUntil([] { return false; }, idlePause());
    return loadOther();
}

// The median of evaluations back to back on an idle browser, as the idle benchmark takes them.
std::optional<double> evaluateOnTheIdleBrowser() {
    const bool wasBeside = std::exchange(besideUpload, false);
    std::vector<double>* const nine = std::exchange(firstNine, nullptr);
    const auto took = evaluateBackToBack();
    besideUpload = wasBeside;
    firstNine = nine;
    return took;
}

// What `work` measured in another web view (its seconds, nothing when it failed), beside a 100 MB
// upload of `uploader` under way, or on an idle browser without one, after a pause or not.
void besideAnUpload(benchmark::State& state, BenchPage* uploader, bool pause,
                    const std::function<std::optional<double>()>& work) {
    const bool uploading = uploader != nullptr;
    besideUpload = uploading;
    for (auto _ : state) {
        if (!uploading && pause)
            runMainUntil([] { return false; }, idlePause());
        std::optional<double> idleJustBefore;
        if (uploading && paired) {
            idleJustBefore = idleWork();
            if (!idleJustBefore) {
                state.SkipWithError("the other web view did not answer");
                return;
            }
        }
        const auto asked = std::chrono::steady_clock::now();
        if (uploading) {
            uploadReceived = 0;
            uploader->start("window.besideDone = false; " + uploadScript(besideSize) +
                            ".then(t => window.besideDone = t, e => window.besideDone = 'error')");
            // Under way: a tenth of it has reached the server.
            if (!runMainUntil([] { return uploadReceived >= besideSize / 10; })) {
                state.SkipWithError("the upload did not start");
                return;
            }
            underWayMilliseconds.push_back(
                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - asked)
                    .count());
        }
        uploadUnderWay = uploading;
        const auto took = work();
        uploadUnderWay = false;
        if (!took) {
            state.SkipWithError("the other web view did not answer");
            return;
        }
        state.SetIterationTime(*took);
        if (idleJustBefore)
            paired->push_back(*took / *idleJustBefore);
        if (uploading &&
            uploader->await("new Promise(r => { const t = () => "
                            "window.besideDone ? r(window.besideDone) : "
                            "setTimeout(t, 5); t(); })") != std::to_string(besideSize)) {
            state.SkipWithError("the upload did not arrive whole");
            return;
        }
        if (uploading)
            collectGarbageAfter(besideSize);
    }
}

// A page load of the web view the measurement under way takes: the served one's through its
// handler, a plain one's by Chromium itself.
std::optional<double> loadOther() {
    BenchPage& page = *evaluated;
    page.waiter = loadStages;
    loadStages->begin();
    MainQueueWaits waits;
    const std::string base = fixture->baseOf(page);
    const auto start = std::chrono::steady_clock::now();
    const bool loaded = page.load(base + "/KXAuth/bench/other.html", std::chrono::minutes(1));
    const double took =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    loadSamples[measuring + (uploadUnderWay ? " beside" : " idle")].push_back(
        {loadStages->marks, waits.stop()});
    return loaded ? std::optional(took) : std::nullopt;
}

// The median of evaluations asked back to back (a script's round trip to the page): beside an
// upload, from a tenth of it until it has arrived whole (at least nine); on an idle browser, as
// many as fit in an upload's time.
std::optional<double> evaluateBackToBack() {
    std::vector<double> seconds;
    for (std::size_t i = 0; i < 9 || (besideUpload ? uploadReceived < besideSize : i < 300); ++i) {
        const auto start = std::chrono::steady_clock::now();
        if (!evaluated->evaluateOnce())
            return std::nullopt;
        seconds.push_back(
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    if (firstNine)
        firstNine->push_back(medianOf({seconds.begin(), seconds.begin() + 9}));
    return medianOf(std::move(seconds));
}

// An idle web view's evaluations: the median of 300 asked back to back, or of 20 each asked after
// `pause` (a script's call now and then, which finds the browser's threads asleep).
void idleEvaluations(benchmark::State& state, BenchPage& page, std::chrono::milliseconds pause) {
    const int count = pause.count() > 0 ? 20 : 300;
    for (auto _ : state) {
        std::vector<double> seconds;
        for (int i = 0; i < count; ++i) {
            if (pause.count() > 0)
                runMainUntil([] { return false; }, pause);
            const auto start = std::chrono::steady_clock::now();
            if (!page.evaluateOnce()) {
                state.SkipWithError("the web view did not answer");
                return;
            }
            seconds.push_back(
                std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        }
        state.SetIterationTime(medianOf(std::move(seconds)));
    }
}

void smallFetch(benchmark::State& state, BenchPage& page) {
    for (auto _ : state) {
        if (page.await("fetch('/KXAuth/bench/small').then(r => r.text())") != R"({"answer":42})") {
            state.SkipWithError("the small fetch failed");
            return;
        }
    }
}

constexpr int repetitions = 5;

// The web views each registered case uses, by name, which the run makes before it starts.
std::map<std::string, std::vector<std::pair<Role, ServerKind>>> pagesOfCase;

benchmark::internal::Benchmark* addCase(const std::string& name,
                                        std::vector<std::pair<Role, ServerKind>> pages,
                                        std::function<void(benchmark::State&)> run) {
    pagesOfCase[name] = std::move(pages);
    return benchmark::RegisterBenchmark(name.c_str(), std::move(run));
}

const char* nameOf(ServerKind kind) {
    return kind == ServerKind::noDelay ? "" : "_NaglingServer";
}

void registerAll() {
    struct Uploader {
        const char* name;
        Role page;
    };
    static constexpr Uploader uploaders[] = {{"BM_UploadServedNatively", Role::served},
                                             {"BM_UploadByChromium", Role::plain}};
    for (const std::size_t size : {1, 10, 100}) {
        for (const Uploader& uploader : uploaders) {
            const bool measureMemory = size == 100;
            long& growth =
                uploader.page == Role::served ? browserPeakGrowth : plainBrowserPeakGrowth;
            addCase(fmt::format("{}_{}MB", uploader.name, size),
                    {{uploader.page, ServerKind::noDelay}},
                    [size, page = uploader.page, measureMemory, &growth](benchmark::State& state) {
                        upload(state, fixture->page(page), size * megabyte, measureMemory, growth);
                    })
                ->Unit(benchmark::kMillisecond)
                ->UseRealTime()
                ->MinTime(size == 100 ? 0.1 : 0.5)
                ->Repetitions(repetitions);
        }
    }
    struct Beside {
        const char* name;
        std::optional<Role> uploader;  // none on an idle browser
        bool pause;                    // idle: pause first, as an upload's start does
        std::optional<double> (*work)();
        Role evaluated = Role::other;
        // Those that also run against the server without TCP_NODELAY.
        bool bothServers = false;
    };
    // Beside the plain web view's upload, which Chromium sends itself: what the browser's own
    // work for an upload costs the other view.
    static const Beside besides[] = {
        {"BM_LoadBesideAnUpload", Role::served, false, &loadOther, Role::other, true},
        {"BM_LoadBesideAPlainUpload", Role::plain, false, &loadOther, Role::other, true},
        {"BM_LoadOnAnIdleBrowser", std::nullopt, true, &loadOther},
        {"BM_LoadOnAnIdleBrowserBackToBack", std::nullopt, false, &loadOther},
        {"BM_EvaluationBesideAnUpload", Role::served, false, &evaluateBackToBack},
        {"BM_EvaluationBesideAPlainUpload", Role::plain, false, &evaluateBackToBack},
        {"BM_EvaluationOnAnIdleBrowser", std::nullopt, false, &evaluateBackToBack},
        {"BM_PlainEvaluationBesideAPlainUpload", Role::plain, false, &evaluateBackToBack,
         Role::plainOther},
        {"BM_PlainEvaluationBesideAnUpload", Role::served, false, &evaluateBackToBack,
         Role::plainOther},
        // A plain view's page load in the same minutes: what the machine, not the served road,
        // costs a load beside a served upload.
        {"BM_PlainLoadBesideAnUpload", Role::served, false, &loadOther, Role::plainOther, true},
    };
    for (const Beside& beside : besides) {
        for (const ServerKind kind : {ServerKind::noDelay, ServerKind::nagling}) {
            if (kind == ServerKind::nagling && !beside.bothServers)
                continue;
            const std::string name = beside.name + std::string(nameOf(kind));
            std::vector<std::pair<Role, ServerKind>> pages = {{beside.evaluated, kind}};
            if (beside.uploader)
                pages.emplace_back(*beside.uploader, kind);
            addCase(name, std::move(pages),
                    [beside, kind, name](benchmark::State& state) {
                        measuring = name;
                        firstNine = &firstNineEvaluations[name];
                        paired = beside.uploader ? &pairedRatios[name] : nullptr;
                        evaluated = &fixture->page(beside.evaluated, kind);
                        idleWork = beside.work == &evaluateBackToBack ? &evaluateOnTheIdleBrowser
                                                                      : &loadOnTheIdleBrowser;
                        besideAnUpload(
                            state,
                            beside.uploader ? &fixture->page(*beside.uploader, kind) : nullptr,
                            beside.pause, beside.work);
                    })
                ->Unit(benchmark::kMillisecond)
                ->UseManualTime()
                ->Iterations(3)
                ->Repetitions(repetitions);
        }
    }
    struct Idle {
        const char* name;
        Role page;
        int pauseMilliseconds;
    };
    static constexpr Idle idle[] = {
        {"BM_EvaluationOfAnIdleServedView", Role::other, 0},
        {"BM_EvaluationOfAnIdlePlainView", Role::plain, 0},
        {"BM_EvaluationOfAnIdleServedViewAfterAPause", Role::other, 100},
        {"BM_EvaluationOfAnIdlePlainViewAfterAPause", Role::plain, 100},
    };
    for (const Idle& view : idle) {
        addCase(view.name, {{view.page, ServerKind::noDelay}},
                [view](benchmark::State& state) {
                    idleEvaluations(state, fixture->page(view.page),
                                    std::chrono::milliseconds(view.pauseMilliseconds));
                })
            ->Unit(benchmark::kMillisecond)
            ->UseManualTime()
            ->Iterations(3)
            ->Repetitions(repetitions);
    }
    addCase("BM_SmallFetchOnAnIdleWebView", {{Role::served, ServerKind::noDelay}},
            [](benchmark::State& state) { smallFetch(state, fixture->page(Role::served)); })
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime()
        ->MinTime(0.5)
        ->Repetitions(repetitions);
    addCase("BM_SmallFetchBesideAnUnreadAnswer", {{Role::unread, ServerKind::noDelay}},
            [](benchmark::State& state) {
                BenchPage& unread = fixture->page(Role::unread);
                if (!fixture->unreadStarted) {
                    state.SkipWithError("the large answer did not start");
                    return;
                }
                smallFetch(state, unread);
            })
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime()
        ->MinTime(0.5)
        ->Repetitions(repetitions);
}

// Makes the web views of the cases that `filter` (Google Benchmark's: a regular expression, or
// one after "-" that leaves out what it matches; empty or "all" for every case) selects, before
// the run, so that the unread answer is held from the start for all of them alike.
// The expression is read with std::regex's extended grammar, as Google Benchmark reads it, so
// that the pages made are those of the cases it runs.
void preparePagesOf(const std::string& filter) {
    const bool negative = filter.starts_with('-');
    const std::string expression = negative ? filter.substr(1) : filter;
    const bool everything = expression.empty() || expression == "all";
    const std::regex pattern(everything ? "" : expression, std::regex::extended);
    for (const auto& [name, pages] : pagesOfCase) {
        const bool matches = everything || std::regex_search(name + "/", pattern);
        if (matches == negative)
            continue;
        for (const auto& [role, kind] : pages)
            fixture->page(role, kind);
    }
}

}  // namespace

using sidebyside::milliseconds;
using sidebyside::times;

// A page's Blobs past the browser's memory for them (2 GiB), which the browser pages to disk: 10
// new Blobs of 200 MiB uploaded in a row and let go (the page's collector has no reason to free
// them), with or without 1.5 GiB of others held alive meanwhile (16 of 96 MiB), which must stay
// whole.
struct BlobCase {
    int arrived = 0;
    bool heldWhole = false;
    double seconds = 0;
    long growth = -1;  // the browser's peak over its memory before the first upload, in KiB
};

BlobCase blobUploads(BenchPage& page, bool holding) {
    const std::string profile = fixture->profileOf(page);
    BlobCase result;
    // A new document: the Blobs that earlier work let go (its collector may not have freed them)
    // go with the old one, so that both browsers start from the same.
    if (!page.load(fixture->baseOf(page) + "/KXAuth/bench/page.html"))
        return result;
    settle(profile);
    // The browser sizes its memory for Blobs a moment after it starts, and makes their folder
    // then; before, it holds at most 500 MB of them, in memory only.
    if (!runMainUntil([&] { return std::filesystem::exists(profile + "/Default/blob_storage"); },
                      std::chrono::minutes(1)))
        return result;
    BrowserMemorySampler browser(profile);
    const auto start = std::chrono::steady_clock::now();
    const std::string outcome = page.await(fmt::format(R"((async () => {{
        const block = new Uint8Array(1 << 20);
        for (let i = 0; i < block.length; i += 65536)
            crypto.getRandomValues(block.subarray(i, i + 65536));
        window.heldBlobs = {};
        let arrived = 0;
        for (let i = 0; i < 10; ++i) {{
            const body = new Blob(Array(200).fill(block));
            const text = await fetch('/KXAuth/bench/upload', {{method: 'POST', body}})
                .then(r => r.text(), () => '');
            if (text === String(body.size))
                ++arrived;
        }}
        const ends = await Promise.all(
            heldBlobs.map(b => b.slice(b.size - 1).arrayBuffer().catch(() => new ArrayBuffer(0))));
        const whole = ends.every(e => e.byteLength === 1 && new Uint8Array(e)[0] === block[block.length - 1]);
        window.heldBlobs = null;
        return arrived + ' ' + whole;
    }})())",
                                                       holding ? "Array.from({length: 16}, () => "
                                                                 "new Blob(Array(96).fill(block)))"
                                                               : "[]"));
    result.seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    result.growth = browser.peak() - (fixture->isPlain(page) ? fixture->plainBrowserStart
                                                             : fixture->servedBrowserStart);
    const auto space = outcome.find(' ');
    if (space == std::string::npos)
        return result;
    result.arrived = std::atoi(outcome.c_str());
    result.heldWhole = outcome.substr(space + 1) == "true";
    return result;
}

void printBlobCases() {
    for (const bool holding : {false, true}) {
        const std::string what = holding ? "10 new 200 MiB Blobs uploaded in a row while the page "
                                           "holds 1.5 GiB of others alive"
                                         : "10 new 200 MiB Blobs uploaded in a row";
        const BlobCase served = blobUploads(fixture->page(Role::served), holding);
        const BlobCase plain = blobUploads(fixture->page(Role::plain), holding);
        std::printf(
            "\n%s: served natively %d of 10 arrived in %.1f s%s, the browser's peak %.0f MB over "
            "its memory before the first upload; sent by Chromium itself %d of 10 in %.1f s%s, "
            "%.0f MB\n",
            what.c_str(), served.arrived, served.seconds,
            holding ? (served.heldWhole ? ", the held ones whole" : ", the held ones NOT whole")
                    : "",
            served.growth / 1024.0, plain.arrived, plain.seconds,
            holding ? (plain.heldWhole ? ", the held ones whole" : ", the held ones NOT whole")
                    : "",
            plain.growth / 1024.0);
        sidebyside::printGoal(what + ", served natively, uploads that arrived",
                              holding && !served.heldWhole ? 0 : served.arrived,
                              sidebyside::Goal::atLeast(10), "of 10");
        sidebyside::printRatio(what +
                                   ", the browser's peak served natively against Chromium's "
                                   "own",
                               served.growth > 0 && plain.growth > 0
                                   ? static_cast<double>(served.growth) / plain.growth
                                   : 0.0,
                               sidebyside::Goal::atMost(1.2));
    }
}

// Where the other web view's loads spent their time: the median time to each stage, and the
// main queue's waits during the loads (median, 90th percentile, longest), by benchmark and side.
void printLoadSamples() {
    const auto percentile = [](std::vector<double> values, double at) {
        if (values.empty())
            return 0.0;
        std::sort(values.begin(), values.end());
        return values[static_cast<std::size_t>(at * static_cast<double>(values.size() - 1))];
    };
    for (const auto& [key, samples] : loadSamples) {
        std::string stages;
        for (int stage = 0; stage < LoadStages::stageCount; ++stage) {
            std::vector<double> at;
            for (const auto& sample : samples)
                at.push_back(sample.marks[stage]);
            stages += fmt::format("{}{} {:.1f} ms", stage ? ", " : "", LoadStages::names[stage],
                                  medianOf(at));
        }
        std::vector<double> waits;
        for (const auto& sample : samples)
            waits.insert(waits.end(), sample.waits.begin(), sample.waits.end());
        std::printf(
            "Page load stages, %s (%zu loads): %s; main-queue waits %zu, median %.2f ms, "
            "90th percentile %.2f ms, longest %.1f ms\n",
            key.c_str(), samples.size(), stages.c_str(), waits.size(), percentile(waits, 0.5),
            percentile(waits, 0.9), percentile(waits, 1.0));
    }
}

int main(int argc, char** argv) {
    // The Blob cases run unless a filter leaves them out (one that does not name them).
    bool blobCasesAsked = true;
    std::string filter;
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument(argv[i]);
        if (argument.starts_with("--benchmark_filter=")) {
            filter = argument.substr(argument.find('=') + 1);
            blobCasesAsked = argument.find("Blob") != std::string_view::npos;
        }
    }
    registerAll();
    if (listing::requested(argc, argv))
        return listing::list(argc, argv);
    TemporaryHome home;
    // The log database holds a file there to the program's end, and a killed run has no end of
    // its own.
    home.removeAtProcessEnd();
    // Built on the main thread before the first request asks for it.
    (void)VKTVeltra::shared()->userAgent();
    Fixture made;
    fixture = &made;
    std::optional<ProcessTreeMemory> memory(std::in_place);
    preparePagesOf(filter);
    TimeReporter reporter;
    if (!sidebyside::runInterleaved(argc, argv, reporter))
        return 1;
    const long timedPeak = memory->peak();
    memory.reset();
    auto time = [&](const std::string& name) { return sidebyside::seconds(reporter, name); };
    auto ratio = [&](double a, double b) { return a > 0 && b > 0 ? a / b : 0.0; };
    for (const int size : {1, 10, 100}) {
        const double native = time(fmt::format("BM_UploadServedNatively_{}MB", size));
        const double plain = time(fmt::format("BM_UploadByChromium_{}MB", size));
        std::printf("\nUpload of %d MB of binary data: served natively %s, by Chromium %s\n", size,
                    milliseconds(native).c_str(), milliseconds(plain).c_str());
        sidebyside::printRatio(
            fmt::format("Upload of {} MB served natively against Chromium", size),
            ratio(native, plain), sidebyside::Goal::atMost(1.5));
    }
    sidebyside::printRatio("Upload served natively, time a MB for 100 MB against 10 MB",
                           ratio(time("BM_UploadServedNatively_100MB") / 100,
                                 time("BM_UploadServedNatively_10MB") / 10),
                           sidebyside::Goal::atMost(1.2));
    for (const auto& [what, growth] : {std::pair{"this program", uploadPeakGrowth},
                                       std::pair{"the browser", browserPeakGrowth}}) {
        if (growth < 0)
            continue;
        std::printf(
            "Peak memory growth of %s during a 100 MB upload: %.1f MB (goal: at most 64 MB, "
            "%s)\n",
            what, growth / 1024.0, growth <= 64 * 1024 ? "met" : "NOT met");
    }
    if (plainBrowserPeakGrowth >= 0) {
        std::printf(
            "Peak memory growth of the browser during a 100 MB upload it sends itself: "
            "%.1f MB\n",
            plainBrowserPeakGrowth / 1024.0);
    }
    // Measured after the timed runs, so that the Blobs they let go are not in the figures; only
    // beside the uploads they stand with.
    for (const auto& [what, role, upload] :
         {std::tuple{"served natively", Role::served, "BM_UploadServedNatively_100MB"},
          std::tuple{"sent by Chromium itself", Role::plain, "BM_UploadByChromium_100MB"}}) {
        if (time(upload) <= 0)
            continue;
        const long growth = sendingGrowth(fixture->page(role));
        if (growth < 0) {
            std::printf("Sending a body the page holds already, %s: not measured\n", what);
            continue;
        }
        std::printf(
            "Peak memory growth of the browser sending a 100 MB body the page holds already, "
            "%s: %.1f MB (goal: at most 64 MB, %s)\n",
            what, growth / 1024.0, growth <= 64 * 1024 ? "met" : "NOT met");
    }
    printLoadSamples();
    std::printf(
        "\nAnother web view beside a 100 MB upload: a page load %s (idle %s), an evaluation %s "
        "(idle %s)\n",
        milliseconds(time("BM_LoadBesideAnUpload")).c_str(),
        milliseconds(time("BM_LoadOnAnIdleBrowser")).c_str(),
        milliseconds(time("BM_EvaluationBesideAnUpload"), 2).c_str(),
        milliseconds(time("BM_EvaluationOnAnIdleBrowser"), 2).c_str());
    // Each beside an upload of ours against the idle browser just before it, the goal's figure;
    // beside Chromium's own the same way, and against the idle benchmark's median.
    const auto pairedMedian = [&](const std::string& name) {
        return time(name) > 0 ? medianOf(pairedRatios[name]) : 0.0;
    };
    // A page load crosses the browser's network service and renderer many more times than an
    // evaluation does, and beside a served upload of its own browser finds them busier.
    struct Work {
        const char* what;
        const char* name;
        double goal;
    };
    for (const auto& [what, work, goal] :
         {Work{"Page load", "Load", 1.3}, Work{"Evaluation", "Evaluation", 1.2}}) {
        const std::string beside = fmt::format("BM_{}BesideAnUpload", work);
        const std::string besidePlain = fmt::format("BM_{}BesideAPlainUpload", work);
        const std::string idle = fmt::format("BM_{}OnAnIdleBrowser", work);
        sidebyside::printRatio(fmt::format("{} beside an upload against the idle browser just "
                                           "before it (the median of each upload's ratio)",
                                           what),
                               pairedMedian(beside), sidebyside::Goal::atMost(goal));
        std::printf(
            "The same beside the upload sent by Chromium itself: %s. Against the idle "
            "benchmark's median: beside the upload %s, beside Chromium's own %s\n",
            times(pairedMedian(besidePlain)).c_str(),
            times(ratio(time(beside), time(idle))).c_str(),
            times(ratio(time(besidePlain), time(idle))).c_str());
    }
    std::printf(
        "A plain web view's evaluation against the idle browser just before each upload (the "
        "median of those ratios): beside the plain upload in its own browser %s, beside the "
        "served upload in the other browser %s\n",
        times(pairedMedian("BM_PlainEvaluationBesideAPlainUpload")).c_str(),
        times(pairedMedian("BM_PlainEvaluationBesideAnUpload")).c_str());
    std::printf(
        "A plain web view's page load against the idle browser just before each served "
        "upload (the median of those ratios): %s (%s beside, the same minutes)\n",
        times(pairedMedian("BM_PlainLoadBesideAnUpload")).c_str(),
        milliseconds(time("BM_PlainLoadBesideAnUpload")).c_str());
    // The same against the server whose connections keep Nagle's algorithm.
    const std::string nagling = nameOf(ServerKind::nagling);
    sidebyside::printRatio(
        "Page load beside an upload against the idle browser just before it, from a server "
        "without TCP_NODELAY (the median of each upload's ratio)",
        pairedMedian("BM_LoadBesideAnUpload" + nagling), sidebyside::Goal::atMost(1.3));
    std::printf(
        "From that server: beside the upload sent by Chromium itself %s; a plain web view's page "
        "load beside the served upload %s (%s beside)\n",
        times(pairedMedian("BM_LoadBesideAPlainUpload" + nagling)).c_str(),
        times(pairedMedian("BM_PlainLoadBesideAnUpload" + nagling)).c_str(),
        milliseconds(time("BM_PlainLoadBesideAnUpload" + nagling)).c_str());
    std::printf(
        "Idle page loads after a pause as long as an upload took to get under way (%.0f ms, the "
        "median); back to back %s. Evaluations: the median of all asked back to back while the "
        "upload went on (idle: 300)\n",
        medianOf(underWayMilliseconds),
        milliseconds(time("BM_LoadOnAnIdleBrowserBackToBack")).c_str());
    const auto firstNineOf = [](const char* name) { return medianOf(firstNineEvaluations[name]); };
    std::printf(
        "The first nine evaluations of each (the median of their medians): beside the upload %s "
        "(%s idle), beside the plain upload %s (%s idle), idle %s\n",
        milliseconds(firstNineOf("BM_EvaluationBesideAnUpload"), 2).c_str(),
        times(ratio(firstNineOf("BM_EvaluationBesideAnUpload"),
                    firstNineOf("BM_EvaluationOnAnIdleBrowser")))
            .c_str(),
        milliseconds(firstNineOf("BM_EvaluationBesideAPlainUpload"), 2).c_str(),
        times(ratio(firstNineOf("BM_EvaluationBesideAPlainUpload"),
                    firstNineOf("BM_EvaluationOnAnIdleBrowser")))
            .c_str(),
        milliseconds(firstNineOf("BM_EvaluationOnAnIdleBrowser"), 2).c_str());
    std::printf(
        "Beside the same upload sent by Chromium itself (a plain web view): a page load %s (%s "
        "idle), an evaluation %s (%s idle)\n",
        milliseconds(time("BM_LoadBesideAPlainUpload")).c_str(),
        times(ratio(time("BM_LoadBesideAPlainUpload"), time("BM_LoadOnAnIdleBrowser"))).c_str(),
        milliseconds(time("BM_EvaluationBesideAPlainUpload"), 2).c_str(),
        times(ratio(time("BM_EvaluationBesideAPlainUpload"), time("BM_EvaluationOnAnIdleBrowser")))
            .c_str());
    std::printf(
        "\nIdle web views' evaluations: served natively %s, plain %s back to back; after "
        "a pause of 100 ms %s and %s\n",
        milliseconds(time("BM_EvaluationOfAnIdleServedView"), 2).c_str(),
        milliseconds(time("BM_EvaluationOfAnIdlePlainView"), 2).c_str(),
        milliseconds(time("BM_EvaluationOfAnIdleServedViewAfterAPause"), 2).c_str(),
        milliseconds(time("BM_EvaluationOfAnIdlePlainViewAfterAPause"), 2).c_str());
    sidebyside::printRatio(
        "An idle served view's evaluation against a plain view's, back to back",
        ratio(time("BM_EvaluationOfAnIdleServedView"), time("BM_EvaluationOfAnIdlePlainView")),
        sidebyside::Goal::atMost(1.5));
    sidebyside::printRatio("An idle served view's evaluation against a plain view's, after a pause",
                           ratio(time("BM_EvaluationOfAnIdleServedViewAfterAPause"),
                                 time("BM_EvaluationOfAnIdlePlainViewAfterAPause")),
                           sidebyside::Goal::atMost(1.5));
    const double beside = time("BM_SmallFetchBesideAnUnreadAnswer");
    const double idle = time("BM_SmallFetchOnAnIdleWebView");
    std::printf("\nSmall fetch beside an unread 200 MB answer: %s, on an idle web view %s\n",
                milliseconds(beside, 2).c_str(), milliseconds(idle, 2).c_str());
    std::optional<long> blobPeak;
    if (blobCasesAsked) {
        memory.emplace();
        printBlobCases();
        blobPeak = memory->peak();
        memory.reset();
    }
    sidebyside::printRatio("Small fetch beside an unread answer against an idle web view",
                           ratio(beside, idle), sidebyside::Goal::atMost(2));
    sidebyside::printGoal(
        "Peak memory of this program and its browsers (PSS of every process) in the timed cases",
        static_cast<double>(timedPeak) / 1024, sidebyside::Goal::atMost(3 * 1024), "MiB");
    if (blobPeak)
        std::printf("Peak memory of this program and its browsers in the Blob cases: %.0f MiB\n",
                    static_cast<double>(*blobPeak) / 1024);
    fixture = nullptr;
    return 0;
}
