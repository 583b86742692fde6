#include "HaldenCCProcessing/Sources/HaldenLog.h"

#include <cstdio>

namespace HaldenCCProcessing_Device {

namespace {

std::string prefixed(std::string_view file, int line, std::string_view separator,
                     std::string_view function, std::string_view afterFunction,
                     std::string_view text) {
    std::string out;
    out.reserve(file.size() + function.size() + text.size() + 16);
    out += file;
    out += ':';
    out += std::to_string(line);
    out += separator;
    out += function;
    out += afterFunction;
    out += text;
    return out;
}

}  // namespace

std::string Log::addPre(std::string_view file, int line, std::string_view function,
                        std::string_view text) {
    return prefixed(file, line, "    ", function, ": ", text);
}

std::string Log::addEnterPre(std::string_view file, int line, std::string_view function,
                             std::string_view text) {
    return prefixed(file, line, " >> ", function, " ", text);
}

std::string Log::addExitPre(std::string_view file, int line, std::string_view function,
                            std::string_view text) {
    return prefixed(file, line, " << ", function, " ", text);
}

std::string errorText(const ErrorPtr& error) {
    return error ? error->localizedDescription() : std::string("nil");
}

std::string_view fileName(std::string_view path) {
    const auto slash = path.find_last_of('/');
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

std::string objectLayerFunctionName(std::string_view prettyFunction) {
    const bool isStatic = prettyFunction.starts_with("static ");
    // The name ends at its parameter list: the parentheses that close last, since a scope may
    // hold some too ("(anonymous namespace)::").
    auto open = std::string_view::npos;
    if (const auto close = prettyFunction.rfind(')'); close != std::string_view::npos) {
        int depth = 0;
        for (auto at = close + 1; at-- > 0;) {
            if (prettyFunction[at] == ')')
                ++depth;
            else if (prettyFunction[at] == '(' && --depth == 0) {
                open = at;
                break;
            }
        }
    }
    std::string_view qualified = prettyFunction.substr(0, open);
    if (const auto space = qualified.find_last_of(' '); space != std::string_view::npos)
        qualified.remove_prefix(space + 1);
    const auto colons = qualified.rfind("::");
    if (colons == std::string_view::npos)
        return std::string(qualified);
    std::string_view className = qualified.substr(0, colons);
    if (const auto outer = className.rfind("::"); outer != std::string_view::npos)
        className.remove_prefix(outer + 2);
    std::string name(isStatic ? "+[" : "-[");
    name += className;
    name += ' ';
    name += qualified.substr(colons + 2);
    name += ']';
    return name;
}

void writeObjectLayerLine(VKTDiagnosticLevel level, ObjectLayerLine kind,
                          const std::source_location& where, std::string_view prettyFunction,
                          std::string_view message) {
    const auto file = fileName(where.file_name());
    const auto line = static_cast<int>(where.line());
    const auto function = objectLayerFunctionName(prettyFunction);
    std::string text;
    switch (kind) {
        case ObjectLayerLine::message:
            text = Log::addPre(file, line, function, message);
            break;
        case ObjectLayerLine::enter:
            text = Log::addEnterPre(file, line, function, "");
            break;
        case ObjectLayerLine::exit:
            text = Log::addExitPre(file, line, function, "");
            break;
    }
    VKTDiagnostics::shared()->write(level, Log::OBJC_TAG, std::move(text), /*async:*/ true);
}

}  // namespace HaldenCCProcessing_Device

namespace {

using HaldenCCProcessing_Device::Log;

// "<file>:<%03d line><marker><function>: <message>"
std::string pluginLayerText(std::string_view marker, std::string_view message,
                            std::string_view functionName, const std::source_location& where) {
    char number[16];
    std::snprintf(number, sizeof number, "%03d", static_cast<int>(where.line()));
    std::string text(HaldenCCProcessing_Device::fileName(where.file_name()));
    text += ':';
    text += number;
    text += marker;
    text += functionName;
    text += ": ";
    text += message;
    return text;
}

}  // namespace

void LogEnter(std::string_view message, std::string_view functionName, std::source_location where) {
    const auto text = pluginLayerText(" >> ", message, functionName, where);
    VKTLogDebug(Log::SWIFT_TAG, [&] { return text; });
}

void LogInfo(std::string_view message, std::string_view functionName, std::source_location where) {
    const auto text = pluginLayerText("    ", message, functionName, where);
    VKTLogInfo(Log::SWIFT_TAG, [&] { return text; });
}

void LogExit(std::string_view message, std::string_view functionName, std::source_location where) {
    const auto text = pluginLayerText(" << ", message, functionName, where);
    VKTLogDebug(Log::SWIFT_TAG, [&] { return text; });
}

void LogError(std::string_view message, std::string_view functionName, std::source_location where) {
    const auto text = pluginLayerText("    ", message, functionName, where);
    VKTLogError(Log::SWIFT_TAG, [&] { return text; });
}

void LogWarning(std::string_view message, std::string_view functionName,
                std::source_location where) {
    const auto text = pluginLayerText("    ", message, functionName, where);
    VKTLogWarning(Log::SWIFT_TAG, [&] { return text; });
}
