/*
 * Checks the small building blocks that other code leans on: completion handlers that must run
 * once, results that hold a value or an error, errors that describe themselves, preconditions and
 * flag sets. Ordinary tests cover the permitted use. Misuse that ends the process is checked in
 * death tests, where a child process runs the statement and its error output is matched against a
 * pattern. The checks on how often a handler is called exist only where debug checks are on, so
 * those tests skip themselves elsewhere.
 */
#include <gtest/gtest.h>

#include <memory>
#include <type_traits>

#include "Platform/Foundation/CompletionHandler.h"
#include "Platform/Foundation/Error.h"
#include "Platform/Foundation/OptionSet.h"
#include "Platform/Foundation/Precondition.h"
#include "Platform/Foundation/Result.h"

namespace {

TEST(CompletionHandlerTest, RunsOnceAndCarriesMoveOnlyCaptures) {
    auto payload = std::make_unique<int>(7);
    int seen = 0;
    // The capture owns a unique_ptr, so the lambda cannot be copied and a std::function would not
    // take it. Called with 3, it stores 7 + 3 = 10.
    CompletionHandler<void(int)> handler(
        [&seen, payload = std::move(payload)](int add) { seen = *payload + add; });
    CompletionHandler<void(int)> moved = std::move(handler);
    // Moving hands the duty to call over to the new handler. The old one is empty and is dropped
    // at the end of the test without counting as never called.
    EXPECT_FALSE(handler);
    ASSERT_TRUE(moved);
    moved(3);
    EXPECT_EQ(seen, 10);
    EXPECT_FALSE(moved);
}

TEST(CompletionHandlerDeathTest, CallingTwiceOrNeverStopsInDebugBuilds) {
#if !VELTRA_DCHECK_IS_ON()
    GTEST_SKIP()
        << "exactly-once is checked only where debug checks are on (VELTRA_DCHECK_ALWAYS_ON)";
#else
    // In this style the child starts the test binary anew and runs only this test, so threads
    // already running in the parent cannot disturb it.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(
        {
            CompletionHandler<void()> handler([] {});
            handler();
            handler();
        },
        "Precondition failed: CompletionHandler called more than once");
    EXPECT_DEATH({ CompletionHandler<void()> handler([] {}); },
                 "CompletionHandler destroyed without being called");
    EXPECT_DEATH(
        {
            CompletionHandler<void()> first([] {});
            first = CompletionHandler<void()>([] {});  // the first one is dropped uncalled
        },
        "destroyed without being called");
#endif
}

// Calling may change a callable's state, so only a mutable UniqueFunction can be called.
static_assert(std::is_invocable_v<UniqueFunction<void()>&>);
// Checked while compiling: a call operator made const by mistake stops the build, not a test run.
static_assert(!std::is_invocable_v<const UniqueFunction<void()>&>);
static_assert(!std::is_invocable_v<const CompletionHandler<void()>&>);

TEST(CompletionHandlerTest, AnEmptyHandlerMayBeDroppedAndADroppableOneRunsAtMostOnce) {
    { CompletionHandler<void()> none = nullptr; }  // the caller asked for no completion

    int calls = 0;
    {
        // Goes out of scope uncalled, which a plain CompletionHandler would answer by stopping.
        // Here the callable is dropped and the count stays 0.
        DroppableCompletionHandler<void()> dropped([&] { ++calls; });
    }
    EXPECT_EQ(calls, 0);
    DroppableCompletionHandler<void(int)> handler([&](int add) { calls += add; });
    handler(2);
    EXPECT_FALSE(handler);
    EXPECT_EQ(calls, 2);
}

TEST(CompletionHandlerDeathTest, ADroppableHandlerCalledTwiceStopsInDebugBuilds) {
#if !VELTRA_DCHECK_IS_ON()
    GTEST_SKIP()
        << "at-most-once is checked only where debug checks are on (VELTRA_DCHECK_ALWAYS_ON)";
#else
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(
        {
            DroppableCompletionHandler<void()> handler([] {});
            handler();
            handler();
        },
        "DroppableCompletionHandler called more than once");
#endif
}

TEST(ResultTest, HoldsAValueOrAnError) {
    Result<std::string> ok(std::string("value"));
    ASSERT_TRUE(ok.isSuccess());
    EXPECT_EQ(ok.value(), "value");

    Result<std::string> failed(makeError("com.veltra.tests", 4, "Went wrong."));
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error()->code(), 4);
    EXPECT_EQ(failed.error()->localizedDescription(), "Went wrong.");

    // With no value to hold, a default-made result is a success, and only an error turns it into a
    // failure.
    Result<void> done;
    EXPECT_TRUE(done.isSuccess());
    EXPECT_FALSE(Result<void>(makeError("d", 1, "x")).isSuccess());
}

