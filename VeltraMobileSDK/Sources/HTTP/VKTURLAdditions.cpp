#include "VeltraMobileSDK/Sources/HTTP/VKTURLAdditions.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <unordered_map>

#include "Platform/Foundation/Clock.h"
#include "Platform/Foundation/MIMEType.h"

namespace {

Clock::Date dateOf(const statx_timestamp& stamp) {
    return Clock::Date{std::chrono::duration_cast<Clock::Date::duration>(
        std::chrono::seconds{stamp.tv_sec} + std::chrono::nanoseconds{stamp.tv_nsec})};
}

std::string encodeFormComponent(std::string_view text) {
    std::string encoded = addingPercentEncoding(text, htmlFormAllowed());
    std::string result;
    result.reserve(encoded.size());
    for (std::size_t i = 0; i < encoded.size(); ++i) {
        if (encoded.compare(i, 3, "%20") == 0) {
            result += '+';
            i += 2;
        } else {
            result += encoded[i];
        }
    }
    return result;
}

std::optional<std::string> decodeFormComponent(std::string_view text) {
    std::string plusDecoded;
    plusDecoded.reserve(text.size());
    for (char c : text) {
        if (c == '+') {
            plusDecoded += "%20";
        } else {
            plusDecoded += c;
        }
    }
    return removingPercentEncoding(plusDecoded);
}

std::vector<std::string_view> split(std::string_view text, char separator) {
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    while (true) {
        const auto end = text.find(separator, start);
        parts.push_back(text.substr(
            start, end == std::string_view::npos ? std::string_view::npos : end - start));
        if (end == std::string_view::npos)
            return parts;
        start = end + 1;
    }
}

bool isWhiteSpaceOrNewline(unsigned char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

}  // namespace

std::optional<std::string> preferredMIMEType(std::string_view pathExtension) {
    return mimeTypeForExtension(pathExtension);
}

std::optional<std::string> mimeType(const URL& url) {
    if (!url.isFileURL())
        return std::nullopt;
    return preferredMIMEType(url.pathExtension());
}

VKTFileAttributes fileAttributes(const URL& url) {
    VKTFileAttributes attributes;
    if (!url.isFileURL())
        return attributes;
    struct statx info {};
    const std::string path = url.path();
    if (::statx(AT_FDCWD, path.c_str(), AT_SYMLINK_NOFOLLOW,
                STATX_TYPE | STATX_SIZE | STATX_MTIME | STATX_BTIME, &info) != 0) {
        return attributes;
    }
    attributes[NSFileSize] = static_cast<std::uint64_t>(info.stx_size);
    attributes[NSFileModificationDate] = dateOf(info.stx_mtime);
    if (info.stx_mask & STATX_BTIME)
        attributes[NSFileCreationDate] = dateOf(info.stx_btime);
    const char* type = "NSFileTypeUnknown";
    if (S_ISREG(info.stx_mode)) {
        type = "NSFileTypeRegular";
    } else if (S_ISDIR(info.stx_mode)) {
        type = "NSFileTypeDirectory";
    } else if (S_ISLNK(info.stx_mode)) {
        type = "NSFileTypeSymbolicLink";
    }
    attributes[NSFileType] = std::string(type);
    return attributes;
}

std::optional<std::uint64_t> fileSize(const VKTFileAttributes& attributes) {
    const auto found = attributes.find(NSFileSize);
    if (found == attributes.end())
        return std::nullopt;
    if (const auto* size = std::any_cast<std::uint64_t>(&found->second))
        return *size;
    return std::nullopt;
}

void appendQueryItems(URL& url, const std::vector<URLQueryItem>& items) {
    url = appendingQueryItems(url, items);
}

URL appendingQueryItems(const URL& url, const std::vector<URLQueryItem>& items) {
    URLComponents components(url);
    auto all = components.queryItems().value_or(std::vector<URLQueryItem>{});
    all.insert(all.end(), items.begin(), items.end());
    components.setQueryItems(all);
    return components.url().value_or(url);
}

URL trvxifiedURL(const URL& url) {
    URLComponents components(url.standardized());
    const auto& scheme = components.scheme();
    const auto port = components.port();
    if (port && scheme &&
        ((*scheme == "https" && *port == 443) || (*scheme == "http" && *port == 80))) {
        components.setPort(std::nullopt);
    }
    return components.url().value_or(url);
}

std::optional<URL> urlEscapingAndTrimming(std::string_view text) {
    while (!text.empty() && isWhiteSpaceOrNewline(static_cast<unsigned char>(text.front())))
        text.remove_prefix(1);
    while (!text.empty() && isWhiteSpaceOrNewline(static_cast<unsigned char>(text.back())))
        text.remove_suffix(1);
    if (auto components = URLComponents::make(text)) {
        if (auto string = components->string())
            return URL::make(*string);
    }
    static const URLCharacterSet allowed(
        "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ1234567890-_.~/?:&=#");
    const std::string escaped = addingPercentEncoding(text, allowed);
    auto components = URLComponents::make(escaped);
    if (!components)
        return std::nullopt;
    auto string = components->string();
    if (!string)
        return std::nullopt;
    return URL::make(*string);
}

std::optional<URL> urlFromRFC3986String(std::string_view text) {
    return URL::make(text);
}

std::optional<URLComponents> urlComponents(const std::optional<URL>& url) {
    if (!url)
        return std::nullopt;
    return URLComponents(*url);
}

std::optional<std::string> htmlFormEncodedQuery(const URLComponents& components) {
    const auto items = components.queryItems();
    if (!items)
        return std::nullopt;
    std::string query;
    for (const auto& item : *items) {
        if (!query.empty())
            query += '&';
        query += encodeFormComponent(item.name);
        query += '=';
        if (item.value)
            query += encodeFormComponent(*item.value);
    }
    return query;
}

void setHTMLFormEncodedQuery(URLComponents& components, const std::optional<std::string>& query) {
    if (!query) {
        components.setQueryItems(std::nullopt);
        return;
    }
    std::vector<URLQueryItem> items;
    for (const auto piece : split(*query, '&')) {
        if (piece.empty())
            continue;
        const auto parts = split(piece, '=');
        if (parts.size() != 2)
            continue;
        auto name = decodeFormComponent(parts[0]);
        if (!name)
            continue;
        std::optional<std::string> value;
        if (!parts[1].empty())
            value = decodeFormComponent(parts[1]);
        items.push_back(URLQueryItem{std::move(*name), std::move(value)});
    }
    components.setQueryItems(items);
}

const URLCharacterSet& htmlFormAllowed() {
    static const URLCharacterSet set(
        "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789-_.*");
    return set;
}

std::vector<char> htmlFormAllowedCharacters() {
    std::vector<char> characters;
    for (int c = 0; c < 128; ++c) {
        if (htmlFormAllowed().contains(static_cast<char>(c)))
            characters.push_back(static_cast<char>(c));
    }
    return characters;
}
