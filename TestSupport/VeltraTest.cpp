#include "TestSupport/VeltraTest.h"

#include <cstdlib>
#include <mutex>

#include "LoopbackServer/TemporaryDirectory.h"
#include "TestSupport/PumpMainQueue.h"

VeltraTest::VeltraTest() {
    // Temporary files of the process, a browser's profile among them, stay in the test's folder.
    static std::once_flag once;
    std::call_once(once, [] {
        const auto folder = TemporaryDirectory::base();
        std::filesystem::create_directories(folder);
        ::setenv("TMPDIR", folder.c_str(), 1);
    });
    Clock::setCurrent(clock_);
}

VeltraTest::~VeltraTest() {
    Clock::setCurrent(nullptr);
}

bool VeltraTest::pumpMainQueueWithTheClockUntil(const std::function<bool()>& done,
                                                std::chrono::milliseconds realTimeout,
                                                std::source_location where) {
    auto last = std::chrono::steady_clock::now();
    return pumpMainQueueUntil(
        [&] {
            if (done())
                return true;
            if (const auto now = std::chrono::steady_clock::now();
                now - last >= std::chrono::milliseconds(20)) {
                last = now;
                clock().advance(std::chrono::milliseconds(250));
            }
            return false;
        },
        realTimeout, where);
}
