/*
 * Follows log calls through to the two places they end up, a SQLite message store and the system
 * log, which a capturing sink stands in for. Conversions and line formats are checked on plain
 * values; the other tests share a fixture, log through the public calls and read back what was
 * recorded. Messages below error level may still be pending when their call returns, so several
 * tests finish with an error as a barrier. Time comes from a test clock moved by hand, which makes
 * exact durations and range limits predictable.
 */
#include <gtest/gtest.h>

#include <sqlcipher/sqlite3.h>

#include <atomic>
#include <fstream>
#include <future>
#include <map>
#include <thread>

#include "DiagnosticsTestSupport.h"
#include "Platform/OSLog/CapturingOSLogSink.h"
#include "TestSupport/TestSupport.h"
#include "VeltraMobileSDK/Sources/Authentication/VKTKeychain.h"
#include "VeltraMobileSDK/Sources/Core/DiagnosticConsole.h"
#include "VeltraMobileSDK/Sources/Core/VKTLog.h"

namespace fs = std::filesystem;
using Level = VKTDiagnosticLevel;
using Format = VKTDiagnosticFormat;

namespace {

class VKTDiagnosticsTest : public VeltraTest {
  protected:
    // The sink is in place before a test body runs. The destructor removes it before the base
    // class is torn down, since base destructors run last.
    VKTDiagnosticsTest() : sink_(CapturingOSLogSink::install()) {}
    ~VKTDiagnosticsTest() override { sink_->uninstall(); }

    CapturingOSLogSink& sink() { return *sink_; }
    VKTDiagnostics& diagnostics() { return *VKTDiagnostics::shared(); }
    // Reads the store by its path, not through the diagnostics object. Tests log an error first,
    // because that call returns only once the message is stored.
    std::vector<std::string> stored() { return storedTexts(VKTDiagnostics::defaultStorePath()); }
    // Leaves out entries written with NSLog, which is where the store reports its own read
    // failures.
    std::vector<std::string> consoleMessages() {
        return sink_->messages(OSLogEntry::Source::osLog);
    }

  private:
    std::shared_ptr<CapturingOSLogSink> sink_;
};

// Counts through a pointer, so a copy of the tag still adds to the test's own counter and the
// const description can change it.
struct CountingTag {
    int* calls;
    std::string description() const {
        ++*calls;
        return "Counted";
    }
};

}  // namespace

TEST(VKTDiagnosticLevelTest, RawValuesTextsAndDecoding) {
    EXPECT_EQ(VKTDiagnosticLevelFromRaw(0), Level::silent);
    EXPECT_EQ(VKTDiagnosticLevelFromRaw(5), Level::verbose);
    // Valid raw levels run from 0 to 5; a value beyond them gives nullopt and is not clamped to
    // verbose.
    EXPECT_EQ(VKTDiagnosticLevelFromRaw(6), std::nullopt);
    EXPECT_EQ(VKTDiagnosticLevelFromString("Warning"), Level::warning);
    EXPECT_EQ(VKTDiagnosticLevelFromString("DEBUG"), Level::debug);
    EXPECT_EQ(VKTDiagnosticLevelFromString("loud"), std::nullopt);
    // Decoding differs from the plain text lookup above: an unknown text becomes silent instead of
    // nullopt.
    EXPECT_EQ(VKTDiagnosticLevelDecode("loud"), Level::silent);
    EXPECT_EQ(VKTDiagnosticLevelDecode("Verbose"), Level::verbose);
    EXPECT_EQ(describe(Level::info), "info");
    const std::pair<Level, std::string_view> shortForms[] = {
        {Level::silent, ""}, {Level::error, "E"}, {Level::warning, "W"},
        {Level::info, "I"},  {Level::debug, "D"}, {Level::verbose, "V"}};
    for (auto [level, text] : shortForms)
        EXPECT_EQ(shortDescription(level), text);
    EXPECT_EQ(VKTDiagnosticFormatFromRaw(1), Format::iso8601);
    EXPECT_EQ(VKTDiagnosticFormatFromRaw(2), std::nullopt);
}

