/*
 * Splits the kernel's copy of the command line into arguments on first use and answers lookups
 * from that cached list. Beside it stands one process-wide atomic flag for low-power mode, and a
 * call that really flips it queues a notification.
 */
#include "Platform/Foundation/ProcessInfo.h"

#include <algorithm>
#include <atomic>
#include <fstream>
#include <iterator>

#include "Platform/Foundation/Dispatch.h"
#include "Platform/Foundation/NoDestructor.h"
#include "Platform/Foundation/NotificationCenter.h"

namespace {

// A function-local static is built on first call, so static initializers elsewhere may use it too.
std::atomic<bool>& lowPowerMode() {
    static std::atomic<bool> enabled{false};
    return enabled;
}

}  // namespace

const std::vector<std::string>& ProcessInfo::arguments() {
    // Never destroyed: any thread may read the arguments while the process exits.
    static const NoDestructor<std::vector<std::string>> arguments([] {
        // NUL-separated, each argument ending with a NUL.
        std::ifstream in("/proc/self/cmdline", std::ios::binary);
        // Reads to the end of the stream, since files under /proc report a size of zero.
        const std::string text{std::istreambuf_iterator<char>(in),
                               std::istreambuf_iterator<char>()};
        std::vector<std::string> result;
        std::size_t start = 0;
        while (start < text.size()) {
            // Empty arguments are kept: "a\0\0b\0" gives "a", "" and "b".
            auto end = text.find('\0', start);
            if (end == std::string::npos)
                end = text.size();
            result.emplace_back(text, start, end - start);
            start = end + 1;
        }
        return result;
    }());
    return *arguments;
}

bool ProcessInfo::hasArgument(std::string_view argument) {
    const auto& all = arguments();
    return std::find(all.begin(), all.end(), argument) != all.end();
}

bool ProcessInfo::isLowPowerModeEnabled() {
    return lowPowerMode().load();
}

void ProcessInfo::setLowPowerModeEnabled(bool enabled) {
    // Exchange and comparison are one atomic step, so two threads setting the same value cause one
    // post.
    if (lowPowerMode().exchange(enabled) == enabled)
        return;
    DispatchQueue::global()->async(
        [] { NotificationCenter::defaultCenter()->post(powerStateDidChangeNotification); });
}
