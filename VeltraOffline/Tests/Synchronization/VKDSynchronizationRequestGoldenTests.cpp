// The request that opens a store's first synchronisation, as the server receives it: its header
// fields and its body once inflated, against golden files. Set VELTRA_UPDATE_GOLDEN=1 to write
// them anew.

#include <cstdlib>
#include <fstream>
#include <regex>

#include "LoopbackServer/SynchronizationStream.h"
#include "TestSupport/TestLabels.h"
#include "TestSupport/TestPictures.h"
#include "VeltraOffline/Sources/Synchronization/VKDSynchronizationRequest.h"
#include "VeltraOffline/Tests/Synchronization/SynchronizationServiceTestSupport.h"

namespace {

using S = SynchronizationStream;

// Relative to the source root, which matchesGoldenText puts in front, so an update writes into the
// source tree itself.
const std::filesystem::path goldenFolder = "VeltraOffline/Tests/Synchronization/Golden";

// Reads the bytes unchanged, with no newline translation. A file that can't be opened gives an
// empty string, so a missing golden file shows up as a difference unless the text is empty too.
std::string fileContents(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

::testing::AssertionResult matchesGoldenText(const std::string& text, const std::string& name) {
    const auto golden = TestPictures::sourceRoot() / goldenFolder / name;
    // Any value that isn't empty turns updating on, even "0". The golden file is then overwritten
    // and the check succeeds without comparing anything.
    if (const char* update = std::getenv("VELTRA_UPDATE_GOLDEN"); update && *update) {
        std::ofstream(golden, std::ios::binary) << text;
        return ::testing::AssertionSuccess();
    }
    const auto expected = fileContents(golden);
    if (text == expected)
        return ::testing::AssertionSuccess();
    // The received text is kept under the golden file's name, so the two can be compared with a
    // diff tool.
    std::ofstream(TestPictures::outputFolder() / name, std::ios::binary) << text;
    return ::testing::AssertionFailure() << name << " differs from its golden file; it is in "
                                         << TestPictures::outputFolder() << ":\n"
                                         << text;
}

// The synchronisation's own header fields in the order the protocol gives them, random
// identifiers and the time replaced by what they are.
std::string headerLines(const SynchronizationServerModule::RecordedRequest& request) {
    std::string lines;
    // The order comes from this list, not from the request's map. A field the request lacks gives
    // no line, so its loss changes the text; a field not listed here goes unnoticed.
    for (const auto* name :
         {"Content-Type", "Content-Length", "Veltra-Skip-Stream", "Veltra-Installation-Id",
          "Veltra-DataSync-Protocol-Version", "Veltra-Synchronization-Id",
          "Veltra-Synchronization-Timestamp", "Accept-Encoding", "Content-Encoding",
          "Veltra-Actions-Only", "Veltra-After-Bundle"}) {
        const auto found = request.headers.find(name);
        if (found == request.headers.end())
            continue;
        auto value = found->second;
        // The length stays in the text: an identifier of 32 letters and digits becomes "<32
        // letters and digits>", so a change of length still fails the comparison. The whole value
        // must match; an empty one or one with a hyphen is written out as unexpected.
        if (std::string(name) == "Veltra-Installation-Id" ||
            std::string(name) == "Veltra-Synchronization-Id")
            value = std::regex_match(value, std::regex("[A-Za-z0-9]+"))
                        ? "<" + std::to_string(value.size()) + " letters and digits>"
                        : "<unexpected: " + value + ">";
        // Only digits are required; how many there are is not recorded.
        if (std::string(name) == "Veltra-Synchronization-Timestamp")
            value = std::regex_match(value, std::regex("[0-9]+")) ? "<milliseconds since 1970>"
                                                                  : "<unexpected: " + value + ">";
        lines += std::string(name) + ": " + value + "\n";
    }
    return lines;
}

using VKDSynchronizationRequestGoldenTest = SynchronizationServiceTest;
VELTRA_FIXTURE_STARTS_SERVERS(VKDSynchronizationRequestGoldenTest);

}  // namespace

TEST_F(VKDSynchronizationRequestGoldenTest, TheFirstRequestOfAStoreWithItemsAndActions) {
    // Items the server sent (one without a stamp of its own), one written on the device, a custom
    // table and queued actions, one of them with a file.
    daoProvider->connection(false)->exec(
        "INSERT INTO offline_storage (type, handle, softflag, siip, content) VALUES "
        "('qxCase', 'C-1', 0, 'siip-C-1', '{}'), ('qxCase', 'C-2', 0, '', '{}'), "
        "('qxNote', 'N-1', 3, NULL, '{\"qxText\":\"Called back\"}');"
        "INSERT INTO custom_tables_metadata (tableName, ctip, softflag) VALUES "
        "('qxCases', '{\"qxTable\":\"qxCases\"}', 0);");
    auto queue = daoProvider->actionQueue(false);
    queue->insert(R"({"qxAction":"qxUpdate","qxCase":"C-1"})", R"({"qxStatus":"Resolved"})", false,
                  false, false);
    // The returned id ties the file to this action below, where it is passed as text.
    const auto withFile = queue->insert(R"({"qxAction":"qxAttach","qxCase":"C-1"})",
                                        R"({"qxName":"report.pdf"})", false, false, false);
    queue->insertReferencedData(std::to_string(withFile), "qx-file-1");
    // Queued before the run starts, so that its request finds an answer waiting.
    module->enqueueAnswer({200, {}, S().fullSync(0, 1700).text(), 0});
    const auto status = run();
    ASSERT_EQ(status->event(), VKDClientStoreEvent::succeeded) << messageOf(status->lastError());
    const auto requests = module->synchronizationRequests();
    // Stops the test here if the count is wrong, as the lines below index the first request.
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].contentEncoding, "gzip");
    // A mismatch here doesn't end the test, so the body is still compared, or both files are
    // updated in one run.
    EXPECT_TRUE(matchesGoldenText(headerLines(requests[0]), "full-sync-request.headers"));
    // The added newline is part of the golden file, which therefore ends with one the request
    // never sent.
    EXPECT_TRUE(matchesGoldenText(requests[0].body + "\n", "full-sync-request.json"));
}
