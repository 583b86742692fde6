// Analytics logbooks, the client store's event filter and its failure events.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <optional>

#include <boost/json.hpp>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <set>

#include "Platform/OSLog/CapturingOSLogSink.h"
#include "TestSupport/FileModes.h"
#include "TestSupport/ScriptedFileSystemCalls.h"
#include "TestSupport/VeltraTest.h"
#include "VeltraOffline/Sources/Synchronization/VKDSynchronizationStatus.h"
#include "VeltraOffline/Sources/Uploads/AnalyticsWebViewPlugin.h"
#include "VeltraOffline/Sources/Uploads/VKDAnalyticsLogbook.h"
#include "VeltraOffline/Sources/Uploads/VKDClientStoreAnalytics.h"

namespace {

namespace fs = std::filesystem;
namespace json = boost::json;
using Type = VKDAnalyticsEventType;
using Analytics = VKDClientStoreAnalytics;

// The mask leaves out the file type and the special bits. A path that cannot be examined gives 0,
// which matches none of the expected modes.
unsigned permissionsOf(const fs::path& path) {
    struct stat status {};
    return ::stat(path.c_str(), &status) == 0 ? (status.st_mode & 0777) : 0;
}

// Malformed or empty text makes the parser throw, which fails the test that reads it.
json::value readJSON(const fs::path& path) {
    std::ifstream in(path);
    return json::parse(std::string(std::istreambuf_iterator<char>(in), {}));
}

class VKDAnalyticsLogbookTest : public VeltraTest {
  protected:
    // Closed logbooks go into this folder, while the open one is kept in its parent. Closing
    // therefore changes the entries of two folders.
    fs::path logbooks = home().root() / "Library" / "VKDAnalytics" / "Logbooks";
};

}  // namespace

// The first value of a key wins: code "4" stays although the second event says "5", and the
// event's own application name beats the "qxApp" of the constructor. The operator comes from the
// constructor because no event names one. The later event adds just its log, which makes four
// keys.
TEST_F(VKDAnalyticsLogbookTest, ARecordIsTheFirstEventAndTheNewKeysOfLaterOnesKeptPrivately) {
    VKDAnalyticsLogbook logbook("TRVXClientStore", "qxApp", "qx-operator", logbooks);
    EXPECT_FALSE(fs::exists(logbook.openFile()));
    logbook.append({{"qxClientErrorCode", "4"}, {"qxApplicationName", "qxOwnApp"}});
    logbook.append({{"qxClientErrorCode", "5"}, {"qxLog", "line\n"}});
    const VKDAnalyticsEventData expected{{"qxApplicationName", "qxOwnApp"},
                                         {"qxClientErrorCode", "4"},
                                         {"qxLog", "line\n"},
                                         {"qxOperatorID", "qx-operator"}};
    EXPECT_EQ(logbook.data(), expected);
    // The open file holds the whole record, in the two-member form.
    const auto open = readJSON(logbook.openFile()).as_object();
    EXPECT_EQ(open.size(), 2u);
    EXPECT_EQ(open.at("name"), "TRVXClientStore");
    EXPECT_EQ(open.at("data").as_object().at("qxLog"), "line\n");
    // The file is for its owner alone, and so are both folders above it, whose modes are checked
    // next.
    EXPECT_EQ(permissionsOf(logbook.openFile()), 0600u);
    EXPECT_EQ(permissionsOf(logbooks), 0700u);
    EXPECT_EQ(permissionsOf(logbooks.parent_path()), 0700u);

    const auto closed = logbook.close();
    ASSERT_TRUE(closed);
    EXPECT_FALSE(fs::exists(logbook.openFile()));
    EXPECT_EQ(closed->parent_path(), logbooks);
    EXPECT_EQ(permissionsOf(*closed), 0600u);
    // Closed for good: the record and the file stay as they are.
    logbook.append({{"qxOther", "x"}});
    // The append after the close changes neither the record in memory nor the four keys on the
    // disk.
    EXPECT_EQ(logbook.data(), expected);
    EXPECT_EQ(readJSON(*closed).as_object().at("data").as_object().size(), 4u);
}