TEST(DiagnosticMessageTest, DisplayForm) {
    // The extra parentheses are needed because the preprocessor would otherwise split the braced
    // initializer at its commas.
    EXPECT_EQ((DiagnosticMessage{{}, Level::error, "Sync", "1", "Upload failed"}.description()),
              "E:(Sync) Upload failed");
    EXPECT_EQ((DiagnosticMessage{{}, Level::info, "", "1", "Loading"}.description()),
              "I:() Loading");
    // Silent has no short letter, so the line starts directly with the colon.
    EXPECT_EQ((DiagnosticMessage{{}, Level::silent, "t", "1", "x"}.description()), ":(t) x");
}

TEST(DiagnosticConsoleTest, LevelsMapToSystemLogTypes) {
    EXPECT_EQ(DiagnosticConsole::logType(Level::error), OSLogType::error);
    // The system log has no warning type of its own, so warnings use the default type.
    EXPECT_EQ(DiagnosticConsole::logType(Level::warning), OSLogType::defaultType);
    EXPECT_EQ(DiagnosticConsole::logType(Level::info), OSLogType::info);
    for (auto level : {Level::silent, Level::debug, Level::verbose})
        EXPECT_EQ(DiagnosticConsole::logType(level), OSLogType::debug);
}

// The time zone is fixed because the syslog form prints local time. Berlin is one hour ahead of
// UTC on 5 March, so 13:02:07 UTC prints as 14:02:07 with +0100, while the ISO form stays in UTC
// and ends in Z.
TEST(VKTDiagnosticsFormatTest, LinesInBothFormats) {
    ::setenv("TZ", "Europe/Berlin", 1);
    ::tzset();
    using namespace std::chrono;
    // The microseconds show that both forms cut to milliseconds: 123456 us becomes .123000 in the
    // syslog form, padded to six digits, and .123 in the ISO form.
    Clock::Date date = sys_days{2024y / March / 5} + 13h + 2min + 7s + 123456us;
    DiagnosticMessage message{date, Level::warning, "Sync", "77131", "Retry"};
    // Program name and process id differ from run to run, so the expected text is built from the
    // live values.
    EXPECT_EQ(VKTDiagnostics::formatLine(message, Format::syslog),
              std::string("2024-03-05 14:02:07.123000+0100 ") + program_invocation_short_name +
                  "[" + std::to_string(::getpid()) + ":77131] [logs] W:(Sync) Retry");
    EXPECT_EQ(VKTDiagnostics::formatLine(message, Format::iso8601),
              "2024-03-05 13:02:07.123Z WARNING/Sync: \"Retry\"");
    DiagnosticMessage untagged{date, Level::info, "", "1", "Loading"};
    EXPECT_EQ(VKTDiagnostics::formatLine(untagged, Format::iso8601),
              "2024-03-05 13:02:07.123Z INFO/: \"Loading\"");
}

TEST_F(VKTDiagnosticsTest, FilteredCallsEvaluateNeitherTagNorMessage) {
    // The counters below prove something only if debug and verbose really are filtered, so the
    // starting level is checked first.
    ASSERT_EQ(diagnostics().unsafeLevel(), Level::info);
    int messageCalls = 0;
    int tagCalls = 0;
    VKTLogDebug(CountingTag{&tagCalls}, [&] {
        ++messageCalls;
        return std::string("hidden");
    });
    VKTLogVerbose([&] {
        ++messageCalls;
        return std::string("hidden");
    });
    EXPECT_EQ(messageCalls, 0);
    EXPECT_EQ(tagCalls, 0);

    VKTLogInfo(CountingTag{&tagCalls}, [&] {
        ++messageCalls;
        return std::string("shown");
    });
    EXPECT_EQ(messageCalls, 1);
    EXPECT_EQ(tagCalls, 1);
    // Returns only when stored, and the info message queued before it is then stored as well.
    VKTLogError("sync point");
    EXPECT_EQ(stored(), (std::vector<std::string>{"shown", "sync point"}));
}