TEST(ResultDeathTest, ReadingTheWrongSideStops) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    Result<int> failed(makeError("d", 1, "x"));
    // The pattern is a regular expression, so the parentheses of the message are escaped to be
    // matched as themselves.
    EXPECT_DEATH((void)failed.value(), "Result::value\\(\\) on a failure");
    EXPECT_DEATH((void)Result<int>(1).error(), "Result::error\\(\\) on a success");
}

TEST(ErrorTest, DescribesItselfFromUserInfoOrDomainAndCode) {
    Error plain("com.veltra.tests", -3);
    // With no description in the user info, the text is built from the domain and the signed code.
    EXPECT_EQ(plain.localizedDescription(),
              "The operation couldn't be completed. (com.veltra.tests error -3.)");

    auto underlying = makeError("inner", 1, "Inner.");
    Error outer(
        "outer", 2,
        {{NSLocalizedDescriptionKey, std::string("Outer.")}, {NSUnderlyingErrorKey, underlying}});
    EXPECT_EQ(outer.localizedDescription(), "Outer.");
    EXPECT_EQ(outer.underlyingError(), underlying);
    EXPECT_EQ(outer.stringForKey("missing"), "");
}

// An error that escapes is a std::exception that says what it was, also through a subclass's own
// description and through copies.
TEST(ErrorTest, IsAStdExceptionWhoseWhatIsItsDescription) {
    // The description is overridden in a subclass, so what() has to reach it through the virtual
    // call. A text fixed in Error's constructor would miss it, since the override is not yet in
    // effect there.
    class Refusal : public Error {
      public:
        Refusal() : Error("com.veltra.tests", 7) {}
        std::string localizedDescription() const override { return "Refused by the qx server."; }
    };
    try {
        throw Refusal();
    } catch (const std::exception& caught) {
        EXPECT_STREQ(caught.what(), "Refused by the qx server.");
    }
    const Error described("com.veltra.tests", 1,
                          {{NSLocalizedDescriptionKey, std::string("One.")}});
    Error copy = described;
    EXPECT_STREQ(described.what(), "One.");
    EXPECT_STREQ(copy.what(), "One.");
    // The copy has already answered what() with "One.", so this shows that assignment replaces
    // that text too.
    copy = Error("com.veltra.tests", 2);
    EXPECT_STREQ(copy.what(), "The operation couldn't be completed. (com.veltra.tests error 2.)");
}

TEST(ErrorDeathTest, AnEscapedErrorNamesItsDescription) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(
        {
            try {
                throw Error("com.veltra.tests", 3,
                            {{NSLocalizedDescriptionKey, std::string("Lost.")}});
            } catch (...) {
                // Called inside the catch block, where the exception is still the current one, so
                // the default terminate handler of libstdc++ can print its what().
                std::terminate();
            }
        },
        "what\\(\\): +Lost\\.");
}

TEST(PreconditionDeathTest, NamesTheMessageFileAndLine) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(
        veltra::precondition(false, "the queue is gone"),
        "Precondition failed: the queue is gone: file .*FoundationBasicsTests.cpp, line [0-9]+\\.");
}

// Each flag has a bit of its own, so a set is their sum: a and c give 1 + 4 = 5.
enum class Flag : unsigned { a = 1, b = 2, c = 4 };

TEST(OptionSetTest, CombinesAndTestsFlags) {
    OptionSet<Flag> set{Flag::a, Flag::c};
    EXPECT_EQ(set.rawValue(), 5u);
    EXPECT_TRUE(set.contains(Flag::a));
    EXPECT_FALSE(set.contains(Flag::b));
    // contains asks for every flag given, intersects for at least one. The set 5 shares only bit 1
    // with {a, b} = 3, so the first is false and the second true.
    EXPECT_FALSE(set.contains({Flag::a, Flag::b}));
    EXPECT_TRUE(set.intersects({Flag::a, Flag::b}));
    set.remove(Flag::a);
    set.insert(Flag::b);
    // Taking a from 5 leaves 4, and adding b gives 6, which is b and c.
    EXPECT_EQ(set, (OptionSet<Flag>{Flag::b, Flag::c}));
    EXPECT_TRUE(OptionSet<Flag>().isEmpty());
}

}  // namespace
