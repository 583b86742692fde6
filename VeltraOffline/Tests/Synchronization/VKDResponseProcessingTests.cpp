/*
 * Feeds built response streams into the synchronization code and checks the resulting database
 * rows, files, progress and errors. A stream built with SynchronizationStream goes through
 * apply(), which stages its parts beside the live data; finishing then publishes what was staged,
 * while rejecting takes it back. Cut responses leave progress behind in synchronizationInfo(), and
 * the following apply() must continue from exactly that point. The last test replaces the prepared
 * text with a stream made while it is read, and uses a file-level gate, counter and checkpoint
 * hook to hold a commit while reading goes on.
 */
#include <atomic>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <thread>

#include "LoopbackServer/BoundedWait.h"
#include "Platform/Foundation/Base64.h"
#include "TestSupport/PumpMainQueue.h"
#include "VeltraOffline/Sources/Database/VKDCheckpoints.h"
#include "VeltraOffline/Sources/Synchronization/VKDItemHandles.h"
#include "VeltraOffline/Tests/Synchronization/SynchronizationTestSupport.h"

namespace {

using S = SynchronizationStream;

// qxId is the key, so an upsert with a known id replaces that row, and a cut batch is remembered
// by this column's value.
const std::vector<std::string> caseColumns{
    R"({"name": "qxId", "type": "number", "isKey": true})",
    R"({"name": "qxLabel", "type": "text", "isKey": false})",
    R"({"name": "qxAmount", "type": "real", "isKey": false})"};

// Title, description and indexed content all come from qxLabel, so one search word in the label is
// enough to find a row. The tests count index rows to see that a case is indexed once, not once
// per column.
const char* searchConfiguration = R"({"responsePartType": "SearchConfiguration",
    "name": "qx_search",
    "module": {"name": "fts5", "arguments": {
        "columns": [{"name": "ins_key", "isUnindexed": true}, {"name": "cid", "isUnindexed": true},
                    {"name": "source", "isUnindexed": true}, {"name": "content"},
                    {"name": "title"}, {"name": "description"}],
        "options": [{"name": "tokenize", "value": "unicode61"}]}},
    "sourceTables": [{"name": "qxCases", "categoryClass": "qxCase", "titleSource": "qxLabel",
                      "descriptionSource": "qxLabel", "indexedColumns": ["qxLabel"]}]})";

// Builds upserts for the half-open range from..to, so (0, 3) gives ids 0, 1 and 2. Values follow
// the order of caseColumns: id 2 becomes "2", "Case 2" and "-2.5". The text is plain ASCII, so its
// byte size equals its size in UTF-16 units, which the cut in the batch test relies on.
std::string caseRecords(int from, int to) {
    std::string records;
    for (int i = from; i < to; ++i) {
        const auto id = std::to_string(i);
        const auto label = "Case " + id;
        records += S::upsert({id, label, "-" + id + ".5"});
    }
    return records;
}

// A response of `count` text items of `size` bytes each, made as it is read, that counts how far
// it was read.
class GeneratedItemsStream final : public InputStream {
  public:
    // The delta command announcing `count` items is the first pending text, so the first read
    // returns it before an item is made.
    GeneratedItemsStream(std::size_t count, std::size_t size) : count_(count), size_(size) {
        pending_ = S().deltaSync(count).text();
    }
    // Called from the test's thread while another thread is inside read(), hence the atomic
    // counter; the other members belong to the reading side.
    std::size_t bytesRead() const { return read_.load(); }

    void open() override { status_ = StreamStatus::open; }
    void close() override { status_ = StreamStatus::closed; }
    StreamStatus streamStatus() const override { return status_; }
    ErrorPtr streamError() const override { return nullptr; }
    // Stays true even after the last item; the end is signalled by read() returning 0.
    bool hasBytesAvailable() const override { return true; }
    // Keeps one part in memory at a time and makes the next when the pending text is used up. A
    // call never crosses a part's end, so it may return fewer bytes than asked for although more
    // follow. With a count of 48 the handles run from C-0 to C-47, and the call after that returns
    // 0.
    std::ptrdiff_t read(std::uint8_t* buffer, std::size_t maxLength) override {
        if (offset_ == pending_.size()) {
            if (made_ == count_)
                return 0;
            pending_ =
                S().item("qxCase", "C-" + std::to_string(made_++), std::string(size_, 'x')).text();
            offset_ = 0;
        }
        // Limited to what is left of the pending text, which is not empty here, so 0 is never
        // returned before the real end unless maxLength is 0.
        const auto count = std::min(maxLength, pending_.size() - offset_);
        std::memcpy(buffer, pending_.data() + offset_, count);
        offset_ += count;
        read_ += count;
        return static_cast<std::ptrdiff_t>(count);
    }

