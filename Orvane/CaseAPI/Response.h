#pragma once
// The result of every case API call: Success with the value and the typed response headers, or a
// failure that suits any call: HttpFailure (the server answered with a failure status) or
// InternalFailure (anything else went wrong). Results compare by identity, so none of them has
// value equality.

#include <cstdint>
#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <variant>

#include "Orvane/CaseAPI/HeadersContainer.h"
#include "Orvane/Model/Json.h"
#include "Orvane/Runtime/Exceptions.h"
#include "Orvane/Runtime/Task.h"

namespace orvane {

template <class T, class H>
struct Success {
    Success(T value, std::shared_ptr<const H> headers, std::int32_t code = 200)
        : value(std::move(value)), headers(std::move(headers)), code(code) {}
    // No headers and the code 200.
    explicit Success(T value) requires std::is_same_v<H, HeadersContainer::Empty>
        : Success(std::move(value), HeadersContainer::Empty::shared()) {}

    T value;
    std::shared_ptr<const H> headers;
    std::int32_t code = 200;
};

template <class T>
Success(T) -> Success<T, HeadersContainer::Empty>;

struct HttpFailure {
    explicit HttpFailure(std::int32_t code,
                         std::optional<JsonElement> failureResponse = std::nullopt)
        : code(code), failureResponse(std::move(failureResponse)) {}

    std::int32_t code;
    // The error body as JSON, none when it did not parse.
    std::optional<JsonElement> failureResponse;
};

struct InternalFailure {
    InternalFailure(std::optional<std::string> message, ErrorPtr exception)
        : message(std::move(message)), exception(std::move(exception)) {}

    std::optional<std::string> message;
    ErrorPtr exception;
};

// Either failure: the result of any call, whatever its value and headers types.
using Failure = std::variant<HttpFailure, InternalFailure>;

// InternalFailure(message of the exception, the exception).
InternalFailure toFailure(const std::exception_ptr& exception);
InternalFailure toFailure(const ErrorPtr& exception);

// Reading the headers of a failure throws IllegalStateException with this text.
inline constexpr const char* kFailuresHaveNoHeaders = "Failures does not have headers";

template <class T, class H>
class Response {
  public:
    using Value = T;
    using Headers = H;

    Response(Success<T, H> success) : kind_(std::move(success)) {}
    Response(HttpFailure failure) : kind_(std::move(failure)) {}
    Response(InternalFailure failure) : kind_(std::move(failure)) {}
    Response(Failure failure)
        : kind_(std::visit([](auto&& kind) -> Kind { return std::move(kind); },
                           std::move(failure))) {}

    bool isSuccess() const { return kind_.index() == 0; }
    bool isFailure() const { return !isSuccess(); }
    // Null unless the response is of that kind.
    const Success<T, H>* success() const { return std::get_if<Success<T, H>>(&kind_); }
    Success<T, H>* success() { return std::get_if<Success<T, H>>(&kind_); }
    const HttpFailure* httpFailure() const { return std::get_if<HttpFailure>(&kind_); }
    const InternalFailure* internalFailure() const { return std::get_if<InternalFailure>(&kind_); }
    // The failure, or none for a success.
    std::optional<Failure> failure() const {
        if (const auto* http = httpFailure()) {
            return *http;
        }
        if (const auto* internal = internalFailure()) {
            return *internal;
        }
        return std::nullopt;
    }

    // The response headers of a success; throws IllegalStateException for a failure.
    const std::shared_ptr<const H>& headers() const {
        if (const auto* s = success()) {
            return s->headers;
        }
        throw IllegalStateException(kFailuresHaveNoHeaders);
    }

    template <class F>
    decltype(auto) visit(F&& f) const {
        return std::visit(std::forward<F>(f), kind_);
    }

  private:
    using Kind = std::variant<Success<T, H>, HttpFailure, InternalFailure>;
    Kind kind_;
};

// A task that completes at once with the value.
template <class T>
Task<T> readyTask(T value) {
    co_return value;
}

}  // namespace orvane
