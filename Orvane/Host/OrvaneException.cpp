#include "Orvane/Host/OrvaneException.h"

#include "Orvane/Host/Logger.h"
#include "Orvane/Host/ResponseException.h"
#include "Orvane/Http/HttpErrors.h"
#include "Orvane/Model/Response/ErrorResponse.h"
#include "Orvane/Model/SerializationException.h"
#include "Platform/Foundation/NoDestructor.h"
#include "Platform/URLLoading/URLError.h"

namespace orvane {

OrvaneException::Communication::NotImplemented::NotImplemented()
    : ThrowableKind("NotImplemented", std::make_shared<const UnsupportedOperationException>()) {}

std::shared_ptr<const OrvaneException::Communication::NotImplemented>
OrvaneException::Communication::NotImplemented::shared() {
    static const NoDestructor<std::shared_ptr<const NotImplemented>> instance(
        std::make_shared<const NotImplemented>());
    return *instance;
}

std::shared_ptr<const OrvaneException::Validation> OrvaneException::Validation::shared() {
    static const NoDestructor<std::shared_ptr<const OrvaneException::Validation>> instance(
        std::make_shared<const Validation>());
    return *instance;
}

namespace {

std::string responseExceptionMessage(const Failure& failure, bool general) {
    if (general)
        return "general failure";
    if (const auto* internal = std::get_if<InternalFailure>(&failure))
        return "internal failure: " + internal->message.value_or("null");
    const auto& http = std::get<HttpFailure>(failure);
    return "http failure: " + std::to_string(http.code) + ", " +
           (http.failureResponse ? writeJson(*http.failureResponse) : std::string("null"));
}

}  // namespace

ResponseException::ResponseException(Failure failure, bool general)
    : ThrowableKind(responseExceptionMessage(failure, general),
                    std::holds_alternative<InternalFailure>(failure)
                        ? std::get<InternalFailure>(failure).exception
                        : nullptr),
      failure_(std::move(failure)) {}

namespace {

using Communication = OrvaneException::Communication;

template <class T>
bool is(const ErrorPtr& error) {
    return dynamic_cast<const T*>(error.get()) != nullptr;
}

std::optional<std::string> messageOf(const ErrorPtr& error) {
    if (const auto* throwable = dynamic_cast<const Throwable*>(error.get()))
        return throwable->message();
    return error->localizedDescription();
}

std::shared_ptr<const Communication> handleHttpFailure(const HttpFailure& failure) {
    std::optional<ZTErrorResponse> errorResponse;
    if (failure.failureResponse) {
        try {
            errorResponse = decodeJson<ZTErrorResponse>(*failure.failureResponse);
        } catch (const SerializationException&) {
            // Not the server's error document: the status alone describes the failure.
        }
    }
    if (errorResponse && !errorResponse->errorDetails.empty())
        return std::make_shared<const Communication::Internal>(errorResponse->localizedValue,
                                                               nullptr);
    return std::make_shared<const Communication::Network>(
        failure.code, errorResponse ? errorResponse->localizedValue : std::nullopt);
}

std::shared_ptr<const Communication> handleInternalFailure(const InternalFailure& failure) {
    const ErrorPtr& cause = failure.exception;
    if (is<SerializationException>(cause))
        return std::make_shared<const Communication::IncorrectResponse>(cause);
    if (is<CancellationException>(cause))
        return std::make_shared<const Communication::Cancelled>(cause);
    if (isConnectionException(cause))
        return std::make_shared<const Communication::Connection>(failure.message, cause);
    return std::make_shared<const Communication::Internal>(failure.message, cause);
}

const HttpRequestFailure* requestFailure(const ErrorPtr& error) {
    if (const auto* failure = dynamic_cast<const HttpRequestFailure*>(error.get()))
        return failure;
    return dynamic_cast<const HttpRequestFailure*>(error->underlyingError().get());
}

}  // namespace

bool isConnectionException(const ErrorPtr& error) {
    if (!error)
        return false;
    if (is<SocketTimeoutException>(error) || is<ConnectTimeoutException>(error))
        return true;
    const HttpRequestFailure* failure = requestFailure(error);
    return failure && failure->origin() && failure->origin()->domain() == NSURLErrorDomain;
}

std::shared_ptr<const OrvaneException::Communication> orvaneException(const Failure& failure) {
    if (const auto* http = std::get_if<HttpFailure>(&failure))
        return handleHttpFailure(*http);
    return handleInternalFailure(std::get<InternalFailure>(failure));
}

OrvaneExceptionPtr orvaneException(const ErrorPtr& error) {
    if (auto own = std::dynamic_pointer_cast<const OrvaneException>(error))
        return own;
    if (is<IllegalStateException>(error))
        return std::make_shared<const OrvaneException::IllegalState>(messageOf(error), error);
    if (is<IllegalArgumentException>(error))
        return std::make_shared<const OrvaneException::IllegalArgument>(messageOf(error), error);
    if (const auto* response = dynamic_cast<const ResponseException*>(error.get()))
        return orvaneException(response->failure());
    Logger::companion().error("Unexpected", "Unexpected error occurred", error);
    return std::make_shared<const OrvaneException::Unexpected>(
        error ? messageOf(error) : std::nullopt, error);
}

OrvaneExceptionPtr orvaneException(std::exception_ptr error) {
    return orvaneException(capture(std::move(error)));
}

}  // namespace orvane