// Nothing is pumped or waited for between the call and the checks, so this fails if an error is
// handed over asynchronously.
TEST_F(VKTDiagnosticsTest, AnErrorHasReachedBothRecordersWhenTheCallReturns) {
    VKTLogError("Sync", "Upload failed");
    EXPECT_EQ(stored(), std::vector<std::string>{"Upload failed"});
    auto entries = sink().entries();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].message, "E:(Sync) Upload failed");
    EXPECT_EQ(entries[0].type, OSLogType::error);
    EXPECT_EQ(entries[0].category, "logs");
}

TEST_F(VKTDiagnosticsTest, SilentLetsNothingPassButTimingWithSilentLogLevel) {
    diagnostics().setLevel(Level::silent);
    VKTLogError("not written");
    auto begin = VKTTimeBegin();
    clock().advance(std::chrono::microseconds(12345));
    // Passes although the level is silent, because the log level given is compared with the
    // current one and silent is not above silent. The elapsed 12345 us are appended as 0.012345s.
    VKTTimeEnd(begin, Level::silent, "Loaded cases");
    // The level must be raised before the barrier, since silent would drop even an error.
    diagnostics().setLevel(Level::error);
    VKTLogError("barrier");
    EXPECT_EQ(stored(), (std::vector<std::string>{"Loaded cases 0.012345s.", "barrier"}));
    auto lines = readLines(diagnostics(), everything(), Level::verbose, Format::iso8601);
    ASSERT_EQ(lines.size(), 2u);
    // The stored level is debug, not the silent level that was passed in to decide whether to
    // write.
    EXPECT_NE(lines[0].find(" DEBUG/: \"Loaded cases 0.012345s.\""), std::string::npos) << lines[0];
}

TEST_F(VKTDiagnosticsTest, TimeEndWritesAtDebugWhenTheLevelAllowsItsLogLevel) {
    diagnostics().setLevel(Level::debug);
    auto begin = VKTTimeBegin();
    VKTTimeEnd("Tagged", begin, Level::info, "Shown");
    // Verbose lies above the current debug level, so this one is dropped; the info one above
    // passes, yet is written as debug.
    VKTTimeEnd(begin, Level::verbose, "Hidden");
    VKTLogError("barrier");
    EXPECT_EQ(stored(), (std::vector<std::string>{"Shown 0.000000s.", "barrier"}));
    EXPECT_EQ(consoleMessages().front(), "D:(Tagged) Shown 0.000000s.");
}

TEST_F(VKTDiagnosticsTest, LevelChangesAreOrderedAndObserved) {
    std::vector<std::pair<Level, Level>> changes;
    auto token =
        diagnostics().observeLevel([&](Level from, Level to) { changes.emplace_back(from, to); });
    diagnostics().setLevel(Level::verbose);
    EXPECT_EQ(diagnostics().level(), Level::verbose);
    // Changes the level without telling the observer, which is why the expected list holds just
    // the change from info to verbose.
    diagnostics().setUnsafeLevel(Level::warning);
    EXPECT_EQ(diagnostics().level(), Level::warning);
    // After this the observer hears nothing more, so the change back to info is not recorded
    // either.
    token.invalidate();
    diagnostics().setLevel(Level::info);
    EXPECT_EQ(changes, (std::vector<std::pair<Level, Level>>{{Level::info, Level::verbose}}));
}

