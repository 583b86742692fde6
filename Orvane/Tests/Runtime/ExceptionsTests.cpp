/*
 * Checks the engine's exception kinds and their way to ErrorPtr values and back.
 * thrownAndCaptured() throws a value and returns what capture() makes of it; the tests inspect
 * that error's dynamic type or throw it again. Engine kinds keep their type, platform errors stay
 * the same object, and a foreign std exception becomes a plain Throwable. The precondition helpers
 * are checked for exception kind and exact text.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <typeinfo>

#include "Orvane/Runtime/Exceptions.h"

namespace orvane {
namespace {

// throw copies by static type, so E has to be the concrete kind. capture() is called inside the
// handler because std::current_exception() is null once no exception is being handled.
template <class E>
ErrorPtr thrownAndCaptured(E exception) {
    try {
        throw exception;
    } catch (...) {
        return capture(std::current_exception());
    }
}

// True for Base and for what derives from it; a null error gives false, since dynamic_cast passes
// null through.
template <class Base>
bool capturedIs(const ErrorPtr& error) {
    return dynamic_cast<const Base*>(error.get()) != nullptr;
}

TEST(Exceptions, EachKindHasItsNameAndParents) {
    struct Row {
        ErrorPtr error;
        const char* name;
        bool illegalState;
        bool illegalArgument;
    };
    // The flags cover parents too: a CancellationException is also an IllegalStateException, and a
    // NumberFormatException also an IllegalArgumentException. A handler for the narrower kind
    // therefore has to come before one for its parent.
    const Row rows[] = {
        {thrownAndCaptured(IllegalStateException()), "IllegalStateException", true, false},
        {thrownAndCaptured(CancellationException()), "CancellationException", true, false},
        {thrownAndCaptured(IllegalArgumentException()), "IllegalArgumentException", false, true},
        {thrownAndCaptured(NumberFormatException()), "NumberFormatException", false, true},
        {thrownAndCaptured(NullValueException()), "NullValueException", false, false},
        {thrownAndCaptured(TypeCastException()), "TypeCastException", false, false},
        {thrownAndCaptured(NoSuchElementException()), "NoSuchElementException", false, false},
        {thrownAndCaptured(UnsupportedOperationException()), "UnsupportedOperationException", false,
         false},
        {thrownAndCaptured(IndexOutOfBoundsException()), "IndexOutOfBoundsException", false, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const auto* throwable = dynamic_cast<const Throwable*>(row.error.get());
        // ASSERT leaves the test here, as the lines below dereference throwable.
        ASSERT_NE(throwable, nullptr);
        EXPECT_STREQ(throwable->name(), row.name);
        EXPECT_STREQ(throwable->what(), row.name);  // no message: the name
        EXPECT_EQ(capturedIs<IllegalStateException>(row.error), row.illegalState);
        EXPECT_EQ(capturedIs<IllegalArgumentException>(row.error), row.illegalArgument);
        EXPECT_NE(dynamic_cast<const std::exception*>(throwable), nullptr);
        EXPECT_EQ(row.error->domain(), kOrvaneErrorDomain);
    }
}

TEST(Exceptions, MessageAndCauseAreKept) {
    auto cause = makeError("NSURLErrorDomain", -1009, "offline");
    const IllegalStateException withBoth("broken state", cause);
    EXPECT_EQ(withBoth.message(), "broken state");
    EXPECT_STREQ(withBoth.what(), "broken state");
    EXPECT_EQ(withBoth.localizedDescription(), "broken state");
    // Pointers are compared: the very same error object is kept.
    EXPECT_EQ(withBoth.cause(), cause);
    EXPECT_EQ(withBoth.toString(), "IllegalStateException: broken state");

    const NoSuchElementException bare;
    // message() stays empty without a text, while what() falls back to the name; toString() then
    // leaves out the colon.
    EXPECT_FALSE(bare.message().has_value());
    EXPECT_EQ(bare.cause(), nullptr);
    EXPECT_EQ(bare.toString(), "NoSuchElementException");
}

TEST(Exceptions, CapturedThrowableRethrowsAsItsOwnKind) {
    ErrorPtr captured = thrownAndCaptured(NumberFormatException("For input string: \"x\""));
    try {
        rethrow(captured);
        // FAIL() returns from the test instead of throwing, so the handler below cannot swallow
        // it.
        FAIL() << "rethrow returned";
    } catch (const NumberFormatException& e) {
        EXPECT_STREQ(e.what(), "For input string: \"x\"");
    }
    // EXPECT_THROW accepts derived types, so the NumberFormatException passes as its parent.
    EXPECT_THROW(std::rethrow_exception(toExceptionPtr(captured)), IllegalArgumentException);
}

TEST(Exceptions, PlatformErrorsTravelThroughEngineCodeUnchanged) {
    ErrorPtr platform = makeError("NSURLErrorDomain", -1001, "timed out");
    try {
        rethrow(platform);
        FAIL() << "rethrow returned";
    } catch (const ErrorException& e) {
        // rethrow() carries the platform error inside an ErrorException, and capture() takes the
        // same object out again instead of wrapping it once more.
        EXPECT_EQ(e.error(), platform);
        EXPECT_EQ(capture(std::current_exception()), platform);
    }
}

TEST(Exceptions, ForeignExceptionsBecomeThrowables) {
    ErrorPtr captured = thrownAndCaptured(std::runtime_error("disk full"));
    const auto* throwable = dynamic_cast<const Throwable*>(captured.get());
    ASSERT_NE(throwable, nullptr);
    // The std type is lost: the name is the general one, and the text of what() becomes the
    // message.
    EXPECT_STREQ(throwable->name(), "Throwable");
    EXPECT_EQ(throwable->message(), "disk full");
    EXPECT_EQ(capture(nullptr), nullptr);
}

TEST(Exceptions, CancellationIsRecognised) {
    EXPECT_TRUE(isCancellation(std::make_exception_ptr(CancellationException())));
    // This is the parent kind of CancellationException, so the parent alone does not count as a
    // cancellation.
    EXPECT_FALSE(isCancellation(std::make_exception_ptr(IllegalStateException())));
    EXPECT_FALSE(isCancellation(nullptr));
}

// The caller names E, and F is deduced from the lambda. An exception of an unrelated kind is not
// caught here and leaves the test, which GoogleTest reports as a failure.
template <class E, class F>
void expectThrowsWithMessage(F action, const char* message) {
    try {
        action();
        ADD_FAILURE() << "nothing thrown, expected: " << message;
    } catch (const E& e) {
        EXPECT_STREQ(e.what(), message);
    }
}

TEST(Exceptions, PreconditionHelpersUseTheFixedMessages) {
    EXPECT_NO_THROW(require(true));
    EXPECT_NO_THROW(check(true));
    // The require helpers throw the argument kind and the check helpers the state kind. Both null
    // helpers share one text, so the kind is what tells them apart.
    expectThrowsWithMessage<IllegalArgumentException>([] { require(false); },
                                                      "Failed requirement.");
    expectThrowsWithMessage<IllegalStateException>([] { check(false); }, "Check failed.");
    expectThrowsWithMessage<IllegalArgumentException>([] { requireNotNull(std::optional<int>()); },
                                                      "Required value was null.");
    expectThrowsWithMessage<IllegalStateException>([] { checkNotNull(std::shared_ptr<int>()); },
                                                   "Required value was null.");

    std::optional<int> some = 4;
    // Equal addresses show that the helper returns a reference to the caller's object, not a copy.
    EXPECT_EQ(&requireNotNull(some), &some);
    EXPECT_EQ(*checkNotNull(std::make_shared<int>(7)), 7);
}

}  // namespace
}  // namespace orvane
