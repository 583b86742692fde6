#include <gtest/gtest.h>

#include "Platform/OSLog/CapturingOSLogSink.h"

TEST(OSLogTest, EntriesReachTheInstalledSinkWithTheirFields) {
    auto sink = CapturingOSLogSink::install();
    OSLog log("com.example.app", "logs");
    os_log_with_type(log, OSLogType::error, "E:(Sync) Upload failed");
    NSLog("Plain console line");
    auto entries = sink->entries();
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].source, OSLogEntry::Source::osLog);
    EXPECT_EQ(entries[0].subsystem, "com.example.app");
    EXPECT_EQ(entries[0].category, "logs");
    EXPECT_EQ(entries[0].type, OSLogType::error);
    EXPECT_EQ(entries[0].message, "E:(Sync) Upload failed");
    EXPECT_EQ(entries[1].source, OSLogEntry::Source::nsLog);
    EXPECT_EQ(sink->messages(OSLogEntry::Source::nsLog),
              std::vector<std::string>{"Plain console line"});
    EXPECT_TRUE(
        sink->waitForEntry([](const OSLogEntry& e) { return e.message == "Plain console line"; },
                           std::chrono::milliseconds(0)));

    sink->uninstall();
    os_log_with_type(log, OSLogType::info, "after uninstall");
    EXPECT_EQ(sink->entries().size(), 2u);
}

TEST(OSLogTest, SinksStackAndTypesHaveNames) {
    auto outer = CapturingOSLogSink::install();
    auto inner = CapturingOSLogSink::install();
    os_log_with_type(OSLog("s", "c"), OSLogType::debug, "one");
    inner->uninstall();
    os_log_with_type(OSLog("s", "c"), OSLogType::defaultType, "two");
    outer->uninstall();
    EXPECT_EQ(inner->messages(OSLogEntry::Source::osLog), std::vector<std::string>{"one"});
    EXPECT_EQ(outer->messages(OSLogEntry::Source::osLog), std::vector<std::string>{"two"});
    EXPECT_EQ(OSLogTypeName(OSLogType::defaultType), "default");
    EXPECT_EQ(OSLogTypeName(OSLogType::fault), "fault");
}

TEST(OSLogDeathTest, NSLogLinesGoToStandardError) {
    EXPECT_DEATH(
        {
            NSLog("visible on stderr");
            std::abort();
        },
        "\\[[0-9]+:[0-9]+\\] visible on stderr");
}

// A message of several lines reads as one entry: no blank line, its further lines indented.
TEST(OSLogDeathTest, AConsoleLineOfSeveralLinesHasNoBlankOnes) {
    EXPECT_DEATH(
        {
            NSLog("Connecting : 10.0%.\n\nReader QX-1\r\n");
            std::abort();
        },
        "\\] Connecting : 10.0%.\n    Reader QX-1\n");
}
