#pragma once
// The system log: os_log entries with a subsystem, a category and a type, and NSLog lines.
// Entries go to one process-wide sink. The default sink hands os_log entries to syslog(3) (and to
// stderr when $VELTRA_OSLOG_STDERR is set); NSLog lines always go to stderr as well. Tests
// install a capturing sink (CapturingOSLogSink.h) to read what was logged.

#include <chrono>
#include <memory>
#include <string>
#include <string_view>

enum class OSLogType { defaultType, info, debug, error, fault };

// "default", "info", "debug", "error" or "fault".
std::string_view OSLogTypeName(OSLogType type);

class OSLog {
  public:
    OSLog(std::string subsystem, std::string category)
        : subsystem_(std::move(subsystem)), category_(std::move(category)) {}

    const std::string& subsystem() const { return subsystem_; }
    const std::string& category() const { return category_; }

  private:
    std::string subsystem_;
    std::string category_;
};

struct OSLogEntry {
    enum class Source { osLog, nsLog };

    Source source = Source::osLog;
    std::string subsystem;  // empty for NSLog
    std::string category;   // empty for NSLog
    OSLogType type = OSLogType::defaultType;
    std::string message;
    std::chrono::system_clock::time_point date;
};

class OSLogSink {
  public:
    virtual ~OSLogSink() = default;
    // Called on the logging thread, possibly from several threads at once.
    virtual void write(const OSLogEntry& entry) = 0;
};

// Installs the sink of the process and returns the previous one; nullptr restores the default.
std::shared_ptr<OSLogSink> OSLogSetSink(std::shared_ptr<OSLogSink> sink);

// One os_log entry; the message is written as given (the "%{public}@" form: never redacted).
void os_log_with_type(const OSLog& log, OSLogType type, std::string_view message);

// What the default sink does with an entry: the system log (syslog(3)), and the console's line
// on stderr ("<date> <process>[<pid>:<thread>] <subsystem>[<category>] <type>: <message>"). A
// sink of a program's own that decides which entries a person sees uses them.
void OSLogWriteToSystemLog(const OSLogEntry& entry);
void OSLogWriteToConsole(const OSLogEntry& entry);
// One console line on stderr, "<date> <process>[<pid>:<thread>] <message>": the message's
// further lines indented under the first, empty ones left out.
void OSLogWriteConsoleLine(std::string_view message, std::chrono::system_clock::time_point date);
// A message of several lines as one entry to the eye: its further lines indented under the first,
// the empty ones left out.
std::string OSLogIndentedText(std::string_view message);
// The local time of day of `date`, to the millisecond ("19:01:19.617").
std::string OSLogTimeOfDay(std::chrono::system_clock::time_point date);

// One line to the console log: stderr ("<date> <process>[<pid>:<thread>] <message>") and the sink.
void NSLog(std::string_view message);
