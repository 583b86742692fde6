/*
 * Maps a message's level to a system log type and writes it on the caller's thread; record() does
 * not switch to queue_ itself.
 */
#include "VeltraMobileSDK/Sources/Core/DiagnosticConsole.h"

#include "Platform/Foundation/Dispatch.h"

DiagnosticConsole::DiagnosticConsole(std::string subsystem)
    : oslog_(std::move(subsystem), "logs"),
      queue_(DispatchQueue::make("com.veltra.VKTDiagnosticsConsole")) {}

OSLogType DiagnosticConsole::logType(VKTDiagnosticLevel level) {
    switch (level) {
        case VKTDiagnosticLevel::error:
            return OSLogType::error;
        case VKTDiagnosticLevel::warning:
            // The system log has no warning type; its default type ranks between info and error.
            return OSLogType::defaultType;
        case VKTDiagnosticLevel::info:
            return OSLogType::info;
        // A silent message is still written, as debug.
        case VKTDiagnosticLevel::silent:
        case VKTDiagnosticLevel::debug:
        case VKTDiagnosticLevel::verbose:
            return OSLogType::debug;
    }
    return OSLogType::debug;
}

void DiagnosticConsole::record(const DiagnosticMessage& message) {
    os_log_with_type(oslog_, logType(message.level), message.description());
}
