#pragma once
// The logger the client hands to the engine: each of the engine's five log calls becomes the SDK's
// log call of the same level, under the engine's tag.

#include <string>

#include "Orvane/Host/Logger.h"

class OrvaneLogger final : public orvane::Logger {
  public:
    void verbose(const std::string& tag, const std::string& msg, const ErrorPtr& error) override;
    void debug(const std::string& tag, const std::string& msg, const ErrorPtr& error) override;
    void info(const std::string& tag, const std::string& msg, const ErrorPtr& error) override;
    void warn(const std::string& tag, const std::string& msg, const ErrorPtr& error) override;
    void error(const std::string& tag, const std::string& msg, const ErrorPtr& error) override;

    // The message as written: without an error the engine's message; with one, the message,
    // ": ", the error's description, " - " and its stack trace (empty where the engine keeps
    // none).
    static std::string message(const std::string& msg, const ErrorPtr& error);
};
