#pragma once
// Entries of the URL cache, as its memory and disk parts keep them: the key of a request, the
// request values a response varies on, what an entry holds in memory, and the entry's file.
// Internal to URL loading.

#include <atomic>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "Platform/Foundation/Clock.h"
#include "Platform/URLLoading/HTTPHeaderFields.h"
#include "Platform/URLLoading/URLCache.h"

namespace urlcache {

inline constexpr std::string_view fileMagic = "VeltraURLCache 1\n";

using VaryValues = std::map<std::string, std::optional<std::string>, CaseInsensitiveLess>;

// An entry read back from its file.
struct DiskEntry {
    CachedURLResponsePtr cached;
    VaryValues vary;
    std::string key;
};

// The metadata line of an entry's file, and a digest of the file but for the date: two stores
// of one answer have the same digest.
struct EncodedEntry {
    std::string meta;
    std::string digest;
};

// The request's URL without its fragment; empty without a URL.
std::string cacheKey(const URLRequest& request);
// The name of the key's file.
std::string hashedName(const std::string& key);
// The request header values a response varies on; nothing for "Vary: *".
std::optional<VaryValues> varyValues(const CachedURLResponse& cached, const URLRequest& request);
bool varyMatches(const VaryValues& stored, const URLRequest& request);
// What an entry holds in memory, for the memory part's bound.
std::int64_t entrySize(const CachedURLResponse& cached);
EncodedEntry encodeEntry(const std::string& key, const CachedURLResponse& cached,
                         const VaryValues& vary);
// What an entry's file holds but for the date: status, version, header lines and body for HTTP,
// the description otherwise.
bool sameAnswer(const CachedURLResponse& a, const CachedURLResponse& b);
// `newerDate`, when given, replaces the date in the file (an equal answer stored since).
std::optional<DiskEntry> decodeEntry(const std::string& text,
                                     std::optional<Clock::Date> newerDate = std::nullopt);
std::optional<std::string> readFile(const std::filesystem::path& path);
// Replaces an entry's file whole, readable by its owner only; false, and the old file as it
// was, when it cannot be written.
bool writeEntryFile(const std::filesystem::path& path, const std::string& meta,
                    std::string_view body);
bool writeEntryFile(const std::filesystem::path& path, const std::string& meta, const Bytes& body);
// Replaces the date in the entry's file `text` at `path`; false when it is no entry's file or
// cannot be written.
bool rewriteDate(const std::filesystem::path& path, const std::string& text, Clock::Date date);
// The entry files written so far, for tests.
std::atomic<std::size_t>& filesWrittenCount();

}  // namespace urlcache
