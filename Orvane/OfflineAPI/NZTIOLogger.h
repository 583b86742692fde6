#pragma once
// The offline tree's log: the engine's offline client forwards it to the engine's logger under
// the tag "NZTIO"; a host may write its own.

#include <string>

#include "Platform/Foundation/Error.h"

namespace orvane {

class NZTIOLogger {
  public:
    virtual ~NZTIOLogger() = default;
    virtual void verbose(const std::string& message, const ErrorPtr& error) = 0;
    virtual void debug(const std::string& message, const ErrorPtr& error) = 0;
    virtual void info(const std::string& message, const ErrorPtr& error) = 0;
    virtual void warn(const std::string& message, const ErrorPtr& error) = 0;
    virtual void error(const std::string& message, const ErrorPtr& error) = 0;
};

}  // namespace orvane

using OrvaneNZTIOLogger = orvane::NZTIOLogger;
