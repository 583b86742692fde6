#include "LoopbackServer/SynchronizationGenerator.h"

#include <algorithm>
#include <stdexcept>

#include "LoopbackServer/SynchronizationStream.h"
#include "Platform/Foundation/ASCII.h"
#include "Platform/Foundation/Base64.h"
#include "Platform/Foundation/JSONString.h"
#include "Platform/Foundation/UTF8.h"

namespace {

using G = SynchronizationGenerator;
using S = SynchronizationStream;

// Records of a batchCUD part written at a time.
constexpr std::size_t recordsPerPiece = 1000;

std::uint64_t splitmix(std::uint64_t value) {
    value += 0x9E3779B97F4A7C15ull;
    value = (value ^ (value >> 30)) * 0xBF58476D1CE4E5B9ull;
    value = (value ^ (value >> 27)) * 0x94D049BB133111EBull;
    return value ^ (value >> 31);
}

std::uint64_t mix(std::uint64_t a, std::uint64_t b) {
    return splitmix(a ^ splitmix(b));
}

std::uint64_t hashText(std::string_view text) {
    std::uint64_t hash = 0xCBF29CE484222325ull;
    for (unsigned char c : text)
        hash = (hash ^ c) * 0x100000001B3ull;
    return hash;
}

std::size_t elementCount(const G::Segment& segment) {
    return std::visit(
        [](const auto& s) -> std::size_t {
            using T = std::decay_t<decltype(s)>;
            if constexpr (std::is_same_v<T, G::Items> || std::is_same_v<T, G::Removals> ||
                          std::is_same_v<T, G::Files> || std::is_same_v<T, G::Moves>)
                return s.count;
            else
                return 1;
        },
        segment);
}

std::string itemHeader(const std::string& type, const std::string& handle, std::uint64_t dataLength,
                       std::uint64_t seek, S::Fields extra = {}) {
    S::Fields fields{{"responsePartType", "synchronizationItem"},
                     {"operation", "add"},
                     {"type", type},
                     {"handle", handle},
                     {"siip", "siip-" + handle},
                     {"dataLength", std::to_string(dataLength)}};
    if (seek != 0)
        fields.emplace_back("seek", std::to_string(seek));
    for (auto& field : extra)
        fields.push_back(std::move(field));
    return S::header(fields);
}

std::string framed(const std::string& header, std::string_view content = {}) {
    return std::to_string(utf16Length(header)) + header + std::string(content);
}

std::string keyOf(const G::Records& records, const std::vector<std::string>& values) {
    std::string key;
    for (std::size_t column = 0; column < records.table.columns.size(); ++column)
        if (records.table.columns[column].isKey)
            key += values[column] + '\x1F';
    return key;
}

}  // namespace

std::uint64_t SynchronizationGenerator::Plan::numberOfItems() const {
    std::uint64_t total = 0;
    for (const auto& segment : segments)
        total += elementCount(segment);
    return total;
}

std::string SynchronizationGenerator::handle(const std::string& prefix, std::size_t index) {
    return prefix + std::to_string(index);
}

std::string SynchronizationGenerator::itemContent(std::uint64_t seed, const Items& items,
                                                  std::size_t index) {
    const auto number = items.first + index;
    const auto name = handle(items.handlePrefix, number);
    std::string content = "{\"qxId\":\"" + name + "\",\"qxType\":\"" + items.type +
                          "\",\"qxSequence\":" + std::to_string(number) + ",\"qxText\":\"";
    std::uint64_t state = mix(mix(seed, hashText(items.type)), number);
    while (content.size() + 2 < items.size) {
        state = splitmix(state);
        const auto pick = state % 64;
        if (pick < 56)
            content += static_cast<char>('a' + pick % 26);
        else if (pick < 59)
            content += ' ';
        else if (pick < 61)
            content += "\xC3\xA9";  // two bytes, one unit
        else if (pick < 63)
            content += "\xE2\x82\xAC";  // three bytes, one unit
        else
            content += "\xF0\x9F\x98\x80";  // four bytes, two units
    }
    return content + "\"}";
}

std::vector<std::uint8_t> SynchronizationGenerator::fileBytes(std::uint64_t seed,
                                                              const Files& files,
                                                              std::size_t index) {
    const auto number = files.first + index;
    // Lengths that are not multiples of three: the Base64 text ends in padding now and then.
    std::vector<std::uint8_t> bytes(files.bytes + number % 5);
    std::uint64_t state = mix(mix(seed, hashText(files.type)), number);
    for (auto& byte : bytes) {
        state = splitmix(state);
        byte = static_cast<std::uint8_t>(state);
    }
    return bytes;
}