TEST_F(VKTDiagnosticsTest, ReadBackRangeIsHalfOpenAndLevelIncludesMoreSevere) {
    diagnostics().setLevel(Level::verbose);
    auto start = clock().date();
    VKTLogWarning("at start");
    VKTLogVerbose("verbose at start");
    clock().advance(std::chrono::seconds(60));
    VKTLogError("a minute later");
    // The range ends exactly at the error's date and excludes it, leaving the two messages dated
    // at the start.
    auto lines = readLines(diagnostics(), {start, start + std::chrono::seconds(60)}, Level::verbose,
                           Format::syslog);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lineText(lines[0], Format::syslog), "W:() at start");
    // One second more takes the error in, while reading at warning leaves the verbose message out,
    // so there are again two lines.
    lines = readLines(diagnostics(), {start, start + std::chrono::seconds(61)}, Level::warning,
                      Format::syslog);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lineText(lines[1], Format::syslog), "E:() a minute later");
    // Starts after the first two messages and ends at the date of the third, so it holds none of
    // them.
    EXPECT_TRUE(readLines(diagnostics(),
                          {start + std::chrono::seconds(1), start + std::chrono::seconds(60)},
                          Level::verbose, Format::syslog)
                    .empty());
}

// Each thread logs 150 messages through a cycle of five levels. With the level at debug, the
// verbose fifth is dropped, leaving 120 per thread. The last of them is number 148 at debug level,
// not an error, so reading back has to include messages that may still be pending.
TEST_F(VKTDiagnosticsTest, EightThreadsAtMixedLevelsReadBackExactlyInOrderInBothFormats) {
    diagnostics().setLevel(Level::debug);
    constexpr int threads = 8;
    constexpr int perThread = 150;
    const Level cycle[] = {Level::error, Level::warning, Level::info, Level::debug, Level::verbose};
    std::vector<std::thread> writers;
    for (int t = 0; t < threads; ++t) {
        // The thread number is captured by value because the loop changes it. The level table is
        // captured by reference, which holds because the threads are joined before it goes out of
        // scope.
        writers.emplace_back([t, &cycle] {
            for (int i = 0; i < perThread; ++i) {
                auto text = [&] { return "T" + std::to_string(t) + "-" + std::to_string(i); };
                switch (cycle[i % 5]) {
                    case Level::error:
                        VKTLogError("Writer", text);
                        break;
                    case Level::warning:
                        VKTLogWarning("Writer", text);
                        break;
                    case Level::info:
                        VKTLogInfo("Writer", text);
                        break;
                    case Level::debug:
                        VKTLogDebug("Writer", text);
                        break;
                    default:
                        VKTLogVerbose("Writer", text);
                        break;
                }
            }
        });
    }
    for (auto& writer : writers)
        writer.join();

    for (Level readLevel : {Level::debug, Level::warning}) {
        for (Format format : {Format::syslog, Format::iso8601}) {
            SCOPED_TRACE(std::string(describe(readLevel)) +
                         (format == Format::syslog ? " syslog" : " iso8601"));
            auto lines = readLines(diagnostics(), everything(), readLevel, format);
            std::map<int, std::vector<int>> seen;
            for (const auto& line : lines) {
                auto text = lineText(line, format);
                // In the syslog form the text still carries its level and tag, as in "D:(Writer)
                // T3-17"; the ISO form yields the bare message.
                if (format == Format::syslog)
                    text = text.substr(text.find(") ") + 2);
                auto dash = text.find('-');
                ASSERT_EQ(text[0], 'T') << line;
                // Splits "T3-17" into thread 3 and message 17, appended in the order read.
                seen[std::stoi(text.substr(1, dash - 1))].push_back(
                    std::stoi(text.substr(dash + 1)));
            }
            // Threads may interleave in any way, so order is checked only within each one. Reading
            // at warning expects 0, 1, 5, 6, 10, 11 and so on, 60 per thread.
            for (int t = 0; t < threads; ++t) {
                std::vector<int> expected;
                for (int i = 0; i < perThread; ++i) {
                    if (cycle[i % 5] <= readLevel)
                        expected.push_back(i);
                }
                EXPECT_EQ(seen[t], expected) << "thread " << t;
            }
        }
    }
}

