/*
 * Carries failures between thrown exceptions and ErrorPtr values. capture() turns an exception
 * into a value; rethrow() throws it again, a Throwable through its virtual raise() and any other
 * error wrapped in ErrorException. Since capture() unwraps that wrapper, a platform error comes
 * back from the round trip as the same object.
 */
#include "Orvane/Runtime/Exceptions.h"

#include <fmt/format.h>

namespace orvane {

namespace {

UserInfo userInfoFor(const std::optional<std::string>& message, ErrorPtr cause) {
    UserInfo info;
    if (message)
        info[NSLocalizedDescriptionKey] = *message;
    if (cause)
        info[NSUnderlyingErrorKey] = std::move(cause);
    return info;
}

}  // namespace

// The base is built before message_, so userInfoFor() reads the message before it is moved away.
Throwable::Throwable(std::optional<std::string> message, ErrorPtr cause)
    : Error(kOrvaneErrorDomain, 0, userInfoFor(message, std::move(cause))),
      message_(std::move(message)) {}

std::shared_ptr<const Throwable> Throwable::clone() const {
    return std::make_shared<const Throwable>(*this);
}

void Throwable::raise() const {
    // A throw expression copies the static type, so kinds override raise() to avoid being sliced
    // to Throwable.
    throw *this;
}

const char* Throwable::what() const noexcept {
    return message_ ? message_->c_str() : name();
}

std::string Throwable::localizedDescription() const {
    return what();
}

std::string Throwable::toString() const {
    return message_ ? fmt::format("{}: {}", name(), *message_) : std::string(name());
}

// A null error gives no message, so what() falls back to the kind's name.
ErrorException::ErrorException(ErrorPtr error)
    : ThrowableKind(
          error ? std::optional<std::string>(error->localizedDescription()) : std::nullopt, error),
      error_(std::move(error)) {}

ErrorPtr capture(std::exception_ptr error) {
    if (!error)
        return nullptr;
    // The handlers go from the most derived type down: ErrorException is also a Throwable, so
    // testing Throwable first would return a clone of the wrapper instead of the platform error
    // inside it.
    try {
        std::rethrow_exception(error);
    } catch (const ErrorException& e) {
        return e.error() ? e.error() : e.clone();
    } catch (const Throwable& e) {
        return e.clone();
    } catch (const Error& e) {
        return std::make_shared<const Error>(e);
    } catch (const std::exception& e) {
        return std::make_shared<const Throwable>(e.what());
    } catch (...) {
        return std::make_shared<const Throwable>("Unknown exception");
    }
}

void rethrow(const ErrorPtr& error) {
    // A null error fails this cast too and leaves as an ErrorException that holds null.
    if (auto throwable = std::dynamic_pointer_cast<const Throwable>(error))
        throwable->raise();
    throw ErrorException(error);
}

std::exception_ptr toExceptionPtr(const ErrorPtr& error) {
    if (!error)
        return nullptr;
    try {
        rethrow(error);
    } catch (...) {
        return std::current_exception();
    }
}

bool isCancellation(const std::exception_ptr& error) {
    if (!error)
        return false;
    try {
        std::rethrow_exception(error);
    } catch (const CancellationException&) {
        return true;
    } catch (...) {
        return false;
    }
}

void require(bool condition) {
    if (!condition)
        throw IllegalArgumentException(kFailedRequirement);
}

void check(bool condition) {
    if (!condition)
        throw IllegalStateException(kCheckFailed);
}

}  // namespace orvane
