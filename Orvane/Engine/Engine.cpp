#include "Orvane/Engine/Engine.h"

#include "Orvane/Runtime/Exceptions.h"

namespace orvane {

void logEngineError(const ViewId& viewId, const ErrorPtr& error) {
    const auto* throwable = dynamic_cast<const Throwable*>(error.get());
    const std::string message = throwable
                                    ? throwable->message().value_or("null")
                                    : (error ? error->localizedDescription() : std::string("null"));
    Logger::companion().error("Engine",
                              "Error during handling task for view with id: " + viewId.toString() +
                                  ".\nMessage: " + message,
                              error);
}

}  // namespace orvane
