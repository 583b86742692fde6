#include "Orvane/Engine/Engine.h"

#include "Orvane/Host/OrvaneException.h"
#include "Orvane/Host/ResponseException.h"
#include "Orvane/Runtime/Exceptions.h"

namespace orvane {

bool isServerOutOfReach(const ErrorPtr& error) {
    const auto* response = dynamic_cast<const ResponseException*>(error.get());
    const auto* internal = response ? std::get_if<InternalFailure>(&response->failure()) : nullptr;
    return internal && isConnectionException(internal->exception);
}

void logEngineError(const ViewId& viewId, const ErrorPtr& error) {
    const auto* throwable = dynamic_cast<const Throwable*>(error.get());
    const std::string message = throwable
                                    ? throwable->message().value_or("null")
                                    : (error ? error->localizedDescription() : std::string("null"));
    const std::string text = "Error during handling task for view with id: " + viewId.toString() +
                             ".\nMessage: " + message;
    // Input the server's checks refused goes back to the form, which shows why, and a server out
    // of reach (the network off) is what the screen's error says: no fault of the program.
    const auto* refused = dynamic_cast<const ClientErrorException*>(error.get());
    const auto* http = refused ? std::get_if<HttpFailure>(&refused->failure()) : nullptr;
    if ((http && http->code == 422) || isServerOutOfReach(error))
        Logger::companion().info("Engine", text, error);
    else
        Logger::companion().error("Engine", text, error);
}

}  // namespace orvane
