/*
 * Builds the last message for a broken precondition or a missing required value, logs it and
 * aborts the process; the main-thread check ends in the same way when it runs on another thread.
 */
#include "VeltraMobileSDK/Sources/Core/VKTPrecondition.h"

#include <cstdlib>

#include <fmt/format.h>

#include "Platform/Foundation/Dispatch.h"
#include "Platform/Foundation/MainThread.h"
#include "Platform/OSLog/OSLog.h"

void VKTPreconditionFailure(std::string_view message, std::source_location where) {
    NSLog(fmt::format("Precondition failed: {}: file {}, line {}.", message, where.file_name(),
                      where.line()));
    std::abort();
}

// veltra::checkOnMainThread under the SDK's name, written to the SDK's console log.
void VKTPreconditionIsMainThread(std::source_location where) {
    if (Thread::isMainThread()) [[likely]]
        return;
    VKTPreconditionFailure(veltra::backgroundThreadMessage, where);
}

namespace vkt_precondition_detail {

// VKTRequireNotNull comes here once the value proved absent. The hint "no window" makes the text
// end in ". Hint: no window"; without one it stops at the line number.
void requiredValueMissing(std::optional<std::string> hint, std::source_location where) {
    auto message =
        fmt::format("Required value was nil in {}, at line {}", where.file_name(), where.line());
    if (hint)
        message += ". Hint: " + *hint;
    NSLog(message);
    std::abort();
}

}  // namespace vkt_precondition_detail
