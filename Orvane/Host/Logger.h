#pragma once
// The host's logger and the process-wide logger every engine component writes through. Until a
// built application installs the host's logger, lines go to standard output.

#include <memory>
#include <string>

#include "Platform/Foundation/Error.h"

namespace orvane {

// Implemented by the host. Called from any engine thread, in any order, also concurrently.
class Logger {
  public:
    virtual ~Logger() = default;

    virtual void verbose(const std::string& tag, const std::string& msg,
                         const ErrorPtr& error = nullptr) = 0;
    virtual void debug(const std::string& tag, const std::string& msg = {},
                       const ErrorPtr& error = nullptr) = 0;
    virtual void info(const std::string& tag, const std::string& msg = {},
                      const ErrorPtr& error = nullptr) = 0;
    virtual void warn(const std::string& tag, const std::string& msg = {},
                      const ErrorPtr& error = nullptr) = 0;
    virtual void error(const std::string& tag, const std::string& msg = {},
                       const ErrorPtr& error = nullptr) = 0;

    // Traces the engine's reactive streams: debug under the tag "RX".
    void rx(const std::string& msg) { debug("RX", msg); }

    // The process-wide logger: forwards each call to whichever logger is installed at that moment.
    static Logger& companion();
    // Installs `logger` for the whole process (the last call wins); nullptr restores the default.
    static void init(std::shared_ptr<Logger> logger);
    static std::shared_ptr<Logger> current();
};

// "LEVEL :: tag :: message[ :: Error= text]" on standard output, one line per call.
class DefaultLogger final : public Logger {
  public:
    void verbose(const std::string& tag, const std::string& msg, const ErrorPtr& error) override;
    void debug(const std::string& tag, const std::string& msg, const ErrorPtr& error) override;
    void info(const std::string& tag, const std::string& msg, const ErrorPtr& error) override;
    void warn(const std::string& tag, const std::string& msg, const ErrorPtr& error) override;
    void error(const std::string& tag, const std::string& msg, const ErrorPtr& error) override;

    // The line (without its line end) a call writes.
    static std::string line(const char* level, const std::string& tag, const std::string& msg,
                            const ErrorPtr& error);
};

// The text form of an error in log lines: "Kind: message" for engine errors, else the
// description.
std::string errorText(const ErrorPtr& error);

}  // namespace orvane