TEST_F(VKDAnalyticsLogbookTest, LogbooksOfOneNameClosedInTheSameMillisecondAreAllKept) {
    std::set<fs::path> closed;
    // Nothing in the loop advances the clock, so the time of closing alone cannot tell the three
    // files apart.
    for (int index = 0; index < 3; ++index) {
        VKDAnalyticsLogbook logbook("TRVXClientStore", "", "", logbooks);
        logbook.append({{"qxIndex", std::to_string(index)}});
        const auto file = logbook.close();
        ASSERT_TRUE(file);
        closed.insert(*file);
    }
    // The set merges equal paths, so a size of three means three different names.
    ASSERT_EQ(closed.size(), 3u);
    for (const auto& file : closed)
        EXPECT_EQ(file.extension(), ".log");
    // Without an event there was no file to move.
    VKDAnalyticsLogbook empty("TRVXClientStore", "", "", logbooks);
    EXPECT_FALSE(empty.close());
}

// Moving the file is not enough for it to outlast a power cut: the folders have to be synced after
// the move. The first half checks that order, the second what the close reports when syncing
// fails.
TEST_F(VKDAnalyticsLogbookTest, AClosedLogbookIsOnTheDiskUnderItsClosedNameOrTheCloseFails) {
    VKDAnalyticsLogbook logbook("TRVXClientStore", "qxApp", "qxUser", logbooks);
    logbook.append({{"qxLog", "line"}});
    // Both folders whose entries change: the closed one gains the file, the open one loses it.
    std::vector<std::string> synced;
    std::optional<ScriptedFileSystemCalls> disk;
    disk.emplace([&](auto& calls) {
        // Runs in place of each fsync and notes how far the move has got at that moment.
        // Descriptors of anything but the two folders are not recorded.
        calls.onFsync = [&](int fd) {
            // True once the open file is gone and the closed folder has an entry, that is, after
            // the move. A sync before that would not cover the changed entries.
            const bool closedThere = !fs::exists(logbook.openFile()) && !fs::is_empty(logbooks);
            if (isDescriptorOf(fd, logbooks))
                synced.push_back(closedThere ? "closed folder, file moved"
                                             : "closed folder, too early");
            else if (isDescriptorOf(fd, logbooks.parent_path()))
                synced.push_back(closedThere ? "open folder, file moved"
                                             : "open folder, too early");
            // The real call still runs, so the close behaves as it would without the script.
            return ::fsync(fd);
        };
    });
    ASSERT_TRUE(logbook.close());
    EXPECT_EQ(synced,
              (std::vector<std::string>{"closed folder, file moved", "open folder, file moved"}));

    // A folder that cannot be synced: the logbook may not survive a power cut, which is said.
    VKDAnalyticsLogbook unsynced("TRVXUnsynced", "qxApp", "qxUser", logbooks);
    // Appended before the failures are scripted, so that just the close meets them.
    unsynced.append({{"qxLog", "line"}});
    // The first script is removed before the next is installed, so the two are not in force
    // together.
    disk.reset();
    disk.emplace([](auto& calls) { calls.onFsync = failingWith(EIO); });
    // Installed around the close alone, so the entries are those logged meanwhile.
    auto sink = CapturingOSLogSink::install();
    const auto closed = unsynced.close();
    sink->uninstall();
    // An empty result does not mean that the file was left where it was: it has been moved, but
    // its place on the disk is not assured.
    EXPECT_FALSE(closed);
    std::string said;
    for (const auto& entry : sink->entries())
        if (entry.type == OSLogType::error &&
            entry.message.find("TRVXUnsynced") != std::string::npos)
            said += entry.message + "\n";
    EXPECT_NE(said.find(std::strerror(EIO)), std::string::npos) << said;
    // Its file stays among the closed ones, to be sent while this process runs.
    std::size_t kept = 0;
    // The comparison adds 1 for a matching name and 0 for any other. The prefix keeps the first
    // logbook's file out of the count.
    for (const auto& entry : fs::directory_iterator(logbooks))
        kept += entry.path().filename().string().starts_with("TRVXUnsynced-");
    EXPECT_EQ(kept, 1u);
}