TEST_F(VKTDiagnosticsTest, DeletingTheDatabaseFileRecreatesItAgainAndAgain) {
    auto path = VKTDiagnostics::defaultStorePath();
    VKTLogError("before");
    // The second round shows that the recreated file is watched for deletion too.
    for (int round = 0; round < 2; ++round) {
        // Must come before the file is removed: otherwise the notice from the first round could
        // satisfy the second wait, or a new notice could be wiped.
        sink().clear();
        ASSERT_TRUE(fs::remove(path));
        ASSERT_TRUE(sink().waitForEntry([](const OSLogEntry& entry) {
            return entry.message ==
                   "DiagnosticDataStore: The database file was deleted! Recreating persistent "
                   "store...";
        })) << "round "
            << round;
        VKTLogError([round] { return "after " + std::to_string(round); });
        EXPECT_TRUE(fs::exists(path));
        auto lines = readLines(diagnostics(), everything(), Level::verbose, Format::iso8601);
        // The messages logged before the deletion went with the file, so just the new one is left.
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_EQ(lineText(lines[0], Format::iso8601), "after " + std::to_string(round));
    }
}

TEST_F(VKTDiagnosticsTest, GrowingPastTheQuotaRollsOverTheOldestQuarter) {
    auto path = home().root() / "quota" / "DataStore.db";
    auto diagnostics = VKTDiagnostics::make(path, 64 * 1024);
    auto& store = *diagnostics->dataStore();
    std::string filler(4000, 'x');
    int written = 0;
    // Until the message that starts the roll-over, which then runs beside the messages; held at
    // its plan until then.
    TestGate planning;
    // Holds the background queue, so the roll-over is planned only after the loop has ended and
    // the final count is known.
    store.backgroundQueue()->async([&] { planning.wait(); });
    // The flag is read on the store's own queue, in step with the work that queue does.
    while (!store.queue()->sync([&] { return store.rolling(); })) {
        // Written synchronously, so each message is stored before the flag is checked again. The
        // number in front tells the otherwise equal texts apart.
        diagnostics->write(Level::info, "", std::to_string(written++) + filler, /*async:*/ false);
        // Gives each message its own date, so it is clear which ones are the oldest.
        clock().advance(std::chrono::milliseconds(1));
        // Ends the loop if a roll-over never starts.
        ASSERT_LT(written, 5000);
    }
    planning.open();
    ASSERT_TRUE(sink().waitForEntry([](const OSLogEntry& e) {
        return e.message.starts_with("DiagnosticDataStore: Rolling entries took: ");
    }));
    auto texts = storedTexts(path);
    // The quarter is rounded down: of 18 messages, 4 go and 14 stay, from number 4 to number 17.
    EXPECT_EQ(texts.size(), static_cast<std::size_t>(written - written / 4));
    EXPECT_EQ(texts.front(), std::to_string(written / 4) + filler);
    EXPECT_EQ(texts.back(), std::to_string(written - 1) + filler);
}

TEST_F(VKTDiagnosticsTest, AFailedReadStillCompletesAndIsReportedWithNSLog) {
    auto path = home().root() / "broken" / "DataStore.db";
    auto diagnostics = VKTDiagnostics::make(path);
    diagnostics->write(Level::error, "", "kept", false);
    // A second connection to the same file removes the table behind the store's back, so the next
    // read fails inside SQLite.
    auto other = std::make_shared<VKTSQLiteConnection>(
        path, VKTSQLiteConnection::OpenFlags{VKTSQLiteConnection::OpenFlag::readwrite});
    other->exec("DROP TABLE messages;");
    EXPECT_TRUE(readLines(*diagnostics, everything(), Level::verbose, Format::syslog).empty());
    auto nsLog = sink().messages(OSLogEntry::Source::nsLog);
    ASSERT_FALSE(nsLog.empty());
    EXPECT_TRUE(
        nsLog.back().starts_with("DiagnosticDataStore: Reading log messages failed with error "))
        << nsLog.back();
}

