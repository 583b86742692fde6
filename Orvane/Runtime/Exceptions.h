#pragma once
// The engine's exceptions: one hierarchy rooted at Throwable. Each is thrown by value and is at
// the same time an Error, so it travels as an ErrorPtr wherever a failure becomes a value.

#include <exception>
#include <memory>
#include <optional>
#include <string>

#include "Platform/Foundation/Error.h"

namespace orvane {

inline constexpr const char* kOrvaneErrorDomain = "orvane";

class Throwable : public Error {
  public:
    static constexpr const char* kName = "Throwable";

    explicit Throwable(std::optional<std::string> message = std::nullopt, ErrorPtr cause = nullptr);

    const std::optional<std::string>& message() const { return message_; }
    ErrorPtr cause() const { return underlyingError(); }

    // The kind's simple name, as shown in logs ("IllegalStateException").
    virtual const char* name() const { return kName; }
    // A copy of the dynamic type, for keeping the exception as a value.
    virtual std::shared_ptr<const Throwable> clone() const;
    // Throws a copy of the dynamic type.
    [[noreturn]] virtual void raise() const;

    // The message, else the kind's name.
    const char* what() const noexcept override;
    std::string localizedDescription() const override;
    // "Name: message", or the name alone.
    std::string toString() const;

  private:
    std::optional<std::string> message_;
};

// Gives a kind its name, clone() and raise(): `class X : public ThrowableKind<X, Base>`.
template <class Self, class Base>
class ThrowableKind : public Base {
  public:
    using Base::Base;

    const char* name() const override { return Self::kName; }
    std::shared_ptr<const Throwable> clone() const override {
        return std::make_shared<const Self>(static_cast<const Self&>(*this));
    }
    [[noreturn]] void raise() const override { throw static_cast<const Self&>(*this); }
};

#define ORVANE_THROWABLE_KIND(Kind, Base)               \
    class Kind : public ThrowableKind<Kind, Base> {     \
      public:                                           \
        static constexpr const char* kName = #Kind;     \
        using ThrowableKind<Kind, Base>::ThrowableKind; \
    }

ORVANE_THROWABLE_KIND(IllegalStateException, Throwable);
ORVANE_THROWABLE_KIND(IllegalArgumentException, Throwable);
ORVANE_THROWABLE_KIND(NumberFormatException, IllegalArgumentException);
ORVANE_THROWABLE_KIND(NullValueException, Throwable);
ORVANE_THROWABLE_KIND(TypeCastException, Throwable);
ORVANE_THROWABLE_KIND(NoSuchElementException, Throwable);
ORVANE_THROWABLE_KIND(UnsupportedOperationException, Throwable);
ORVANE_THROWABLE_KIND(IndexOutOfBoundsException, Throwable);
// An operation that a kind does not offer ("An operation is not implemented.").
ORVANE_THROWABLE_KIND(NotImplementedError, Throwable);
// Asynchronous work was cancelled. Counts as an illegal state wherever errors are sorted by kind.
ORVANE_THROWABLE_KIND(CancellationException, IllegalStateException);

// A platform error (one that is not a Throwable) thrown through engine code. capture() gives the
// original error back.
class ErrorException : public ThrowableKind<ErrorException, Throwable> {
  public:
    static constexpr const char* kName = "ErrorException";
    explicit ErrorException(ErrorPtr error);
    const ErrorPtr& error() const { return error_; }

  private:
    ErrorPtr error_;
};

// The failure of `error` as a value: a Throwable keeps its kind, a platform error stays itself,
// any other exception becomes a Throwable with its what() as message.
ErrorPtr capture(std::exception_ptr error);
// Throws `error` again: a Throwable as its own kind, any other error as ErrorException.
[[noreturn]] void rethrow(const ErrorPtr& error);
// The exception_ptr form of an error value, for code that carries std::exception_ptr.
std::exception_ptr toExceptionPtr(const ErrorPtr& error);

// True when the exception is a CancellationException.
bool isCancellation(const std::exception_ptr& error);

// The engine's precondition helpers and their fixed messages.
inline constexpr const char* kRequiredValueWasNull = "Required value was null.";
inline constexpr const char* kFailedRequirement = "Failed requirement.";
inline constexpr const char* kCheckFailed = "Check failed.";

// IllegalArgumentException("Failed requirement.") unless `condition`.
void require(bool condition);
// IllegalStateException("Check failed.") unless `condition`.
void check(bool condition);

// The value (a reference to an lvalue, a moved copy of a temporary), or
// IllegalArgumentException("Required value was null.").
template <class T>
T requireNotNull(T&& value) {
    if (!value)
        throw IllegalArgumentException(kRequiredValueWasNull);
    return std::forward<T>(value);
}

// The value, or IllegalStateException("Required value was null.").
template <class T>
T checkNotNull(T&& value) {
    if (!value)
        throw IllegalStateException(kRequiredValueWasNull);
    return std::forward<T>(value);
}

}  // namespace orvane
