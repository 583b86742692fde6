#pragma once
// Where failures go that nobody handles: a launched task without an error handler, a stream
// error without an onError. One handler for the process; the last one installed wins.

#include <exception>
#include <functional>

namespace orvane {

using UncaughtErrorHandler = std::function<void(std::exception_ptr)>;

// Installs the handler; an empty one restores the default, which writes the error to stderr.
void setUncaughtErrorHandler(UncaughtErrorHandler handler);
// Passes `error` to the installed handler. Cancellations are not failures and are dropped.
void reportUncaughtError(std::exception_ptr error);

}  // namespace orvane
