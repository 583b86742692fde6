// The process-wide objects that other threads reach stay usable while exit destroys statics: a
// child exits while threads keep asking for them, and ends with its own status, not a signal. A
// child that ends through ProcessEnd::exit runs its end steps and destroys no static at all.

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <thread>

#include "Platform/Foundation/ApplicationHome.h"
#include "Platform/Foundation/Bundle.h"
#include "Platform/Foundation/Clock.h"
#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/Foundation/OperationQueue.h"
#include "Platform/Foundation/ProcessEnd.h"
#include "Platform/Foundation/ProcessInfo.h"
#include "Platform/Foundation/UserDefaults.h"
#include "Platform/URLLoading/HTTPCookieStorage.h"
#include "Platform/URLLoading/URLCache.h"
#include "Platform/URLLoading/URLCachePolicy.h"
#include "Platform/URLLoading/URLError.h"
#include "Platform/URLLoading/URLRequest.h"
#include "Platform/URLLoading/URLResponse.h"
#include "Platform/URLLoading/URLSession.h"
#include "Platform/WebKit/DevTools/PageScripts.h"
#include "Platform/WebKit/DevTools/ProtocolMapping.h"
#include "Platform/WebKit/WKWebView.h"
#include "TestSupport/TemporaryHome.h"
#include "TestSupport/TestProcess.h"