  private:
    std::size_t count_, size_, made_ = 0, offset_ = 0;
    std::string pending_;
    std::atomic<std::size_t> read_{0};
    StreamStatus status_ = StreamStatus::notOpen;
};

// Points at a gate on the test's stack, so it must be set before the hook is installed, and the
// hook must be gone before that gate is destroyed.
TestGate* firstCommitGate = nullptr;
std::atomic<int> itemCommits{0};

// Checkpoint hook that blocks the first item commit and lets later ones through. The name is
// compared first, so other checkpoints neither wait nor raise the counter. The post-increment
// hands 0 to a single caller even if several threads arrive together. The wait is limited to 30
// seconds, so a test that never opens the gate does not hang there.
void holdFirstItemCommit(const char* point) {
    if (std::strcmp(point, "softTransaction") == 0 && itemCommits++ == 0)
        firstCommitGate->wait(std::chrono::seconds(30));
}

// Gives an empty string for a file that cannot be opened, so a comparison with expected bytes
// fails instead of throwing.
std::string fileBytes(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

}  // namespace

// The five announced parts are two items, a table, its records and a search configuration. The
// same queries run before and after the finish, so a part that reached the live store too early
// shows up as well as one that was lost.
TEST_F(SynchronizationTest, AFullSyncIsStagedUntilFinishAndThenReplacesTheStore) {
    // Characters of two, three and four bytes, across the reader's 4096-byte chunks.
    std::string wide;
    // One round adds 9 bytes and 4 UTF-16 units, 13,500 bytes and 6,000 units in all. As 4096 is
    // 455 * 9 + 1, each further chunk end falls one byte later within the group, so characters are
    // cut at different places.
    for (int i = 0; i < 1500; ++i)
        wide += "\xC3\xBC\xE2\x82\xAC\xF0\x9F\x98\x80";
    // Live data the full sync does not mention: it must survive staging and be gone after the
    // finish.
    daoProvider->offlineStorage(false)->insertLocalItem("qxOld", "O-1", "old", 0);
    const auto stream = S().fullSync(5, 4242)
                            .item("qxCase", "C-1", "{\"qxLabel\":\"One\"}")
                            .item("qxCase", "C-2", wide)
                            .createTable("qxCases", caseColumns)
                            .batchCUD("qxCases", caseRecords(0, 25'001))
                            .searchConfiguration(searchConfiguration)
                            .text();
    auto result = apply(stream);
    ASSERT_EQ(result.error, nullptr) << errorText(result);
    // Table, record and configuration parts count like items. The 25,001 records are applied in
    // several chunks but add just one to this number.
    EXPECT_EQ(context->syncInfo.completedItemNumber, 5u);
    // Staged: the live store is unchanged and progress is persisted.
    EXPECT_EQ(content("qxOld", "O-1"), "old");
    EXPECT_EQ(content("qxCase", "C-1"), "<none>");
    EXPECT_EQ(count("SELECT count(*) FROM sqlite_master WHERE name = 'qxCases'"), 0);
    // Row 1 holds the progress of the running sync. After the finish it is cleared, and the stamp
    // 4242 is found in row 0.
    EXPECT_EQ(count("SELECT currentItemNumber FROM synchronizationinfo WHERE id = 1"), 5);

    storage->finishSoftTransactions(reporter, *context->actionQueue, *forwarding, true);
    EXPECT_TRUE(reporter.wasFullSync);
    EXPECT_EQ(content("qxOld", "O-1"), "<none>");
    EXPECT_EQ(content("qxCase", "C-1"), "{\"qxLabel\":\"One\"}");
    EXPECT_EQ(content("qxCase", "C-2"), wide);
    EXPECT_EQ(count("SELECT count(*) FROM qxCases"), 25'001);
    // The last record sits in the short chunk after two full ones of 10,000. Matching it by number
    // also shows that the texts "25000" and "-25000.5" were bound as numeric values.
    EXPECT_EQ(count("SELECT count(*) FROM qxCases WHERE qxId = 25000 AND qxAmount = -25000.5"), 1);
    EXPECT_EQ(count("SELECT smartStamp FROM synchronizationinfo WHERE id = 0"), 4242);
    EXPECT_EQ(count("SELECT count(*) FROM synchronizationinfo WHERE id = 1 AND "
                    "synchronizationId IS NULL AND currentItemNumber = 0"),
              1);
    // Every label contains the word "Case", so the number of hits must equal the number of rows; a
    // row indexed twice would raise it.
    EXPECT_EQ(count("SELECT count(*) FROM virtual_qx_search WHERE virtual_qx_search MATCH 'Case'"),
              25'001);
}

// One delta with each kind of change on top of a finished full sync. The order of its parts
// matters, because the truncation comes after the batch and must spare what the batch staged.
TEST_F(SynchronizationTest, ADeltaAddsRemovesMovesWithTheFileTruncatesAndReportsWhatChanged) {
    applyAndFinish(S().fullSync(5)
                       .item("qxCase", "C-1", "one")
                       .item("qxCase", "C-2", "two")
                       .binaryItem("qxFile", "F-1", base64Encode({'p', 'd', 'f', '!'}),
                                   {{"fileExtension", "pdf"}})
                       .createTable("qxCases", caseColumns)
                       .batchCUD("qxCases", caseRecords(0, 3))
                       .text());
    // Kept for later: the move must carry this very file over to the new handle, not write another
    // one.
    const auto fileName =
        daoProvider->fileReferences(false)->getFileReference(std::string("F-1"), "qxFile");
    ASSERT_TRUE(fileName);
    EXPECT_TRUE(fileName->ends_with(".pdf"));

    storage->reinitializeSynchronizationInfo();
    reporter.resetWithReportChanges({"qxCase", "qxFile"});
    // Rows 0, 1 and 2 are live at this point. The batch replaces 1, removes 2 and adds 7; the
    // truncation then removes what was live, so the staged rows 1 and 7 are the two that remain.
    applyAndFinish(S().deltaSync(6)
                       .item("qxCase", "C-3", "three")
                       .removeItem("qxCase", "C-1")
                       .moveItem("qxFile", "F-1", "F-2")
                       .batchCUD("qxCases", S::upsert({"1", "First", "2"}) + S::remove({"2"}) +
                                                S::upsert({"7", "Seventh", "7"}))
                       .truncateTable("qxCases")
                       .searchConfiguration(searchConfiguration)
                       .text());
    EXPECT_FALSE(reporter.wasFullSync);
    EXPECT_EQ(content("qxCase", "C-1"), "<none>");
    EXPECT_EQ(content("qxCase", "C-2"), "two");
    EXPECT_EQ(content("qxCase", "C-3"), "three");
    EXPECT_EQ(daoProvider->fileReferences(false)->getFileReference(std::string("F-1"), "qxFile"),
              std::nullopt);
    EXPECT_EQ(daoProvider->fileReferences(false)->getFileReference(std::string("F-2"), "qxFile"),
              fileName);
    EXPECT_EQ(fileBytes(VKDClientStoreFileManager::fileSystem()->fileURL(*fileName)), "pdf!");
    // The truncate marks every live row; only the rows staged before it stay.
    EXPECT_EQ(count("SELECT count(*) FROM qxCases WHERE qxId = 1 AND qxLabel = 'First'"), 1);
    EXPECT_EQ(count("SELECT count(*) FROM qxCases"), 2);
    // The configuration staged with the delta indexes each live row once, a new one too.
    EXPECT_EQ(count("SELECT count(*) FROM virtual_qx_search"), 2);
    // A move is reported as an upsert of the new handle and a deletion of the old one, so F-2
    // appears here and F-1 in the deletions.
    EXPECT_EQ(reporter.upsertedItems, (std::map<std::string, std::vector<std::string>>{
                                          {"qxCase", {"C-3"}}, {"qxFile", {"F-2"}}}));
    EXPECT_EQ(reporter.deletedItems, (std::map<std::string, std::vector<std::string>>{
                                         {"qxCase", {"C-1"}}, {"qxFile", {"F-1"}}}));
    // Named once, although both the batch and the truncation touched the table.
    EXPECT_EQ(reporter.modifiedCustomTables, std::vector<std::string>{"qxCases"});
    EXPECT_EQ(VKDItemHandles::sharedInstance()->movedHandle("F-1"), "F-2");
    // The shared instance outlives this test, so the entry is removed to keep F-1 from resolving
    // to F-2 in later tests.
    VKDItemHandles::sharedInstance()->removeHandles({"F-1"});
}

// A rejected delta takes back everything it staged: the table it created, that table's row and
// the search configuration over it stay out of the store, also through the next delta's finish.
TEST_F(SynchronizationTest, ARejectedDeltaLeavesNothingForTheNextFinish) {
    applyAndFinish(S().fullSync(1).item("qxCase", "C-1", "one").text());
    // The shared configuration is renamed to an index and a table of its own, so leftovers can be
    // told from regular data. If a searched name were no longer in the text, find() would return
    // npos and replace() would throw.
    std::string staleSearch = searchConfiguration;
    for (const auto& [from, to] : {std::pair<std::string, std::string>{"qx_search", "qx_stale"},
                                   {"\"qxCases\"", "\"qxStale\""}})
        staleSearch.replace(staleSearch.find(from), from.size(), to);
    // Adds up leftovers in three places: schema objects, the table's row in schema_info and staged
    // search configurations. The patterns start and end with % so that names with a prefix, such
    // as src_ or virtual_, are found too.
    auto stale = [&] {
        return count(
                   "SELECT count(*) FROM sqlite_master WHERE name LIKE '%qxStale%' OR "
                   "name LIKE '%qx_stale%'") +
               count("SELECT count(*) FROM schema_info WHERE tableName = 'qxStale'") +
               count("SELECT count(*) FROM search_configuration_stage");
    };

    storage->reinitializeSynchronizationInfo();
    auto result = apply(S().deltaSync(3)
                            .createTable("qxStale", caseColumns)
                            .batchCUD("qxStale", caseRecords(0, 1))
                            .searchConfiguration(staleSearch)
                            .text());
    ASSERT_EQ(result.error, nullptr) << errorText(result);
    // Without this check the zero after the reject would prove nothing, as it would also hold if
    // the delta had never staged anything.
    ASSERT_GT(stale(), 0) << "the delta staged nothing";
    storage->rejectSoftTransactions();
    EXPECT_EQ(stale(), 0);

    storage->reinitializeSynchronizationInfo();
    // A finish publishes whatever is still staged, so a leftover of the rejected delta would come
    // to light here and not at the reject itself.
    applyAndFinish(S().deltaSync(1).item("qxCase", "C-2", "two").text());
    EXPECT_EQ(content("qxCase", "C-2"), "two");
    EXPECT_EQ(stale(), 0);
}

TEST_F(SynchronizationTest, ATextItemCutShortIsStagedAndTheNextResponseContinuesItAtSeek) {
    // Four ASCII characters and a surrogate pair make 6 units but 8 bytes. The announced length of
    // 10 therefore leaves 4 units, the "6789" sent later.
    const std::string first = "0123\xF0\x9F\x98\x80";  // 6 units
    std::string cut = S().deltaSync(1).item("qxCase", "C-1", first, {{"dataLength", "10"}}).text();
    auto result = apply(cut);
    EXPECT_EQ(errorCode(result), 2) << errorText(result);
    EXPECT_EQ(errorText(result), "Unexpected connection close.");
    auto info = storage->synchronizationInfo();
    // Progress is counted in units, so 8 here would mean that bytes were counted, and the next
    // response would be asked to start too late.
    EXPECT_EQ(info.currentReadBytes, 6u);
    EXPECT_EQ(info.currentHandle, "C-1");
    EXPECT_EQ(info.completedItemNumber, 0u);

    // A resumed item must be the one that was cut.
    result = apply(S().item("qxCase", "C-9", "6789", {{"seek", "6"}}).text());
    EXPECT_EQ(errorCode(result), 5);
    EXPECT_EQ(errorText(result).rfind("Item sent by server: (type: qxCase, handle:C-9)", 0), 0u);

    // A seek of 6 plus 4 units reaches the announced 10, which completes the item.
    result = apply(S().item("qxCase", "C-1", "6789", {{"seek", "6"}}).text());
    ASSERT_EQ(result.error, nullptr) << errorText(result);
    storage->finishSoftTransactions(reporter, *context->actionQueue, *forwarding, false);
    EXPECT_EQ(content("qxCase", "C-1"), first + "6789");
}

// Base64 decodes in groups of four units to three bytes, so progress can only be saved at a
// multiple of four. The file length and the recorded offset have to match, or a resumed file would
// have a gap or repeated bytes.
TEST_F(SynchronizationTest, ABinaryItemResumesAtTheRecordedOffsetInWholeBase64Groups) {
    const std::string data = base64Encode(std::vector<std::uint8_t>(30, 'x'));  // 40 units
    auto result = apply(S().deltaSync(1)
                            .binaryItem("qxFile", "F-1", data.substr(0, 10), {{"dataLength", "40"}})
                            .text());
    EXPECT_EQ(errorCode(result), 2);
    auto info = storage->synchronizationInfo();
    // Of the 10 units sent, 8 form whole groups and give the 6 bytes found in the file. The other
    // 2 are not counted and are sent again.
    EXPECT_EQ(info.currentReadBytes, 8u);  // two whole groups
    const auto record = daoProvider->offlineStorage(false)->getSoftRecord("qxFile", "F-1", false);
    ASSERT_TRUE(record.referencedFileName);
    const auto path = VKDClientStoreFileManager::fileSystem()->fileURL(*record.referencedFileName);
    EXPECT_EQ(std::filesystem::file_size(path), 6u);
    // Bytes written after the last commit (a kill between write and commit) are cut away.
    std::ofstream(path, std::ios::app) << "zzz";

    // The file holds 9 bytes by now. It has to be cut back to 6 before the remaining 32 units add
    // their 24 bytes, which gives 30; otherwise "zzz" would stay in the middle.
    result = apply(S().binaryItem("qxFile", "F-1", data.substr(8), {{"seek", "8"}}).text());
    ASSERT_EQ(result.error, nullptr) << errorText(result);
    EXPECT_EQ(fileBytes(path), std::string(30, 'x'));
    EXPECT_EQ(count("SELECT count(*) FROM offline_storage_referenced_files"), 1);

    // Registered with no bytes saved: the next response sends the item from its start, and the
    // row and file are taken up again instead of added twice.
    result = apply(S().deltaSync(1).binaryItem("qxFile", "F-2", "", {{"dataLength", "40"}}).text());
    EXPECT_EQ(errorCode(result), 2);
    EXPECT_EQ(storage->synchronizationInfo().currentHandle, "F-2");
    result = apply(S().binaryItem("qxFile", "F-2", data).text());
    ASSERT_EQ(result.error, nullptr) << errorText(result);
    // One row for F-1, still staged, and one for F-2. A third would mean that the second response
    // registered F-2 again.
    EXPECT_EQ(count("SELECT count(*) FROM offline_storage_referenced_files"), 2);
    const auto second = daoProvider->offlineStorage(false)->getSoftRecord("qxFile", "F-2", false);
    ASSERT_TRUE(second.referencedFileName);
    EXPECT_EQ(
        fileBytes(VKDClientStoreFileManager::fileSystem()->fileURL(*second.referencedFileName)),
        std::string(30, 'x'));
}

// Runs each stream against the same small store and compares the store with its first state. As
// the cases follow one another, a change left by one would also disturb those after it.
TEST_F(SynchronizationTest, HostileStreamsChangeNothing) {
    applyAndFinish(
        S().fullSync(2).item("qxCase", "C-1", "one").createTable("qxCases", caseColumns).text());
    // Counts all schema objects, so a table, view or index left behind is noticed whatever its
    // name.
    auto tables = [&] { return count("SELECT count(*) FROM sqlite_master"); };
    const auto before = tables();
    struct Case {
        const char* name;
        std::string stream;
        // Beginning of the expected error text. Empty means that the stream must be accepted, as
        // with the length 2^64, which does not fit 64 bits and reads as absent. One less does fit,
        // is taken as a length and exceeds the limit of 15,728,640.
        std::string message;
    } cases[] = {
        {"table name with quote and semicolon",
         S().deltaSync(1).createTable("qx\";DROP TABLE offline_storage;--", caseColumns).text(),
         "Invalid table name: "},
        // Its view would answer an unquoted "main.queue" in a page's query.
        {"table name with a schema", S().deltaSync(1).createTable("main.queue", caseColumns).text(),
         "Invalid table name: main.queue"},
        // FTS5 would take it as an unterminated literal when the finish creates the index.
        {"search option value with a lone quote",
         S().deltaSync(1)
             .searchConfiguration(std::string(searchConfiguration)
                                      .replace(std::string(searchConfiguration).find("unicode61"),
                                               9, "unicode61 tokenchars '"))
             .text(),
         "Invalid search option value: unicode61 tokenchars '"},
        {"batchCUD of an unknown table", S().deltaSync(1).batchCUD("qxNone", "").text(),
         "Failed to get table info of qxNone"},
        // Not a number a header may hold: it reads as absent, and nothing is allocated for it.
        {"dataLength 2^64",
         S().deltaSync(1)
             .item("qxCase", "C-2", "", {{"dataLength", "18446744073709551616"}})
             .text(),
         ""},
        {"dataLength 2^64 - 1",
         S().deltaSync(1)
             .item("qxCase", "C-2", "", {{"dataLength", "18446744073709551615"}})
             .text(),
         "Item sent by server: (type: qxCase, handle:C-2)\nexceeds item size limit: 15728640"},
        {"seek past the limit",
         S().deltaSync(1).item("qxCase", "C-2", "x", {{"seek", "18446744073709551615"}}).text(),
         "Item sent by server: (type: qxCase, handle:C-2)\nexceeds item size limit: 15728640"},
        {"value length past the limit",
         S().deltaSync(1)
             .part(S::header(
                       {{"responsePartType", "batchCUD"}, {"tableName", "qxCases"}, {"ctip", ""}}),
                   "U99999999999:x")
             .text(),
         "batchCUD value length 99999999999 of column 1 exceeds the limit"},
        {"schedule of 2^64 - 1 seconds",
         S().part(S::header({{"responsePartType", "scheduleCommand"},
                             {"expectedDelay", "18446744073709551615"}}))
             .text(),
         "Invalid or missing ScheduleCommand \"expectedDelay\" param"},
        {"unknown operation",
         S().deltaSync(1).item("qxCase", "C-2", "x", {{"operation", "Add"}}).text(),
         "Incorrect sync operation: Add"},
    };
    for (const auto& c : cases) {
        auto result = apply(c.stream);
        EXPECT_EQ(result.error != nullptr, !c.message.empty()) << c.name;
        EXPECT_EQ(errorText(result).rfind(c.message, 0), 0u) << c.name << ": " << errorText(result);
        // Also needed after the accepted stream: it staged C-2, which would otherwise be counted
        // in offline_storage below.
        storage->rejectSoftTransactions();
        EXPECT_EQ(tables(), before) << c.name;
        EXPECT_EQ(content("qxCase", "C-1"), "one") << c.name;
        EXPECT_EQ(count("SELECT count(*) FROM offline_storage"), 1) << c.name;
    }

    // An extension that leaves the store's folder is dropped; the file stays inside.
    applyAndFinish(
        S().deltaSync(1).binaryItem("qxFile", "F-1", "eHh4", {{"fileExtension", "../x"}}).text());
    const auto name =
        daoProvider->fileReferences(false)->getFileReference(std::string("F-1"), "qxFile");
    ASSERT_TRUE(name);
    // The name has no dot at all, so the extension was dropped as a whole and not shortened to
    // "x".
    EXPECT_EQ(name->find('.'), std::string::npos);
    EXPECT_EQ(fileBytes(VKDClientStoreFileManager::fileSystem()->fileURL(*name)), "xxx");
}

// Records are applied in chunks of 10,000. One part can thus span several chunks, and a chunk can
// end exactly where the records do; progress must be right in both cases.
TEST_F(SynchronizationTest, BatchCUDRecordsAreChunkedAndTheLastOneOfThePartIsMarked) {
    applyAndFinish(S().fullSync(1).createTable("qxCases", caseColumns).text());
    storage->reinitializeSynchronizationInfo();
    // Cut after record 15,000 of 25,000: both chunks read are applied, the key of the last one
    // saved is kept for the continuation, and the part is not counted.
    const auto records = caseRecords(0, 25'000);
    const auto cutAt = caseRecords(0, 15'000).size();
    auto stream = S().deltaSync(1).batchCUD("qxCases", records).text();
    // Takes off the records and the one-character end mark behind them, then keeps the first
    // 15,000 records. The cut falls between two records, so no half record is involved.
    stream.resize(stream.size() - records.size() - 1 + cutAt);
    auto result = apply(stream);
    EXPECT_EQ(errorCode(result), 2) << errorText(result);
    auto info = storage->synchronizationInfo();
    // Ids start at 0, so the 15,000th record has the key 14999. It is stored as a JSON array of
    // key texts.
    EXPECT_EQ(info.currentCUDKey, "[\"14999\"]");
    EXPECT_EQ(info.completedItemNumber, 0u);
    // One full chunk of 10,000 and the 5,000 records read before the cut.
    EXPECT_EQ(count("SELECT count(*) FROM src_qxCases WHERE \"softflag.INTERNAL@\" = 2"), 15'000);

    // Exactly one chunk's worth, then "T": one part, marked, counted once.
    storage->rejectSoftTransactions();
    storage->reinitializeSynchronizationInfo();
    result = apply(S().deltaSync(1).batchCUD("qxCases", caseRecords(0, 10'000)).text());
    ASSERT_EQ(result.error, nullptr) << errorText(result);
    info = storage->synchronizationInfo();
    // No key may remain once the part is complete, or the sync would look as if it had stopped
    // inside a batch.
    EXPECT_EQ(info.currentCUDKey, std::nullopt);
    EXPECT_EQ(info.completedItemNumber, 1u);
}

// Holds the first item commit and watches how far reading gets: it must go on meanwhile, yet stop
// before the whole 48 MiB is taken in.
TEST_F(SynchronizationTest, ReadingGoesOnWhileAPartIsAppliedAndStopsABoundedWayAhead) {
    constexpr std::size_t itemSize = 1024 * 1024, items = 48;
    auto stream = std::make_shared<GeneratedItemsStream>(items, itemSize);
    TestGate gate;
    // Gate and counter are set before the hook is installed, and the hook before the thread
    // starts, so the first commit already finds all of them. The counter is reset because it is
    // shared by the whole process.
    firstCommitGate = &gate;
    itemCommits = 0;
    VKDSetCheckpointHookForTesting(holdFirstItemCommit);
    std::atomic<pid_t> readingThread{0};
    VKDResponseProcessingResult result;
    std::thread processing([&] {
        readingThread = currentThreadId();
        result = apply(stream);
    });
    // While the first items wait in their transaction, reading goes on until the hand-off is full.
    constexpr auto bound = VKDResponseProcessor::readAheadBytes +
                           VKDResponseProcessor::bytesPerTransaction +
                           VKDStreamReader::maximumBufferSize + 2 * itemSize;
    // All three conditions are needed: the thread has started, it sleeps, and it has read at least
    // the read-ahead amount. Sleep alone could be a short wait early on, and the byte count alone
    // could be met while reading still continues. EXPECT is used because leaving the test here
    // would destroy a joinable thread, which ends the process.
    EXPECT_TRUE(pumpMainQueueUntil(
        [&] {
            return readingThread != 0 && isThreadSleeping(readingThread) &&
                   stream->bytesRead() >= VKDResponseProcessor::readAheadBytes;
        },
        std::chrono::seconds(20)));
    const auto ahead = stream->bytesRead();
    EXPECT_LE(ahead, bound);
    EXPECT_LT(ahead, items * itemSize);
    gate.open();
    // The join comes before `result` is read, as that variable is written by the thread without a
    // lock.
    processing.join();
    // Removed after the join, when no commit can be waiting any more, and before the gate goes out
    // of scope.
    VKDSetCheckpointHookForTesting(nullptr);
    ASSERT_EQ(result.error, nullptr) << errorText(result);
    EXPECT_EQ(count("SELECT count(*) FROM offline_storage WHERE softflag = 2"),
              static_cast<std::int64_t>(items));
    // More than one commit shows that the items were split over several transactions and that
    // later ones passed the hook.
    EXPECT_GT(itemCommits.load(), 1);
}
