/*
 * Builds log entries and passes them to the one sink held in a process-wide slot.
 * os_log_with_type() just hands its entry to the sink, while NSLog() first prints its line to
 * stderr and then tells the sink, which is why the default sink ignores NSLog entries. Callers
 * copy the sink pointer under the slot's mutex and write with it unlocked, so sinks can be swapped
 * while other threads log.
 */
#include "Platform/OSLog/OSLog.h"

#include "Platform/Foundation/Mutex.h"
#include "Platform/Foundation/NoDestructor.h"

#include <sys/syscall.h>
#include <syslog.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <mutex>
#include <utility>

#include <fmt/format.h>

namespace {

bool echoToStderr() {
    // Read once, at the first call; later changes to the environment have no effect. Unset, empty
    // and "0" mean off, so even "false" turns the echo on.
    static const bool echo = [] {
        const char* value = std::getenv("VELTRA_OSLOG_STDERR");
        return value && *value && std::string_view(value) != "0";
    }();
    return echo;
}

int syslogPriority(OSLogType type) {
    switch (type) {
        case OSLogType::fault:
            return LOG_CRIT;
        case OSLogType::error:
            return LOG_ERR;
        case OSLogType::defaultType:
            return LOG_NOTICE;
        case OSLogType::info:
            return LOG_INFO;
        case OSLogType::debug:
            return LOG_DEBUG;
    }
    return LOG_NOTICE;
}

// The local time of `date` in strftime's `pattern`, and its milliseconds.
std::string localTime(std::chrono::system_clock::time_point date, const char* pattern) {
    auto seconds = std::chrono::system_clock::to_time_t(date);
    // A date 1617 ms after the epoch gives 617 here; a remainder of 7 prints as 007.
    auto millis =
        std::chrono::duration_cast<std::chrono::milliseconds>(date.time_since_epoch()).count() %
        1000;
    std::tm local{};
    localtime_r(&seconds, &local);
    // The longer pattern in use needs 19 characters and a terminator; strftime leaves the buffer
    // unspecified when the result does not fit.
    char text[32];
    std::strftime(text, sizeof text, pattern, &local);
    return fmt::format("{}.{:03}", text, millis < 0 ? millis + 1000 : millis);
}

std::string consoleDate(std::chrono::system_clock::time_point date) {
    return localTime(date, "%Y-%m-%d %H:%M:%S");
}

class DefaultSink final : public OSLogSink {
  public:
    void write(const OSLogEntry& entry) override {
        if (entry.source == OSLogEntry::Source::nsLog)
            return;  // already on stderr
        OSLogWriteToSystemLog(entry);
        if (echoToStderr())
            OSLogWriteToConsole(entry);
    }
};

struct SinkSlot {
    veltra::Mutex mutex;
    std::shared_ptr<OSLogSink> sink GUARDED_BY(mutex) = std::make_shared<DefaultSink>();
};

SinkSlot& sinkSlot() {
    static NoDestructor<SinkSlot> slot;  // never destroyed: logging may run during exit
    return *slot;
}

std::shared_ptr<OSLogSink> currentSink() {
    auto& slot = sinkSlot();
    veltra::MutexLock lock(slot.mutex);
    // The copy keeps the sink alive through a write() that overlaps OSLogSetSink().
    return slot.sink;
}

}  // namespace

std::string_view OSLogTypeName(OSLogType type) {
    switch (type) {
        case OSLogType::defaultType:
            return "default";
        case OSLogType::info:
            return "info";
        case OSLogType::debug:
            return "debug";
        case OSLogType::error:
            return "error";
        case OSLogType::fault:
            return "fault";
    }
    return "default";
}

std::shared_ptr<OSLogSink> OSLogSetSink(std::shared_ptr<OSLogSink> sink) {
    if (!sink)
        sink = std::make_shared<DefaultSink>();
    auto& slot = sinkSlot();
    veltra::MutexLock lock(slot.mutex);
    // The old sink is handed out rather than dropped here, so its destructor does not run under
    // the slot's mutex.
    return std::exchange(slot.sink, std::move(sink));
}

void os_log_with_type(const OSLog& log, OSLogType type, std::string_view message) {
    OSLogEntry entry{OSLogEntry::Source::osLog,
                     log.subsystem(),
                     log.category(),
                     type,
                     std::string(message),
                     std::chrono::system_clock::now()};
    currentSink()->write(entry);
}

// The message is passed as an argument and not as the format, so a percent sign in it is printed
// as it stands.
void OSLogWriteToSystemLog(const OSLogEntry& entry) {
    ::syslog(LOG_USER | syslogPriority(entry.type), "%s[%s] %s: %.*s", entry.subsystem.c_str(),
             entry.category.c_str(), std::string(OSLogTypeName(entry.type)).c_str(),
             static_cast<int>(entry.message.size()), entry.message.data());
}

// Either line-break character ends a line, so the empty piece inside a \r\n pair is dropped like a
// blank line: "one\r\n\r\ntwo" becomes "one", a line break, four spaces and "two".
std::string OSLogIndentedText(std::string_view message) {
    std::string text;
    text.reserve(message.size());
    for (std::size_t start = 0; start <= message.size();) {
        auto end = message.find_first_of("\r\n", start);
        if (end == std::string_view::npos)
            end = message.size();
        const auto line = message.substr(start, end - start);
        // While text is empty a line is taken even if blank, so leading empty lines add nothing
        // and the first nonempty one gets no break or indent.
        if (line.find_first_not_of(" \t") != std::string_view::npos || text.empty()) {
            if (!text.empty())
                text += "\n    ";
            text += line;
        }
        start = end + 1;
    }
    return text;
}

std::string OSLogTimeOfDay(std::chrono::system_clock::time_point date) {
    return localTime(date, "%H:%M:%S");
}

void OSLogWriteConsoleLine(std::string_view message, std::chrono::system_clock::time_point date) {
    auto line = fmt::format("{} {}[{}:{}] {}\n", consoleDate(date), program_invocation_short_name,
                            ::getpid(), static_cast<long>(::syscall(SYS_gettid)),
                            OSLogIndentedText(message));
    // The whole line goes out in one fwrite, as stdio locks the stream per call and pieces from
    // several threads could mix.
    std::fwrite(line.data(), 1, line.size(), stderr);
    std::fflush(stderr);
}

void OSLogWriteToConsole(const OSLogEntry& entry) {
    OSLogWriteConsoleLine(fmt::format("{}[{}] {}: {}", entry.subsystem, entry.category,
                                      OSLogTypeName(entry.type), entry.message),
                          entry.date);
}

void NSLog(std::string_view message) {
    // Writing can change errno; restoring it lets a caller log a failed call and still read its
    // error.
    int savedErrno = errno;
    OSLogEntry entry{
        OSLogEntry::Source::nsLog,       {}, {}, OSLogType::defaultType, std::string(message),
        std::chrono::system_clock::now()};
    OSLogWriteConsoleLine(message, entry.date);
    currentSink()->write(entry);
    errno = savedErrno;
}
