#pragma once
// The recorder that writes every message to the system log, subsystem = the main bundle's
// identifier, category "logs".

#include <memory>
#include <string>

#include "Platform/OSLog/OSLog.h"
#include "VeltraMobileSDK/Sources/Core/DiagnosticMessage.h"

class DiagnosticConsole final : public DiagnosticRecorder {
  public:
    explicit DiagnosticConsole(std::string subsystem);

    const OSLog& oslog() const { return oslog_; }
    const std::shared_ptr<DispatchQueue>& queue() const override { return queue_; }
    // Writes the message's display form, never redacted.
    void record(const DiagnosticMessage& message) override;

    static OSLogType logType(VKTDiagnosticLevel level);

  private:
    OSLog oslog_;
    std::shared_ptr<DispatchQueue> queue_;
};
