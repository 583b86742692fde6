/*
 * Checks the precondition helpers from both sides: a check that holds returns without building its
 * message, and one that fails ends the process with a text naming the calling file and line. The
 * passing half runs in the test process itself, while the failing half runs inside EXPECT_DEATH,
 * which matches the dying child's error output against a pattern.
 */
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <thread>

#include "VeltraMobileSDK/Sources/Core/VKTPrecondition.h"

namespace {

class VKTPreconditionDeathTest : public ::testing::Test {
  protected:
    // This style runs the test binary afresh for a death test instead of just forking, so the
    // child does not start from a copy of a process whose other threads are gone.
    VKTPreconditionDeathTest() { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

}  // namespace

TEST(VKTPreconditionTest, PassingChecksReturnAndEvaluateTheMessageNever) {
    int evaluated = 0;
    auto message = [&] {
        ++evaluated;
        return std::string("never");
    };
    VKTPrecondition(true, message);
    VKTPrecondition([] { return true; }, message);
    // This holds only if VKTAssert leaves its condition unrun here: a run would raise the count to
    // 1, answer false for 1 > 100 and break the check for 0 below.
    VKTAssert([&] { return ++evaluated > 100; }, message);
    VKTAssertIsMainThread();
    VKTPreconditionIsMainThread();
    EXPECT_EQ(evaluated, 0);
}

TEST(VKTPreconditionTest, RequireNotNullAnswersTheValue) {
    std::optional<int> held = 4;
    // The answer is a reference into the optional, so the assignment changes `held` itself.
    VKTRequireNotNull(held) = 5;
    EXPECT_EQ(held, 5);
    EXPECT_EQ(VKTRequireNotNull(std::optional<std::string>("x")), "x");
    auto pointer = std::make_shared<int>(7);
    EXPECT_EQ(VKTRequireNotNull(pointer, "a hint"), pointer);
}

TEST_F(VKTPreconditionDeathTest, TextsNameTheCallersFileAndLine) {
    EXPECT_DEATH(VKTPrecondition(false, "Cannot modify conditions after execution has begun."),
                 "Precondition failed: Cannot modify conditions after execution has begun\\.: file "
                 ".*VKTPreconditionTests\\.cpp, line [0-9]+\\.");
    // An empty message still leaves both colons in the text.
    EXPECT_DEATH(VKTPrecondition([] { return false; }, [] { return std::string(); }),
                 "Precondition failed: : file .*VKTPreconditionTests\\.cpp, line [0-9]+\\.");
    EXPECT_DEATH(VKTRequireNotNull(std::optional<int>(),
                                   [] { return std::optional<std::string>("Check the bundle."); }),
                 "Required value was nil in .*VKTPreconditionTests\\.cpp, at line [0-9]+\\. Hint: "
                 "Check the bundle\\.");
    // With no hint the text stops right after the line number, without a full stop.
    EXPECT_DEATH(VKTRequireNotNull(std::shared_ptr<int>()),
                 "Required value was nil in .*VKTPreconditionTests\\.cpp, at line [0-9]+\n");
}

TEST_F(VKTPreconditionDeathTest, MainThreadPreconditionStopsOtherThreads) {
    // The join keeps the child's main thread inside the statement until the check on the other
    // thread has ended the process.
    EXPECT_DEATH(std::thread([] { VKTPreconditionIsMainThread(); }).join(),
                 "Precondition failed: API called from a background thread: file "
                 ".*VKTPreconditionTests\\.cpp, line "
                 "[0-9]+\\.");
}
