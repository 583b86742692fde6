/*
 * Holds the outcome of an operation: a value or a non-null error, never both. The constructors
 * convert implicitly, so a function can return either one directly, and the caller must test
 * isSuccess() before value() or error(), as each accessor checks that its side is the one held.
 */
#pragma once
// A value or an error, handed to completion handlers.

#include <utility>
#include <variant>

#include "Platform/Foundation/Error.h"
#include "Platform/Foundation/Precondition.h"

// Discarding a Result drops its error unseen, so the compiler warns about it.
template <class T>
class [[nodiscard]] Result {
  public:
    Result(T value) : storage_(std::in_place_index<0>, std::move(value)) {}
    // The check reads the stored pointer because the parameter has been moved from by then.
    Result(ErrorPtr error) : storage_(std::in_place_index<1>, std::move(error)) {
        veltra::precondition(std::get<1>(storage_) != nullptr, "Result made from a null error");
    }

    bool isSuccess() const { return storage_.index() == 0; }
    explicit operator bool() const { return isSuccess(); }

    const T& value() const& {
        veltra::precondition(isSuccess(), "Result::value() on a failure");
        return std::get<0>(storage_);
    }
    T& value() & {
        veltra::precondition(isSuccess(), "Result::value() on a failure");
        return std::get<0>(storage_);
    }
    // Called on a temporary or a moved Result, so the value can be moved out and not copied.
    T&& value() && {
        veltra::precondition(isSuccess(), "Result::value() on a failure");
        return std::get<0>(std::move(storage_));
    }
    const ErrorPtr& error() const {
        veltra::precondition(!isSuccess(), "Result::error() on a success");
        return std::get<1>(storage_);
    }

  private:
    std::variant<T, ErrorPtr> storage_;
};

// With no value to store, the error pointer alone tells the outcome: null means success. That is
// why a null error is refused below; it would read as a success.
template <>
class [[nodiscard]] Result<void> {
  public:
    Result() = default;
    Result(ErrorPtr error) : error_(std::move(error)) {
        veltra::precondition(error_ != nullptr, "Result made from a null error");
    }
    static Result success() { return Result(); }

    bool isSuccess() const { return error_ == nullptr; }
    explicit operator bool() const { return isSuccess(); }
    const ErrorPtr& error() const {
        veltra::precondition(!isSuccess(), "Result::error() on a success");
        return error_;
    }

  private:
    ErrorPtr error_;
};