namespace {

constexpr int processExitThreads = 4;

// One pass over the singletons a pool, reader or load-loop thread may use at any moment.
void processExitUseSingletons() {
    (void)Bundle::main()->bundlePath();
    (void)UserDefaults::standard()->stringForKey("qxExitKey");
    (void)ApplicationHome::cachesDirectory();
    NotificationCenter::defaultCenter()->post("qxExitNotification");
    (void)HTTPCookieStorage::shared()->cookies();
    (void)URLSession::shared()->configuration();
    (void)OperationQueue::main();
    // What a loading thread reads of a response as it arrives.
    const auto url = *URL::make("http://127.0.0.1/qx");
    (void)cachepolicy::isStorable(URLRequest(url),
                                  HTTPURLResponse(url, 200, "HTTP/1.1", {}, std::nullopt));
    (void)HTTPURLResponse::localizedString(404);
    (void)URLError::localizedDescription(URLError::timedOut);
    // What the browser's reader thread maps of the browser's events.
    (void)ProcessInfo::arguments().size();
    (void)protocol::isBrowserScheme("chrome-error");
    (void)protocol::urlErrorForNetError("net::ERR_TIMED_OUT", url);
    (void)protocol::fetchDestination("Stylesheet", false);
    (void)pagescripts::bridgeSource().size();
    (void)WKWebView::handlesURLScheme("qxscheme");
}

// Starts `count` threads that call `use` for as long as the process lives, once each has called it.
template <class Use>
void keepUsing(int count, Use use) {
    static std::atomic<int> started{0};
    for (int i = 0; i < count; ++i) {
        std::thread([use] {
            use();
            ++started;
            for (;;)
                use();
        }).detach();
    }
    while (started < count)
        std::this_thread::yield();
}

constexpr int processEndStatus = 3;
constexpr const char* processEndFile = "qx-process-end.txt";
constexpr const char* processEndDestroyedFile = "qx-process-end-destroyed.txt";
// A URL cache folder whose response the child stores just before it ends.
constexpr const char* processEndCacheFolder = "QxProcessEnd";
constexpr const char* processEndCachedURL = "https://qx.example/end";
// Stored on disk, then stored again unchanged with a later date just before the end.
constexpr const char* processEndStoredAgainURL = "https://qx.example/end-again";
const Clock::Date processEndLastStore{std::chrono::milliseconds(1'900'000'000'000)};

CachedURLResponsePtr processEndResponse(const char* address, Clock::Date date) {
    const std::string body = "qxCached";
    return std::make_shared<const CachedURLResponse>(
        HTTPURLResponse::make(*URL::make(address), 200, std::string("HTTP/1.1"),
                              HTTPURLResponse::HeaderLines{}),
        Bytes(body.begin(), body.end()), UserInfo{}, CachedURLResponse::StoragePolicy::allowed,
        date);
}

// A table of this test's own, destroyed by exit() as any function-local static is, while the
// threads still read it; its destructor leaves a file that says so.
struct ProcessEndTable {
    std::map<std::string, std::string> entries{{"qxKey", "qxValue"}};
    std::filesystem::path destroyedFile = ApplicationHome::root() / processEndDestroyedFile;
    ~ProcessEndTable() { std::ofstream(destroyedFile) << "destroyed"; }
};

const std::map<std::string, std::string>& processEndTable() {
    static const ProcessEndTable table;
    return table.entries;
}

// Exits while its threads go on using the singletons.
TEST(ProcessExitChild, DISABLED_ExitsWhileThreadsUseTheSingletons) {
    if (!TestProcess::isChild())
        GTEST_SKIP();
    keepUsing(processExitThreads, [] { processExitUseSingletons(); });
    std::exit(0);
}

TEST(ProcessExit, SingletonsOutliveStaticDestructionWhileThreadsUseThem) {
    TemporaryHome home;
    for (int run = 0; run < 5; ++run) {
        TestProcess child("ProcessExitChild.DISABLED_ExitsWhileThreadsUseTheSingletons");
        EXPECT_EQ(child.wait(), 0) << "run " << run;
    }
}

// Ends through ProcessEnd while its threads read a table that exit() would destroy; its end step
// writes a file into the home, and the URL cache's writes a response stored just before.
TEST(ProcessExitChild, DISABLED_EndsWhileThreadsUseAStatic) {
    if (!TestProcess::isChild())
        GTEST_SKIP();
    const auto file = ApplicationHome::root() / processEndFile;
    ProcessEnd::add([file] { std::ofstream(file) << processEndTable().at("qxKey"); });
    keepUsing(processExitThreads, [] { (void)processEndTable().at("qxKey").size(); });
    // Its file is still queued when the end begins: the cache's end step writes it.
    URLCache cache(0, 1'000'000, processEndCacheFolder);
    cache.storeCachedResponseWritingLater(
        processEndResponse(processEndCachedURL, Clock::current()->date()),
        URLRequest(*URL::make(processEndCachedURL)));
    // Only the date of this one is new: the end step writes that too.
    const URLRequest again(*URL::make(processEndStoredAgainURL));
    cache.storeCachedResponse(
        processEndResponse(processEndStoredAgainURL, processEndLastStore - std::chrono::hours(1)),
        again);
    cache.storeCachedResponseWritingLater(
        processEndResponse(processEndStoredAgainURL, processEndLastStore), again);
    ProcessEnd::exit(processEndStatus);
}

TEST(ProcessExit, EndsWithItsStatusAndItsEndStepsWhileThreadsUseStatics) {
    TemporaryHome home;
    const auto root = ApplicationHome::root();
    for (int run = 0; run < 5; ++run) {
        std::filesystem::remove(root / processEndFile);
        TestProcess child("ProcessExitChild.DISABLED_EndsWhileThreadsUseAStatic");
        EXPECT_EQ(child.wait(), processEndStatus) << "run " << run;
        std::ifstream written(root / processEndFile);
        std::string text;
        std::getline(written, text);
        EXPECT_EQ(text, "qxValue") << "run " << run;
        EXPECT_FALSE(std::filesystem::exists(root / processEndDestroyedFile)) << "run " << run;
        URLCache reopened(0, 1'000'000, processEndCacheFolder);
        const auto cached = reopened.cachedResponse(URLRequest(*URL::make(processEndCachedURL)));
        ASSERT_TRUE(cached) << "run " << run;
        EXPECT_EQ(std::string(cached->data().begin(), cached->data().end()), "qxCached");
        const auto again =
            reopened.cachedResponse(URLRequest(*URL::make(processEndStoredAgainURL)));
        ASSERT_TRUE(again) << "run " << run;
        EXPECT_EQ(again->date(), processEndLastStore) << "run " << run;
        reopened.removeAllCachedResponses();
    }
}

}  // namespace
