#include <gtest/gtest.h>

#include "Platform/Foundation/Precondition.h"
#include "Platform/URLLoading/LoadLoop.h"
#include "Platform/URLLoading/URLSessionInternal.h"

TEST(LoadLoopDeathTest, TaskStateTouchedOffTheLoopThreadStopsADebugBuild) {
#if !VELTRA_DCHECK_IS_ON()
    GTEST_SKIP()
        << "thread ownership is checked only where debug checks are on (VELTRA_DCHECK_ALWAYS_ON)";
#else
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    auto session = URLSession::make(URLSessionConfiguration::ephemeralConfiguration());
    auto task = session->dataTask(*URL::make("http://127.0.0.1:9/never"));
    // The test's thread is not the loop's: resuming the engine here is a programming error.
    EXPECT_DEATH(engine::resume(task->core()),
                 "Precondition failed: load loop state touched off the load loop thread");
    session->invalidateAndCancel();
#endif
}
