/*
 * Checks, row by row, how a synchronisation event and an optional error number become a start
 * outcome: whether the start is settled and, if it went wrong, which error it carries with which
 * number underneath.
 */
#include <gtest/gtest.h>

#include "VeltraMobileClient/VeltraMobileClient/Shell/Offline/OfflineSyncError.h"

namespace {

using Code = OfflineSyncError::Code;
using Event = OfflineSyncEvent;

TEST(OfflineSyncStart, FinishedSynchronisationsBecomeTheStartResult) {
    // The number 13 selects insufficientPermissions, even when the event is succeeded, while 5
    // gives internal with 5 underneath. A stopped event brings no number of its own, yet its error
    // carries 2. Unfinished events give no error, even with 13 at hand.
    const struct {
        Event event;
        std::optional<std::int32_t> lastError;
        bool finished;
        std::optional<Code> code;  // nothing: success
        std::optional<std::int32_t> underlying;
    } cases[] = {
        {Event::started, 13, false, std::nullopt, std::nullopt},
        {Event::undefined, std::nullopt, false, std::nullopt, std::nullopt},
        {Event::stopped, std::nullopt, true, Code::internal, 2},
        {Event::succeeded, std::nullopt, true, std::nullopt, std::nullopt},
        {Event::succeeded, 13, true, Code::insufficientPermissions, 13},
        {Event::failed, 5, true, Code::internal, 5},
        {Event::failed, 13, true, Code::insufficientPermissions, 13},
        // A failure that names no error is still a failure.
        {Event::failed, std::nullopt, true, Code::internal, std::nullopt},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(static_cast<int>(testCase.event));
        const auto outcome = offlineSyncStartOutcome(testCase.event, testCase.lastError);
        EXPECT_EQ(outcome.finished, testCase.finished);
        // Ends the test on a mismatch, because the lines below read both the error and the
        // expected code.
        ASSERT_EQ(outcome.error != nullptr, testCase.code.has_value());
        if (!outcome.error)
            continue;
        const auto* error = dynamic_cast<const OfflineSyncError*>(outcome.error.get());
        ASSERT_NE(error, nullptr);
        EXPECT_EQ(error->domain(), "com.veltra.OfflineSyncError");
        EXPECT_EQ(error->syncCode(), *testCase.code);
        EXPECT_EQ(error->clientStoreErrorCode(), testCase.underlying);
        // The entry exists only when there is a number to wrap: {failed, 5} has one, a failure
        // without a number has none.
        EXPECT_EQ(error->userInfo().count(NSUnderlyingErrorKey), testCase.underlying ? 1u : 0u);
    }
}

}  // namespace
