#pragma once
// Synchronisation responses made from a seed and a plan: every part, item text, file and table
// record is a function of the seed and of its place in the plan. The server generates the same
// plan again for a continuation and resumes it where the client says it stopped; a benchmark
// inserts the very rows that the stream carries. The text comes piece by piece and is never held
// whole.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

class SynchronizationGenerator {
  public:
    struct Column {
        std::string name;
        // "text", "number", "real", "boolean", "date", "datetime" or "time".
        std::string type;
        bool isKey = false;
    };

    // The segments of a plan, in stream order. Each element of a segment is one storage command.
    // Text items "add" with handles prefix + number; their contents hold characters of one to
    // four bytes (a four-byte one counts two UTF-16 units).
    struct Items {
        std::string type;
        std::string handlePrefix;
        std::size_t first = 0;
        std::size_t count = 0;
        // About this many bytes of content each.
        std::size_t size = 512;
    };
    // One text item of a given content.
    struct Item {
        std::string type;
        std::string handle;
        std::string content;
    };
    struct Removals {
        std::string type;
        std::string handlePrefix;
        std::size_t first = 0;
        std::size_t count = 0;
    };
    // Binary items sent in Base64; the bytes of each are the seed's.
    struct Files {
        std::string type;
        std::string handlePrefix;
        std::size_t first = 0;
        std::size_t count = 0;
        std::size_t bytes = 4096;
        std::string extension = "bin";
    };
    struct Moves {
        std::string type;
        std::string handlePrefix;
        std::string newPrefix;
        std::size_t first = 0;
        std::size_t count = 0;
    };
    struct Table {
        std::string name;
        std::vector<Column> columns;
    };
    // One batchCUD part: upserts of the records first ... first + count - 1 (every
    // `deleteEvery`th one a delete of its key instead); `revision` changes their values.
    struct Records {
        Table table;
        std::size_t first = 0;
        std::size_t count = 0;
        std::size_t deleteEvery = 0;
        std::uint64_t revision = 0;
    };
    struct Truncate {
        std::string table;
    };
    // A SearchConfiguration part of this header.
    struct Search {
        std::string headerJSON;
    };
    using Segment =
        std::variant<Items, Item, Removals, Files, Moves, Table, Records, Truncate, Search>;

    struct Plan {
        std::uint64_t seed = 1;
        bool fullSync = true;
        // The full synchronisation's stamp.
        std::uint64_t stamp = 1'700'000'000'000;
        std::vector<Segment> segments;

        // The storage commands of the plan: the initial part's "numberOfItems".
        std::uint64_t numberOfItems() const;
    };

    // Where a continuation goes on: after `completed` storage commands; `charactersSaved` UTF-16
    // units into the next item (its "seek"), or after the batchCUD record whose key is `lastKey`.
    struct Resume {
        std::uint64_t completed = 0;
        std::uint64_t charactersSaved = 0;
        std::optional<std::vector<std::string>> lastKey;
    };

    explicit SynchronizationGenerator(Plan plan, std::optional<Resume> resume = std::nullopt);

    // The next piece of the stream: a part, or some records of a batchCUD part. Empty at the end.
    std::string next();
    bool atEnd() const;
    // The whole stream at once, for small plans.
    static std::string text(const Plan& plan, std::optional<Resume> resume = std::nullopt);

    // What the plan carries, for checks and for the benchmark's raw side.
    static std::string handle(const std::string& prefix, std::size_t index);
    static std::string itemContent(std::uint64_t seed, const Items& items, std::size_t index);
    static std::vector<std::uint8_t> fileBytes(std::uint64_t seed, const Files& files,
                                               std::size_t index);
    static std::vector<std::string> recordValues(std::uint64_t seed, const Records& records,
                                                 std::size_t index);
    static bool isDeletion(const Records& records, std::size_t index);
    // The "ctip" of a table: its definition for the offline case API.
    static std::string ctip(const Table& table);

  private:
    struct Cursor {
        std::size_t segment = 0;
        std::size_t element = 0;
        // Inside a Records segment: the next record, and whether its header went out.
        std::size_t record = 0;
        bool headerSent = false;
    };

    std::string initialPart() const;
    std::string element(const Segment& segment, std::size_t index, std::uint64_t seek);
    std::string recordsPiece(const Records& records);
    void skipTo(const Resume& resume);
    void advance();

    Plan plan_;
    Cursor cursor_;
    bool initialSent_ = false;
    // The seek of the first element after a resume.
    std::uint64_t firstSeek_ = 0;
};
