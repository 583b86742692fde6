#include "TestSupport/VeltraTest.h"

#include <cstdlib>
#include <mutex>

#include "LoopbackServer/TemporaryDirectory.h"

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
