/*
 * Hands the loopback library two callbacks, one reporting a timed-out wait as a test failure at
 * the waiting caller's source position, the other checking the running label when a server starts.
 */
#include "TestSupport/TestHooks.h"

#include <gtest/gtest.h>

#include "LoopbackServer/BoundedWait.h"
#include "TestSupport/TestLabels.h"

namespace {

void failTheTest(const char* what, std::chrono::milliseconds limit, std::source_location where) {
    ADD_FAILURE_AT(where.file_name(), static_cast<int>(where.line()))
        << "waited " << limit.count() << " ms of real time for " << what << " in vain";
}

}  // namespace

void installLoopbackTestHooks() {
    setLoopbackHooks({.timeOut = failTheTest, .serverStarts = test_labels::checkMayStart});
}
