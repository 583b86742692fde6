/*
 * Collects a plug-in's exported members, protocol by protocol, and checks each method's selector
 * against its parameters as it is added. A protocol must be started before any member, because
 * members join the last one.
 */
#include "VeltraMobileSDK/Sources/WebView/VKTJSExport.h"

#include <algorithm>

#include "VeltraMobileSDK/Sources/Core/VKTPrecondition.h"

VKTJSExport&& VKTJSExport::protocol(std::string protocolName) && {
    protocols_.push_back({std::move(protocolName), {}, {}});
    // Returns the same object, not a copy, so a chain begun on a temporary must be stored within
    // the same expression.
    return std::move(*this);
}

void VKTJSExport::addMethod(VKTJSExportedMethod method) {
    VKTPrecondition(!protocols_.empty(), "Exported members belong to a protocol.");
    // "fetchEvents:::promise:" has four colons, which fits three values plus a promise.
    VKTPrecondition(parameterCount(method.selector) ==
                        method.valueParameterCount + (method.takesPromise ? 1 : 0),
                    [&] { return "Selector " + method.selector + " does not fit its method."; });
    protocols_.back().methods.push_back(std::move(method));
}

void VKTJSExport::addProperty(VKTJSExportedProperty property) {
    VKTPrecondition(!protocols_.empty(), "Exported members belong to a protocol.");
    protocols_.back().properties.push_back(std::move(property));
}

std::size_t VKTJSExport::parameterCount(std::string_view selector) {
    return static_cast<std::size_t>(std::count(selector.begin(), selector.end(), ':'));
}

// Two parameters give 16 + 8 * 2 = 32 and offsets 16 and 24, so "v32@0:8@16@24".
std::string VKTJSExport::objectMethodTypeEncoding(std::size_t parameters) {
    // Receiver and selector come first; every argument is an object of 8 bytes.
    std::string encoding = "v" + std::to_string(16 + 8 * parameters) + "@0:8";
    for (std::size_t i = 0; i < parameters; ++i)
        encoding += "@" + std::to_string(16 + 8 * i);
    return encoding;
}
