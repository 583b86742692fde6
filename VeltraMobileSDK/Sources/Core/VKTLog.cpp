#include "VeltraMobileSDK/Sources/Core/VKTLog.h"

#include <fmt/format.h>

namespace vkt_log_detail {

double mediaTime() {
    return std::chrono::duration<double>(Clock::current()->now().time_since_epoch()).count();
}

std::string timingText(std::string message, double begin, double end) {
    return fmt::format("{} {:.6f}s.", message, end - begin);
}

}  // namespace vkt_log_detail
