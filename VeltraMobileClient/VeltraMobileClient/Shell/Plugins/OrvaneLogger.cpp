#include "VeltraMobileClient/VeltraMobileClient/Shell/Plugins/OrvaneLogger.h"

#include "VeltraMobileSDK/Sources/Core/VKTLog.h"

std::string OrvaneLogger::message(const std::string& msg, const ErrorPtr& error) {
    if (!error)
        return msg;
    // Engine exceptions carry no recorded stack here, so the trace is empty.
    return msg + ": " + orvane::errorText(error) + " - ";
}

// The message is formed only when the level passes the SDK's filter.
void OrvaneLogger::verbose(const std::string& tag, const std::string& msg, const ErrorPtr& error) {
    VKTLogVerbose(tag, [&] { return message(msg, error); });
}
void OrvaneLogger::debug(const std::string& tag, const std::string& msg, const ErrorPtr& error) {
    VKTLogDebug(tag, [&] { return message(msg, error); });
}
void OrvaneLogger::info(const std::string& tag, const std::string& msg, const ErrorPtr& error) {
    VKTLogInfo(tag, [&] { return message(msg, error); });
}
void OrvaneLogger::warn(const std::string& tag, const std::string& msg, const ErrorPtr& error) {
    VKTLogWarning(tag, [&] { return message(msg, error); });
}
void OrvaneLogger::error(const std::string& tag, const std::string& msg, const ErrorPtr& error) {
    VKTLogError(tag, [&] { return message(msg, error); });
}
