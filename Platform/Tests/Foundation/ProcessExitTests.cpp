// The process-wide objects that other threads reach stay usable while exit destroys statics: a
// child exits while threads keep asking for them, and ends with its own status, not a signal.

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <thread>

#include "Platform/Foundation/ApplicationHome.h"
#include "Platform/Foundation/Bundle.h"
#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/Foundation/OperationQueue.h"
#include "Platform/Foundation/UserDefaults.h"
#include "Platform/URLLoading/HTTPCookieStorage.h"
#include "Platform/URLLoading/URLCachePolicy.h"
#include "Platform/URLLoading/URLError.h"
#include "Platform/URLLoading/URLRequest.h"
#include "Platform/URLLoading/URLResponse.h"
#include "Platform/URLLoading/URLSession.h"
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
}

// Exits while its threads go on using the singletons.
TEST(ProcessExitChild, DISABLED_ExitsWhileThreadsUseTheSingletons) {
    if (!TestProcess::isChild())
        GTEST_SKIP();
    static std::atomic<int> started{0};
    for (int i = 0; i < processExitThreads; ++i) {
        std::thread([] {
            processExitUseSingletons();
            ++started;
            for (;;)
                processExitUseSingletons();
        }).detach();
    }
    while (started < processExitThreads)
        std::this_thread::yield();
    std::exit(0);
}

TEST(ProcessExit, SingletonsOutliveStaticDestructionWhileThreadsUseThem) {
    TemporaryHome home;
    for (int run = 0; run < 5; ++run) {
        TestProcess child("ProcessExitChild.DISABLED_ExitsWhileThreadsUseTheSingletons");
        EXPECT_EQ(child.wait(), 0) << "run " << run;
    }
}

}  // namespace
