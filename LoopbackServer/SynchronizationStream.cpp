/*
 * Builds a response stream as one growing text: the methods that add a part hand a header and
 * optional content to part(), which appends them to text_ and returns the object, so calls chain
 * and parts go out in call order. The static helpers only return text; upsert() and remove() make
 * the records that a caller joins and passes to batchCUD(). Nothing checks that announced item
 * counts, the order of parts or the header members fit together, so that stays with the caller.
 */
#include "LoopbackServer/SynchronizationStream.h"

#include "Platform/Foundation/JSONString.h"
#include "Platform/Foundation/UTF8.h"

namespace {

// A key already present keeps its place and takes the new value; an unknown key goes to the end. A
// key that `extra` repeats is merged too, since an appended field is found on the next pass: {a:1}
// with {b:2, b:3} gives a:1, b:3.
SynchronizationStream::Fields merged(SynchronizationStream::Fields fields,
                                     const SynchronizationStream::Fields& extra) {
    for (const auto& [key, value] : extra) {
        bool replaced = false;
        for (auto& field : fields)
            if (field.first == key) {
                field.second = value;
                replaced = true;
            }
        if (!replaced)
            fields.emplace_back(key, value);
    }
    return fields;
}

// Values follow the code letter with no separator, as each carries its own length: 'U' with "a"
// and "" gives "U1:a0:".
std::string record(char code, std::initializer_list<std::string_view> values) {
    std::string text(1, code);
    for (auto value : values)
        text += SynchronizationStream::value(value);
    return text;
}

}  // namespace

std::string SynchronizationStream::header(const Fields& fields) {
    std::string json = "{";
    for (const auto& [key, value] : fields) {
        // Only the opening brace is there before the first member, so a size above 1 means a comma
        // is due; no fields at all give "{}".
        if (json.size() > 1)
            json += ",";
        appendJSONString(json, key);
        json += ":";
        appendJSONString(json, value);
    }
    return json + "}";
}

std::string SynchronizationStream::value(std::string_view text) {
    // The count is not the byte count: "é" takes two bytes in UTF-8 but gives "1:é", and a
    // character that needs a surrogate pair counts as 2.
    return std::to_string(utf16Length(text)) + ":" + std::string(text);
}

std::string SynchronizationStream::upsert(std::initializer_list<std::string_view> values) {
    return record('U', values);
}

std::string SynchronizationStream::remove(std::initializer_list<std::string_view> values) {
    return record('D', values);
}

SynchronizationStream& SynchronizationStream::part(const std::string& headerJSON,
                                                   std::string_view content) {
    // The number covers the header alone, and the header's "{" ends its digits: {"a":"b"} goes out
    // as 9{"a":"b"}. Where the content ends has to follow from the header or the content itself,
    // as with dataLength or the closing "T".
    text_ += std::to_string(utf16Length(headerJSON));
    text_ += headerJSON;
    text_ += content;
    return *this;
}

SynchronizationStream& SynchronizationStream::fullSync(std::uint64_t numberOfItems,
                                                       std::uint64_t stamp) {
    // A stamp of 0 is sent as "0", not left out.
    return part(header({{"responsePartType", "fullSyncCommand"},
                        {"numberOfItems", std::to_string(numberOfItems)},
                        {"accessGroupVersionTimestamp", std::to_string(stamp)}}));
}

SynchronizationStream& SynchronizationStream::deltaSync(std::uint64_t numberOfItems) {
    return part(header({{"responsePartType", "deltaSyncCommand"},
                        {"numberOfItems", std::to_string(numberOfItems)}}));
}

SynchronizationStream& SynchronizationStream::item(const std::string& type,
                                                   const std::string& handle,
                                                   std::string_view content, const Fields& extra) {
    // `extra` is merged last, so it can override even dataLength while the content stays as given.
    return part(header(merged({{"responsePartType", "synchronizationItem"},
                               {"operation", "add"},
                               {"type", type},
                               {"handle", handle},
                               {"siip", "siip-" + handle},
                               {"dataLength", std::to_string(utf16Length(content))}},
                              extra)),
                content);
}

SynchronizationStream& SynchronizationStream::removeItem(const std::string& type,
                                                         const std::string& handle) {
    return part(header({{"responsePartType", "synchronizationItem"},
                        {"operation", "remove"},
                        {"type", type},
                        {"handle", handle}}));
}

SynchronizationStream& SynchronizationStream::moveItem(const std::string& type,
                                                       const std::string& handle,
                                                       const std::string& newHandle) {
    return part(header({{"responsePartType", "synchronizationItem"},
                        {"operation", "move"},
                        {"type", type},
                        {"handle", handle},
                        {"newHandle", newHandle}}));
}

SynchronizationStream& SynchronizationStream::binaryItem(const std::string& type,
                                                         const std::string& handle,
                                                         std::string_view base64,
                                                         const Fields& extra) {
    // `extra` wins over the two format fields here and over the other members in item(). The
    // dataLength set there counts the Base64 characters, not the decoded bytes: "QUJD" gives 4,
    // though it encodes three bytes.
    return item(
        type, handle, base64,
        merged({{"dataStorageFormat", "binaryFile"}, {"transmissionFormat", "base64"}}, extra));
}

SynchronizationStream& SynchronizationStream::createTable(
    const std::string& name, const std::vector<std::string>& columnsJSON) {
    std::string columns = "[";
    for (const auto& column : columnsJSON)
        columns += (columns.size() > 1 ? "," : "") + column;
    // Put together by hand because header() would turn the columns array into a quoted string. The
    // name is escaped but the columns go in raw, so each must be valid JSON; an empty list gives
    // "columns":[].
    return part("{\"responsePartType\":\"createTable\",\"name\":" + jsonString(name) +
                ",\"columns\":" + columns + "],\"indices\":[]}");
}

SynchronizationStream& SynchronizationStream::batchCUD(const std::string& table,
                                                       const std::string& records,
                                                       const std::optional<std::string>& ctip) {
    // The ctip is JSON carried as a string, so header() escapes its quotes. The "T" goes out even
    // when `records` is empty, and callers must not add one themselves.
    return part(header({{"responsePartType", "batchCUD"},
                        {"tableName", table},
                        {"ctip", ctip.value_or("{\"qxTable\":" + jsonString(table) + "}")}}),
                records + "T");
}

SynchronizationStream& SynchronizationStream::truncateTable(const std::string& table) {
    return part(header({{"responsePartType", "TruncateTable"}, {"tableName", table}}));
}

SynchronizationStream& SynchronizationStream::searchConfiguration(const std::string& json) {
    // The text serves as the header itself, so it must already be a whole JSON object with its own
    // members.
    return part(json);
}

SynchronizationStream& SynchronizationStream::schedule(std::uint64_t seconds) {
    return part(header(
        {{"responsePartType", "scheduleCommand"}, {"expectedDelay", std::to_string(seconds)}}));
}