bool SynchronizationGenerator::isDeletion(const Records& records, std::size_t index) {
    return records.deleteEvery != 0 && index % records.deleteEvery == records.deleteEvery - 1;
}

std::vector<std::string> SynchronizationGenerator::recordValues(std::uint64_t seed,
                                                                const Records& records,
                                                                std::size_t index) {
    const auto number = records.first + index;
    std::vector<std::string> values;
    values.reserve(records.table.columns.size());
    const auto base = mix(mix(seed, hashText(records.table.name)), number);
    for (std::size_t column = 0; column < records.table.columns.size(); ++column) {
        const auto& definition = records.table.columns[column];
        if (definition.isKey) {
            values.push_back(std::to_string(number));
            continue;
        }
        const auto r = mix(base, column * 7919 + records.revision * 104729);
        const auto& type = definition.type;
        if (type == "text")
            values.push_back(r % 10 == 0 ? std::string()
                                         : "t" + std::to_string(r % 1'000'000) +
                                               (r % 3 == 0 ? "\xC3\xA9" : ""));
        else if (type == "number")
            values.push_back(std::to_string(static_cast<std::int64_t>(r % 2'000'001) - 1'000'000));
        else if (type == "real")
            values.push_back(std::to_string(static_cast<std::int64_t>(r % 200'001) - 100'000) +
                             (r % 4 == 0 ? ".25" : ".5"));
        else if (type == "boolean")
            values.push_back(r % 2 ? "1" : "0");
        else
            // Milliseconds since 1970, now and then before it.
            values.push_back(r % 17 == 0 ? "-" + std::to_string(r % 1'000'000'000)
                                         : std::to_string(1'600'000'000'000 + r % 100'000'000'000));
    }
    return values;
}

std::string SynchronizationGenerator::ctip(const Table& table) {
    std::string columns;
    for (const auto& column : table.columns) {
        if (!columns.empty())
            columns += ",";
        columns += "{\"name\":" + jsonString(column.name) +
                   ",\"type\":" + jsonString(asciiUppercase(column.type)) +
                   ",\"isKey\":" + (column.isKey ? "true" : "false") +
                   ",\"isOptimized\":true,\"propertyReference\":" + jsonString("." + column.name) +
                   ",\"propertyType\":" + jsonString(column.type) + "}";
    }
    return "{\"classMapTable\":{\"allColumns\":[" + columns +
           "],\"tableName\":" + jsonString(table.name) +
           ",\"className\":" + jsonString("QX-" + table.name) + "}}";
}

SynchronizationGenerator::SynchronizationGenerator(Plan plan, std::optional<Resume> resume)
    : plan_(std::move(plan)) {
    if (resume) {
        initialSent_ = true;
        skipTo(*resume);
    }
}

void SynchronizationGenerator::skipTo(const Resume& resume) {
    std::uint64_t remaining = resume.completed;
    while (cursor_.segment < plan_.segments.size()) {
        const auto count = elementCount(plan_.segments[cursor_.segment]);
        if (remaining < count)
            break;
        remaining -= count;
        ++cursor_.segment;
    }
    cursor_.element = static_cast<std::size_t>(remaining);
    if (cursor_.segment >= plan_.segments.size())
        return;
    firstSeek_ = resume.charactersSaved;
    const auto* records = std::get_if<Records>(&plan_.segments[cursor_.segment]);
    if (!records || !resume.lastKey)
        return;
    std::string key;
    for (const auto& value : *resume.lastKey)
        key += value + '\x1F';
    for (std::size_t index = 0; index < records->count; ++index)
        if (keyOf(*records, recordValues(plan_.seed, *records, index)) == key) {
            cursor_.record = index + 1;
            return;
        }
    throw std::invalid_argument("No record of " + records->table.name + " has the key to resume");
}

bool SynchronizationGenerator::atEnd() const {
    return initialSent_ && cursor_.segment >= plan_.segments.size();
}

std::string SynchronizationGenerator::initialPart() const {
    const auto items = std::to_string(plan_.numberOfItems());
    if (!plan_.fullSync)
        return framed(
            S::header({{"responsePartType", "deltaSyncCommand"}, {"numberOfItems", items}}));
    const auto stamp = std::to_string(plan_.stamp);
    return framed(S::header({{"responsePartType", "fullSyncCommand"},
                             {"numberOfItems", items},
                             {"accessGroupVersionTimestamp", stamp},
                             {"smartStamp", stamp}}));
}

void SynchronizationGenerator::advance() {
    firstSeek_ = 0;
    cursor_.record = 0;
    cursor_.headerSent = false;
    if (++cursor_.element >= elementCount(plan_.segments[cursor_.segment])) {
        ++cursor_.segment;
        cursor_.element = 0;
    }
}

std::string SynchronizationGenerator::next() {
    if (!initialSent_) {
        initialSent_ = true;
        return initialPart();
    }
    if (cursor_.segment >= plan_.segments.size())
        return {};
    const auto& segment = plan_.segments[cursor_.segment];
    if (const auto* records = std::get_if<Records>(&segment)) {
        auto piece = recordsPiece(*records);
        if (cursor_.record >= records->count && !piece.empty() && piece.back() == 'T')
            advance();
        return piece;
    }
    auto piece = element(segment, cursor_.element, firstSeek_);
    advance();
    return piece;
}

std::string SynchronizationGenerator::recordsPiece(const Records& records) {
    std::string piece;
    if (!cursor_.headerSent) {
        cursor_.headerSent = true;
        piece = framed(S::header({{"responsePartType", "batchCUD"},
                                  {"tableName", records.table.name},
                                  {"ctip", ctip(records.table)}}));
    }
    const auto end = std::min(records.count, cursor_.record + recordsPerPiece);
    for (; cursor_.record < end; ++cursor_.record) {
        const auto values = recordValues(plan_.seed, records, cursor_.record);
        if (isDeletion(records, cursor_.record)) {
            piece += 'D';
            for (std::size_t column = 0; column < values.size(); ++column)
                if (records.table.columns[column].isKey)
                    piece += S::value(values[column]);
        } else {
            piece += 'U';
            for (const auto& value : values)
                piece += S::value(value);
        }
    }
    if (cursor_.record >= records.count)
        piece += 'T';
    return piece;
}

std::string SynchronizationGenerator::element(const Segment& segment, std::size_t index,
                                              std::uint64_t seek) {
    // Content from `seek` UTF-16 units on, announced as what is left of it.
    auto sendItem = [&](const std::string& type, const std::string& name,
                        const std::string& content, S::Fields extra = {}) {
        const auto rest = std::string_view(content).substr(utf8OffsetOfUTF16Index(content, seek));
        return framed(itemHeader(type, name, utf16Length(rest), seek, std::move(extra)), rest);
    };
    return std::visit(
        [&](const auto& s) -> std::string {
            using T = std::decay_t<decltype(s)>;
            if constexpr (std::is_same_v<T, Items>) {
                return sendItem(s.type, handle(s.handlePrefix, s.first + index),
                                itemContent(plan_.seed, s, index));
            } else if constexpr (std::is_same_v<T, Item>) {
                return sendItem(s.type, s.handle, s.content);
            } else if constexpr (std::is_same_v<T, Removals>) {
                return framed(S::header({{"responsePartType", "synchronizationItem"},
                                         {"operation", "remove"},
                                         {"type", s.type},
                                         {"handle", handle(s.handlePrefix, s.first + index)}}));
            } else if constexpr (std::is_same_v<T, Files>) {
                return sendItem(s.type, handle(s.handlePrefix, s.first + index),
                                base64Encode(fileBytes(plan_.seed, s, index)),
                                {{"dataStorageFormat", "binaryFile"},
                                 {"transmissionFormat", "base64"},
                                 {"fileExtension", s.extension}});
            } else if constexpr (std::is_same_v<T, Moves>) {
                return framed(S::header({{"responsePartType", "synchronizationItem"},
                                         {"operation", "move"},
                                         {"type", s.type},
                                         {"handle", handle(s.handlePrefix, s.first + index)},
                                         {"newHandle", handle(s.newPrefix, s.first + index)}}));
            } else if constexpr (std::is_same_v<T, Table>) {
                std::string columns;
                for (const auto& column : s.columns)
                    columns += std::string(columns.empty() ? "" : ",") +
                               "{\"name\":" + jsonString(column.name) +
                               ",\"type\":" + jsonString(column.type) +
                               ",\"isKey\":" + (column.isKey ? "true" : "false") + "}";
                return framed(
                    "{\"responsePartType\":\"createTable\",\"name\":" + jsonString(s.name) +
                    ",\"columns\":[" + columns + "],\"indices\":[]}");
            } else if constexpr (std::is_same_v<T, Truncate>) {
                return framed(
                    S::header({{"responsePartType", "TruncateTable"}, {"tableName", s.table}}));
            } else if constexpr (std::is_same_v<T, Search>) {
                return framed(s.headerJSON);
            } else {
                static_assert(std::is_same_v<T, Records>);
                return {};
            }
        },
        segment);
}

std::string SynchronizationGenerator::text(const Plan& plan, std::optional<Resume> resume) {
    SynchronizationGenerator generator(plan, std::move(resume));
    std::string text;
    while (!generator.atEnd())
        text += generator.next();
    return text;
}
