// Entries of the URL cache: their keys and the request values they vary on, what they hold in
// memory, and their files (a first line, a JSON line of metadata, the body).

#include "Platform/URLLoading/URLCacheEntries.h"

#include <boost/json.hpp>

#include <fstream>

#include "Platform/Foundation/AtomicFile.h"
#include "Platform/URLLoading/HTTPHeaderParsing.h"
#include "Platform/URLLoading/Hashing.h"
#include "Platform/URLLoading/RequestCoding.h"

namespace urlcache {

std::atomic<std::size_t>& filesWrittenCount() {
    static std::atomic<std::size_t> written{0};
    return written;
}

std::string cacheKey(const URLRequest& request) {
    if (!request.url())
        return {};
    const std::string& text = request.url()->absoluteString();
    return text.substr(0, text.find('#'));
}

std::string hashedName(const std::string& key) {
    return sha256Hex(key);
}

// The request header values a response varies on; nothing for "Vary: *".
std::optional<VaryValues> varyValues(const CachedURLResponse& cached, const URLRequest& request) {
    VaryValues values;
    auto http = std::dynamic_pointer_cast<const HTTPURLResponse>(cached.response());
    if (!http)
        return values;
    auto vary = http->value("Vary");
    if (!vary)
        return values;
    for (const std::string& name : http::splitList(*vary)) {
        if (name == "*")
            return std::nullopt;
        values.emplace(name, request.value(name));
    }
    return values;
}

bool varyMatches(const VaryValues& stored, const URLRequest& request) {
    for (const auto& [name, value] : stored) {
        if (request.value(name) != value)
            return false;
    }
    return true;
}

// What an entry holds in memory, near enough for the memory part's capacity to bound the memory
// it takes: the body, the response with its header lines and the table of fields made of them,
// the URL and the key, and the objects and nodes around them. Counting the lines' text alone
// undercounted small answers (a JSON item of the case API) seven times over, so that a cache of
// 25 MB grew past 100 MB.
std::int64_t entrySize(const CachedURLResponse& cached) {
    // The cached and the URL response, the memory list's and index's nodes, the file's name.
    constexpr std::int64_t perEntry = 640;
    // A string's heap part, beyond what it holds in place.
    const auto heapText = [](const std::string& text) {
        return text.capacity() > 15 ? static_cast<std::int64_t>(text.capacity()) + 1 : 0;
    };
    std::int64_t size = static_cast<std::int64_t>(cached.data().capacity()) + perEntry;
    if (const auto& url = cached.response() ? cached.response()->url() : std::nullopt)
        size += 2 * static_cast<std::int64_t>(url->absoluteString().size());  // and the key
    if (auto http = std::dynamic_pointer_cast<const HTTPURLResponse>(cached.response())) {
        const auto& lines = http->headerLines();
        size += static_cast<std::int64_t>(lines.capacity() * sizeof(lines.front()));
        // Each line, and its entry in the table of fields: two more strings in a tree's node.
        constexpr std::int64_t fieldNode = 2 * sizeof(std::string) + 48;
        for (const auto& [name, value] : lines)
            size += 2 * (heapText(name) + heapText(value)) + fieldNode;
    }
    return size;
}

namespace {

std::int64_t toMilliseconds(Clock::Date date) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(date.time_since_epoch()).count();
}

}  // namespace

namespace {

boost::json::object describe(const std::string& key, const CachedURLResponse& cached,
                             const VaryValues& vary) {
    boost::json::object meta;
    meta["key"] = key;
    const auto& response = *cached.response();
    if (response.url())
        meta["url"] = response.url()->absoluteString();
    if (auto http = dynamic_cast<const HTTPURLResponse*>(&response)) {
        meta["status"] = http->statusCode();
        if (http->httpVersion())
            meta["version"] = *http->httpVersion();
        meta["headers"] = encodeHeaderLines(http->headerLines());
    } else {
        if (response.mimeType())
            meta["mimeType"] = *response.mimeType();
        if (response.textEncodingName())
            meta["textEncoding"] = *response.textEncodingName();
        meta["expectedLength"] = response.expectedContentLength();
    }
    boost::json::object varyObject;
    for (const auto& [name, value] : vary) {
        if (value)
            varyObject[name] = *value;
        else
            varyObject[name] = nullptr;
    }
    meta["vary"] = std::move(varyObject);
    return meta;
}

}  // namespace

EncodedEntry encodeEntry(const std::string& key, const CachedURLResponse& cached,
                         const VaryValues& vary) {
    boost::json::object meta = describe(key, cached, vary);
    const auto& data = cached.data();
    std::string digest = sha256Hex(boost::json::serialize(meta)) +
                         sha256Hex({reinterpret_cast<const char*>(data.data()), data.size()});
    meta["date"] = toMilliseconds(cached.date());
    return EncodedEntry{boost::json::serialize(meta), sha256Hex(digest)};
}

