#include "Orvane/Host/Logger.h"

#include <atomic>
#include <cstdio>

#include "Orvane/Runtime/Exceptions.h"
#include "Platform/Foundation/NoDestructor.h"

namespace orvane {
namespace {

// Outlives static destruction: the engine's pool threads may still log while exit runs.
std::atomic<std::shared_ptr<Logger>>& slot() {
    static NoDestructor<std::atomic<std::shared_ptr<Logger>>> installed(
        std::make_shared<DefaultLogger>());
    return *installed;
}

class Companion final : public Logger {
  public:
    void verbose(const std::string& tag, const std::string& msg, const ErrorPtr& error) override {
        current()->verbose(tag, msg, error);
    }
    void debug(const std::string& tag, const std::string& msg, const ErrorPtr& error) override {
        current()->debug(tag, msg, error);
    }
    void info(const std::string& tag, const std::string& msg, const ErrorPtr& error) override {
        current()->info(tag, msg, error);
    }
    void warn(const std::string& tag, const std::string& msg, const ErrorPtr& error) override {
        current()->warn(tag, msg, error);
    }
    void error(const std::string& tag, const std::string& msg, const ErrorPtr& error) override {
        current()->error(tag, msg, error);
    }
};

void writeLine(const char* level, const std::string& tag, const std::string& msg,
               const ErrorPtr& error) {
    const std::string text = DefaultLogger::line(level, tag, msg, error) + "\n";
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fflush(stdout);
}

}  // namespace

Logger& Logger::companion() {
    static NoDestructor<Companion> companion;
    return *companion;
}

void Logger::init(std::shared_ptr<Logger> logger) {
    slot().store(logger ? std::move(logger) : std::make_shared<DefaultLogger>());
}

std::shared_ptr<Logger> Logger::current() {
    return slot().load();
}

std::string errorText(const ErrorPtr& error) {
    if (!error)
        return "null";
    if (const auto* throwable = dynamic_cast<const Throwable*>(error.get()))
        return throwable->toString();
    return error->localizedDescription();
}

std::string DefaultLogger::line(const char* level, const std::string& tag, const std::string& msg,
                                const ErrorPtr& error) {
    std::string text = std::string(level) + " :: " + tag + " :: " + msg;
    if (error)
        text += " :: Error= " + errorText(error);
    return text;
}

void DefaultLogger::verbose(const std::string& tag, const std::string& msg, const ErrorPtr& error) {
    writeLine("VERBOSE", tag, msg, error);
}
void DefaultLogger::debug(const std::string& tag, const std::string& msg, const ErrorPtr& error) {
    writeLine("DEBUG", tag, msg, error);
}
void DefaultLogger::info(const std::string& tag, const std::string& msg, const ErrorPtr& error) {
    writeLine("INFO", tag, msg, error);
}
void DefaultLogger::warn(const std::string& tag, const std::string& msg, const ErrorPtr& error) {
    writeLine("WARN", tag, msg, error);
}
void DefaultLogger::error(const std::string& tag, const std::string& msg, const ErrorPtr& error) {
    writeLine("ERROR", tag, msg, error);
}

}  // namespace orvane
