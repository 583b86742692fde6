// Writes the seed corpus of offline_sync_stream_fuzz into the folder it is given: small
// synchronisation responses from the test servers' generator and stream writer, so that the
// fuzzer starts from every kind of part, every column type and the framing the server uses.
//
//   offline_sync_stream_seeds DIR

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "LoopbackServer/SynchronizationGenerator.h"
#include "LoopbackServer/SynchronizationStream.h"
#include "Platform/Foundation/AtomicFile.h"

namespace {

using G = SynchronizationGenerator;
using S = SynchronizationStream;

// Both plans list this table ahead of the Records built from the same call. The order matters: the
// stream fuzzer gives up on a batchCUD part whose table no earlier createTable part defined, so
// its rows would never be converted.
G::Table everyColumnType() {
    return {"qxAll",
            {{"qxId", "number", true},
             {"qxLabel", "text"},
             {"qxAmount", "real"},
             {"qxOpen", "boolean"},
             {"qxDue", "date"},
             {"qxSeen", "datetime"},
             {"qxAt", "time"}}};
}

// Each pair is a file name and the stream's text. Names must stay distinct, because main writes
// each one into the same folder.
std::vector<std::pair<std::string, std::string>> seeds() {
    std::vector<std::pair<std::string, std::string>> made;
    G::Plan full;
    full.seed = 7;
    full.segments = {G::Items{"qxCase", "C-", 0, 3, 40},
                     G::Files{"qxFile", "F-", 0, 2, 48, "pdf"},
                     G::Moves{"qxCase", "C-", "M-", 0, 1},
                     G::Removals{"qxCase", "C-", 2, 1},
                     everyColumnType(),
                     G::Records{everyColumnType(), 0, 6, 3, 0},
                     G::Truncate{"qxAll"}};
    made.emplace_back("generated-full", G::text(full));
    // The copy keeps the seed of 7; only the sync kind and the segments are replaced, and the full
    // plan stays intact for the resumed stream below.
    G::Plan delta = full;
    delta.fullSync = false;
    delta.segments = {G::Items{"qxCase", "D-", 0, 2, 600}, everyColumnType(),
                      G::Records{everyColumnType(), 4, 3, 0, 1}};
    made.emplace_back("generated-delta", G::text(delta));
    made.emplace_back("generated-resumed", G::text(full, G::Resume{1, 5, std::nullopt}));
    // The text mixes one-, two- and four-byte UTF-8 sequences: 6 code points in 10 bytes, so a
    // length counted in characters would not match one counted in bytes.
    made.emplace_back("stream-commands", S().fullSync(2, 1700)
                                             .item("qxCase", "C-1", "caf\xC3\xA9 \xF0\x9D\x84\x9E")
                                             .binaryItem("qxFile", "F-1", "AAEC")
                                             .schedule(30)
                                             .text());
    // The upsert carries a value for each of the two columns, the removal a single one, so the
    // reader meets records of both widths.
    made.emplace_back(
        "stream-table",
        S().deltaSync(2)
            .createTable("qxCases", {R"({"name":"qxId","type":"number","isKey":true})",
                                     R"({"name":"qxName","type":"text"})"})
            .batchCUD("qxCases", S::upsert({"-7", "one"}) + S::remove({"3"}))
            .text());
    made.emplace_back(
        "stream-search",
        S().deltaSync(0)
            .searchConfiguration(R"({"responsePartType":"SearchConfiguration","tables":[]})")
            .text());
    return made;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: offline_sync_stream_seeds DIR\n");
        return 2;
    }
    const std::filesystem::path folder = argv[1];
    // Missing parents are created too, and an existing folder is no error, so the tool can be run
    // again.
    std::filesystem::create_directories(folder);
    for (const auto& [name, text] : seeds()) {
        // A nonzero result is the errno to report. The first failure ends the run with status 1,
        // leaving the seeds already written in place.
        if (const int failure = writeFileAtomically(folder / name, text)) {
            std::fprintf(stderr, "offline_sync_stream_seeds: cannot write %s (errno %d)\n",
                         name.c_str(), failure);
            return 1;
        }
    }
    return 0;
}
