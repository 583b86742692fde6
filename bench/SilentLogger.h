#pragma once
// A host logger that drops every line, for benchmarks whose paths log: the lines would dominate
// the time measured.

#include <memory>
#include <string>

#include "Orvane/Host/Logger.h"

class SilentLogger final : public orvane::Logger {
  public:
    void verbose(const std::string&, const std::string&, const ErrorPtr&) override {}
    void debug(const std::string&, const std::string&, const ErrorPtr&) override {}
    void info(const std::string&, const std::string&, const ErrorPtr&) override {}
    void warn(const std::string&, const std::string&, const ErrorPtr&) override {}
    void error(const std::string&, const std::string&, const ErrorPtr&) override {}

    // Installs a silent logger as the host's.
    static void install() { orvane::Logger::init(std::make_shared<SilentLogger>()); }
};