TEST_F(VKTDiagnosticsTest, AHeldBackStoreLosesNoMessageBeyondThePendingLimit) {
    // Writers run at most 512 messages ahead of a busy store, then wait; nothing is dropped.
    auto store = diagnostics().dataStore();
    // The queued block refers to this gate, so the gate has to outlive it.
    TestGate release;
    store->queue()->async([&release] { release.wait(); });
    std::atomic<long> written{0};
    // Zero means that the writer has not started yet.
    std::atomic<pid_t> writerId{0};
    std::thread writer([&] {
        writerId = currentThreadId();
        for (int i = 0; i < VKTDiagnostics::maximumPendingMessages + 20; ++i) {
            VKTLogInfo([i] { return std::to_string(i); });
            // Counted after the call returns, so the count stops at the limit while the writer is
            // blocked inside the next call.
            ++written;
        }
    });
    // The store stays held until the writer has reached the limit and waits there.
    EXPECT_TRUE(pumpMainQueueUntil([&] {
        return written.load() == VKTDiagnostics::maximumPendingMessages && writerId.load() != 0 &&
               isThreadSleeping(writerId.load());
    }));
    EXPECT_EQ(written.load(), VKTDiagnostics::maximumPendingMessages);
    // Has to come before the join, as the writer cannot end while the store is held.
    release.open();
    writer.join();
    VKTLogError("end");
    auto texts = stored();
    // The limit, the 20 messages beyond it and the final error: 512 + 20 + 1 = 533.
    ASSERT_EQ(texts.size(), static_cast<std::size_t>(VKTDiagnostics::maximumPendingMessages + 21));
    EXPECT_EQ(texts.back(), "end");
}

TEST_F(VKTDiagnosticsTest, NoDatabaseKeyReachesTheLogs) {
    diagnostics().setLevel(Level::verbose);
    using Flag = VKTSQLiteConnection::OpenFlag;
    auto path = home().root() / "secret.sqlite";
    VKTSQLiteConnection::encrypted(path, "secret", {Flag::readwrite, Flag::create})
        ->exec("CREATE TABLE t (x);");
    // Fetches the key that opening the database left in the keychain under the same account name,
    // to have the real value to search for.
    auto key =
        VKTKeychain::find(VKTKeychainQuery(VKTKeychainItem::Class::genericPassword,
                                           {{VKTKeychainItem::Attribute::account, "secret"}}))
            .at(0)
            .value()
            .value();
    VKTSQLiteConnection::clearAllKeys();
    // The file exists but its key is gone, so opening it throws instead of making a new key. This
    // also runs the failure path before the logs are searched.
    EXPECT_THROW(VKTSQLiteConnection::encrypted(path, "secret", {Flag::readwrite, Flag::create}),
                 VKTSQLiteKeyError);
    VKTLogError("barrier");

    auto hex = VKTSQLiteConnection::rawKeyText(key);
    std::string raw(key.begin(), key.end());
    auto texts = stored();
    // Shows that key handling did log something; without it the searches below could pass on an
    // empty log.
    EXPECT_NE(std::find(texts.begin(), texts.end(), "Cleared all encryption keys."), texts.end());
    for (const auto& text : texts) {
        // SQLCipher writes a raw key as x' followed by hex digits, so the first two characters are
        // skipped and the 64 digits compared.
        EXPECT_EQ(text.find(hex.substr(2, 64)), std::string::npos) << text;
        EXPECT_EQ(text.find(raw), std::string::npos);
    }
    for (const auto& entry : sink().entries()) {
        EXPECT_EQ(entry.message.find(hex.substr(2, 64)), std::string::npos) << entry.message;
        EXPECT_EQ(entry.message.find(raw), std::string::npos);
    }
    // Searches the bytes of the file itself, which also covers columns other than the message
    // text.
    std::ifstream file(VKTDiagnostics::defaultStorePath(), std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(file)), {});
    EXPECT_EQ(bytes.find(hex.substr(2, 64)), std::string::npos);
}
