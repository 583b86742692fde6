/*
 * Reads memory and CPU figures from the text files under /proc. The overloads without arguments
 * fetch a file and pass its text to the parser of the same name, which works on the text alone and
 * reports a missing or malformed field as nullopt.
 */
#include "VeltraMobileSDK/Sources/Core/ProcessInfoStatistics.h"

#include <cerrno>
#include <charconv>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "VeltraMobileSDK/Sources/Core/VKTLog.h"

namespace {

std::optional<std::string> readFile(const char* path, std::string& failure) {
    std::ifstream in(path);
    if (!in) {
        const char* reason = std::strerror(errno);
        failure = reason && *reason ? reason : "unknown error";
        return std::nullopt;
    }
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Skips blanks itself, as from_chars does not, and stops at the first non-digit: "  123 kB" gives
// 123. No digits, or a value beyond 64 bits, gives nullopt.
std::optional<std::uint64_t> number(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    std::uint64_t value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end == text.data())
        return std::nullopt;
    return value;
}

// "Name:   123 kB" lines of /proc/self/status, in bytes.
std::optional<std::uint64_t> statusBytes(std::string_view status, std::string_view name) {
    std::size_t at = 0;
    while (at < status.size()) {
        auto end = status.find('\n', at);
        auto line =
            status.substr(at, end == std::string_view::npos ? std::string_view::npos : end - at);
        // The colon must follow the name directly, so a longer field name with the same beginning
        // does not match. "VmRSS:  2048 kB" gives 2097152.
        if (line.size() > name.size() && line.substr(0, name.size()) == name &&
            line[name.size()] == ':') {
            auto kilobytes = number(line.substr(name.size() + 1));
            if (!kilobytes)
                return std::nullopt;
            return *kilobytes * 1024;
        }
        if (end == std::string_view::npos)
            break;
        at = end + 1;
    }
    return std::nullopt;
}

}  // namespace

std::optional<std::uint64_t> ProcessInfoStatistics::liveMemory(std::string_view status) {
    auto anonymous = statusBytes(status, "RssAnon");
    if (!anonymous)
        return std::nullopt;
    // A missing VmSwap counts as 0, while RssAnon is required. With 1000 kB and 24 kB the result
    // is 1048576.
    return *anonymous + statusBytes(status, "VmSwap").value_or(0);
}

std::optional<std::uint64_t> ProcessInfoStatistics::residentMemory(std::string_view status) {
    return statusBytes(status, "VmRSS");
}

std::optional<ProcessCPUTime> ProcessInfoStatistics::cpuTime(std::string_view stat) {
    // The space tells the total line from those of single processors, such as "cpu0".
    if (stat.substr(0, 4) != "cpu ")
        return std::nullopt;
    // "cpu  10 5 20 300 7" gives user 15, system 20 and idle 300; later columns are ignored.
    std::istringstream line(std::string(stat.substr(4, stat.find('\n') - 4)));
    std::uint64_t user = 0, nice = 0, system = 0, idle = 0;
    if (!(line >> user >> nice >> system >> idle))
        return std::nullopt;
    return ProcessCPUTime{user + nice, system, idle};
}

std::uint64_t ProcessInfoStatistics::liveMemory() {
    // Stays as it is when the file opens but the field cannot be parsed, so the log line still has
    // a text.
    std::string failure = "unknown error";
    if (auto status = readFile("/proc/self/status", failure)) {
        if (auto bytes = liveMemory(*status))
            return *bytes;
    }
    VKTLogError([&] { return "ProcessInfo: " + failure; });
    return 0;
}

std::uint64_t ProcessInfoStatistics::residentMemory() {
    std::string failure = "unknown error";
    if (auto status = readFile("/proc/self/status", failure)) {
        if (auto bytes = residentMemory(*status))
            return *bytes;
    }
    VKTLogError("ProcessInfo", [&] { return failure; });
    return 0;
}

ProcessCPUTime ProcessInfoStatistics::cpuTime() {
    std::string failure = "unknown error";
    if (auto stat = readFile("/proc/stat", failure)) {
        if (auto time = cpuTime(*stat))
            return *time;
    }
    VKTLogError("ProcessInfo", [&] { return failure; });
    return {};
}
