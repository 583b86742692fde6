#pragma once
// The card-payment plug-in's logging into the SDK's log (VKTDiagnostics), in two layouts:
//
// - the object layer (configuration, reader controller, authorisation, gateway queries, stored
//   transactions): tag "SDK-OBJ-C", "<file>:<line>    <function>: <message>" at info or error,
//   entry and exit traces "<file>:<line> >> <function> " / "<< " at info, through the
//   HALDEN_LOG_* statements below, which test the level before they build any text;
// - the plug-in layer (page and application plug-ins): tag "SDK-SWIFT",
//   "<file>:<line, 3 digits at least><marker><function>: <message>" through LogEnter, LogInfo,
//   LogExit (debug), LogError and LogWarning.
//
// The relay of the reader SDK's own log writes with the tag "SDK-TAVRIX". Neither layer logs
// card data, the configuration or the account token.

#include <source_location>
#include <string>
#include <string_view>

#include "Platform/Foundation/Error.h"
#include "VeltraMobileSDK/Sources/Core/VKTLog.h"

namespace HaldenCCProcessing_Device {

// The tags of the plug-in's three sources.
struct Log {
    static constexpr const char* OBJC_TAG = "SDK-OBJ-C";
    static constexpr const char* SWIFT_TAG = "SDK-SWIFT";
    static constexpr const char* TAVRIX_TAG = "SDK-TAVRIX";

    // The object layer's prefixes, followed by `text`.
    static std::string addPre(std::string_view file, int line, std::string_view function,
                              std::string_view text);
    static std::string addEnterPre(std::string_view file, int line, std::string_view function,
                                   std::string_view text);
    static std::string addExitPre(std::string_view file, int line, std::string_view function,
                                  std::string_view text);
};

// "ConnectToDevice.cpp" of a compiler's file path.
std::string_view fileName(std::string_view path);
// The object layer's function name: "-[ConnectToDevice initializeSDK]" of a compiler's
// "void ConnectToDevice::initializeSDK()", "+[...]" for a static member function.
std::string objectLayerFunctionName(std::string_view prettyFunction);

// An error's description in a log line, "nil" for none.
std::string errorText(const ErrorPtr& error);

enum class ObjectLayerLine { message, enter, exit };
// Builds and writes one object-layer line; the statements below have tested the level. The
// function's name comes from __PRETTY_FUNCTION__: clang's source_location gives the bare name.
void writeObjectLayerLine(VKTDiagnosticLevel level, ObjectLayerLine kind,
                          const std::source_location& where, std::string_view prettyFunction,
                          std::string_view message);

}  // namespace HaldenCCProcessing_Device

// The plug-in layer. `functionName` is the operation's name ("CardAuthorize(_:promise:)").
void LogEnter(std::string_view message, std::string_view functionName,
              std::source_location where = std::source_location::current());
void LogInfo(std::string_view message, std::string_view functionName,
             std::source_location where = std::source_location::current());
void LogExit(std::string_view message, std::string_view functionName,
             std::source_location where = std::source_location::current());
void LogError(std::string_view message, std::string_view functionName,
              std::source_location where = std::source_location::current());
void LogWarning(std::string_view message, std::string_view functionName,
                std::source_location where = std::source_location::current());

// The object layer's statements: the message is an expression of text, evaluated only when the
// level lets the line through.
#define HALDEN_OBJC_LOG(level, kind, text)                                             \
    do {                                                                               \
        if (VKTDiagnostics::shared()->unsafeLevel() >= (level))                        \
            ::HaldenCCProcessing_Device::writeObjectLayerLine(                         \
                (level), (kind), std::source_location::current(), __PRETTY_FUNCTION__, \
                std::string(text));                                                    \
    } while (false)
#define HALDEN_LOG_INFO(text)                 \
    HALDEN_OBJC_LOG(VKTDiagnosticLevel::info, \
                    ::HaldenCCProcessing_Device::ObjectLayerLine::message, text)
#define HALDEN_LOG_ERROR(text)                 \
    HALDEN_OBJC_LOG(VKTDiagnosticLevel::error, \
                    ::HaldenCCProcessing_Device::ObjectLayerLine::message, text)
#define HALDEN_LOG_ENTER()                                                                         \
    HALDEN_OBJC_LOG(VKTDiagnosticLevel::info, ::HaldenCCProcessing_Device::ObjectLayerLine::enter, \
                    "")
#define HALDEN_LOG_EXIT()                                                                         \
    HALDEN_OBJC_LOG(VKTDiagnosticLevel::info, ::HaldenCCProcessing_Device::ObjectLayerLine::exit, \
                    "")