// What an entry's file holds but for the date: status, version, header lines and body for HTTP,
// the description otherwise.
bool sameAnswer(const CachedURLResponse& a, const CachedURLResponse& b) {
    if (&a == &b)
        return true;
    const URLResponse& left = *a.response();
    const URLResponse& right = *b.response();
    if (left.url() != right.url() || a.data() != b.data())
        return false;
    auto leftHTTP = dynamic_cast<const HTTPURLResponse*>(&left);
    auto rightHTTP = dynamic_cast<const HTTPURLResponse*>(&right);
    if (!leftHTTP || !rightHTTP) {
        return !leftHTTP && !rightHTTP && left.mimeType() == right.mimeType() &&
               left.textEncodingName() == right.textEncodingName() &&
               left.expectedContentLength() == right.expectedContentLength();
    }
    return leftHTTP->statusCode() == rightHTTP->statusCode() &&
           leftHTTP->httpVersion() == rightHTTP->httpVersion() &&
           leftHTTP->headerLines() == rightHTTP->headerLines();
}

namespace {

std::optional<std::string> stringMember(const boost::json::object& object, std::string_view name) {
    auto found = object.find(name);
    if (found == object.end() || !found->value().is_string())
        return std::nullopt;
    return std::string(found->value().get_string());
}

}  // namespace

namespace {

struct ParsedFile {
    boost::json::object meta;
    std::size_t bodyStart;
};

std::optional<ParsedFile> parseFile(const std::string& text) {
    if (!text.starts_with(fileMagic))
        return std::nullopt;
    const auto metaEnd = text.find('\n', fileMagic.size());
    if (metaEnd == std::string::npos)
        return std::nullopt;
    boost::system::error_code error;
    auto parsed = boost::json::parse(
        std::string_view(text).substr(fileMagic.size(), metaEnd - fileMagic.size()), error);
    if (error || !parsed.is_object())
        return std::nullopt;
    return ParsedFile{std::move(parsed.get_object()), metaEnd + 1};
}

}  // namespace

// `newerDate`, when given, replaces the date in the file (an equal answer stored since).
std::optional<DiskEntry> decodeEntry(const std::string& text,
                                     std::optional<Clock::Date> newerDate) {
    auto parsed = parseFile(text);
    if (!parsed)
        return std::nullopt;
    const auto& meta = parsed->meta;
    auto key = stringMember(meta, "key");
    auto urlText = stringMember(meta, "url");
    std::optional<URL> url = urlText ? URL::make(*urlText) : std::nullopt;
    if (!key || !url)
        return std::nullopt;

    URLResponsePtr response;
    if (auto status = meta.find("status"); status != meta.end() && status->value().is_int64()) {
        HTTPURLResponse::HeaderLines lines;
        if (auto headers = meta.find("headers"); headers != meta.end())
            lines = decodeHeaderLines(headers->value());
        response = HTTPURLResponse::make(*url, static_cast<int>(status->value().get_int64()),
                                         stringMember(meta, "version"), std::move(lines));
    } else {
        std::int64_t length = -1;
        if (auto found = meta.find("expectedLength");
            found != meta.end() && found->value().is_int64())
            length = found->value().get_int64();
        response = std::make_shared<const URLResponse>(*url, stringMember(meta, "mimeType"), length,
                                                       stringMember(meta, "textEncoding"));
    }
    if (!response)
        return std::nullopt;

    Clock::Date date{};
    if (auto found = meta.find("date"); found != meta.end() && found->value().is_int64())
        date = Clock::Date{std::chrono::milliseconds(found->value().get_int64())};
    date = newerDate.value_or(date);
    VaryValues vary;
    if (auto found = meta.find("vary"); found != meta.end() && found->value().is_object()) {
        for (const auto& member : found->value().get_object()) {
            if (member.value().is_string())
                vary.emplace(std::string(member.key()), std::string(member.value().get_string()));
            else
                vary.emplace(std::string(member.key()), std::nullopt);
        }
    }
    Bytes body(text.begin() + static_cast<std::ptrdiff_t>(parsed->bodyStart), text.end());
    auto cached =
        std::make_shared<const CachedURLResponse>(std::move(response), std::move(body), UserInfo{},
                                                  CachedURLResponse::StoragePolicy::allowed, date);
    return DiskEntry{std::move(cached), std::move(vary), std::move(*key)};
}

std::optional<std::string> readFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return std::nullopt;
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Replaces an entry's file whole, readable by its owner only; false, and the old file as it
// was, when it cannot be written.
bool writeEntryFile(const std::filesystem::path& path, const std::string& meta,
                    std::string_view body) {
    std::string bytes;
    bytes.reserve(fileMagic.size() + meta.size() + 1 + body.size());
    bytes.append(fileMagic).append(meta).push_back('\n');
    bytes.append(body);
    filesWrittenCount().fetch_add(1, std::memory_order_relaxed);
    return writeFileAtomically(path, bytes) == 0;
}

bool writeEntryFile(const std::filesystem::path& path, const std::string& meta, const Bytes& body) {
    return writeEntryFile(path, meta, {reinterpret_cast<const char*>(body.data()), body.size()});
}

// Replaces the date in the entry's file `text` at `path`; false when it is no entry's file or
// cannot be written.
bool rewriteDate(const std::filesystem::path& path, const std::string& text, Clock::Date date) {
    auto parsed = parseFile(text);
    if (!parsed)
        return false;
    parsed->meta["date"] = toMilliseconds(date);
    return writeEntryFile(path, boost::json::serialize(parsed->meta),
                          std::string_view(text).substr(parsed->bodyStart));
}

}  // namespace urlcache