// Code "2" is the network failure that "ALL_BUT_NETWORK_FAILURES" drops. A code that is no number,
// such as "two", is kept, because it does not say that the network failed. Modes are compared with
// their case, so "all_failures" keeps nothing, just as "NONE" does.
TEST(VKDClientStoreAnalytics, TheFilterKeepsFailuresAsTheModeSays) {
    struct Case {
        const char* mode;
        Type type;
        VKDAnalyticsEventData data;
        bool kept;
    };
    const Case cases[] = {
        {"ALL_FAILURES", Type::failure, {{"qxClientErrorCode", "2"}}, true},
        {"ALL_FAILURES", Type::performance, {}, false},
        {"ALL_BUT_NETWORK_FAILURES", Type::failure, {{"qxClientErrorCode", "2"}}, false},
        {"ALL_BUT_NETWORK_FAILURES", Type::failure, {{"qxClientErrorCode", "3"}}, true},
        {"ALL_BUT_NETWORK_FAILURES", Type::failure, {{"qxClientErrorCode", "two"}}, true},
        // The check before a report has no data yet.
        {"ALL_BUT_NETWORK_FAILURES", Type::failure, {}, true},
        {"NONE", Type::failure, {}, false},
        {"all_failures", Type::failure, {}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.mode) + " " + std::string(description(c.type)));
        EXPECT_EQ(Analytics::clientStoreEventFilter(c.mode, c.type, c.data), c.kept);
    }
}

TEST(VKDClientStoreAnalytics, AFailedRunBecomesOneEventWithTheDeviceAndTheRun) {
    // The end is given in milliseconds but cut down to whole seconds: 12,900 ms becomes 12 s and
    // is written as "12000", not rounded up to 13000.
    const auto end = Clock::Date() + std::chrono::milliseconds(12'900);
    const auto error = std::make_shared<const VKDClientStoreError>(VKDClientStoreError::create(
        "The disk is full.", VKDClientStoreErrorCode::clientDatabaseFailure));
    // The synchronisation identifier is left unset on purpose; the check for its missing key
    // depends on that.
    VKDSynchronizationInfo info;
    info.installationId = "qxInstallation";
    info.synchronizationTimestamp = 1700;
    const VKDSynchronizationStatus run(
        VKDClientStoreStatus(false, VKDClientStoreEvent::failed, std::nullopt, std::nullopt, false,
                             std::nullopt, error),
        info, true);
    // The status is passed together with its run information. The second call below passes a plain
    // status, which carries none, and no log.
    auto data = Analytics::eventData("a line\n", run, end);
    EXPECT_EQ(data.at("qxEnd"), "12000");
    EXPECT_EQ(data.at("qxClientErrorCode"), "4");
    EXPECT_EQ(data.at("qxClientErrorMessage"), "The disk is full.");
    EXPECT_EQ(data.at("qxLog"), "a line\n");
    EXPECT_EQ(data.at("qxDeviceManufacturer"), "Apple");
    EXPECT_FALSE(data.at("qxDeviceModel").empty());
    EXPECT_EQ(data.at("qxOSName"), "iOS");
    EXPECT_FALSE(data.at("qxOSVersion").empty());
    EXPECT_FALSE(data.at("qxHybridClientVersion").empty());
    EXPECT_EQ(data.at("qxInstallationId"), "qxInstallation");
    EXPECT_EQ(data.at("qxSynchronizationTimestamp"), "1700");
    // Information without a synchronisation identifier leaves its key out.
    EXPECT_FALSE(data.contains("qxSynchronizationId"));

    // A status without information: the three keys are there and empty; no error, no log.
    data = Analytics::eventData(std::nullopt,
                                VKDClientStoreStatus(false, VKDClientStoreEvent::failed), end);
    for (const char* key :
         {"qxInstallationId", "qxSynchronizationId", "qxSynchronizationTimestamp"})
        EXPECT_EQ(data.at(key), "") << key;
    for (const char* key : {"qxClientErrorCode", "qxClientErrorMessage", "qxLog"})
        EXPECT_FALSE(data.contains(key)) << key;
}

TEST(AnalyticsWebViewPlugin, ThePageSeesAnObjectWithoutMembers) {
    const auto& table = AnalyticsWebViewPlugin::exportTable();
    EXPECT_EQ(table.name(), "analytics");
    // A table without protocols would pass as well; what counts is that no protocol offers the
    // page a method or a property.
    for (const auto& protocol : table.protocols()) {
        EXPECT_TRUE(protocol.methods.empty()) << protocol.name;
        EXPECT_TRUE(protocol.properties.empty()) << protocol.name;
    }
}
