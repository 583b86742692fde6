#pragma once
// Small additions to the URL types that the HTTP client and the layers above it share: MIME
// types and file attributes of file URLs, query-item appending, the normal form for comparing
// server addresses, two tolerant URL constructors and the HTML form encoding of query items.

#include <any>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Platform/Foundation/URL.h"

// Keys of fileAttributes(): NSFileSize (std::uint64_t), NSFileCreationDate and
// NSFileModificationDate (Clock::Date), NSFileType ("NSFileTypeRegular", "NSFileTypeDirectory",
// "NSFileTypeSymbolicLink" or "NSFileTypeUnknown").
inline constexpr const char* NSFileSize = "NSFileSize";
inline constexpr const char* NSFileCreationDate = "NSFileCreationDate";
inline constexpr const char* NSFileModificationDate = "NSFileModificationDate";
inline constexpr const char* NSFileType = "NSFileType";
using VKTFileAttributes = std::map<std::string, std::any>;

// The registered MIME type of a file name extension (any letter case), or nothing.
std::optional<std::string> preferredMIMEType(std::string_view pathExtension);
// The MIME type of a file URL's extension; nothing for other URLs.
std::optional<std::string> mimeType(const URL& url);
// The attributes of the file at a file URL (not following a final symbolic link); empty for
// other URLs and when the file cannot be examined.
VKTFileAttributes fileAttributes(const URL& url);
std::optional<std::uint64_t> fileSize(const VKTFileAttributes& attributes);

// The URL with `items` after its own query items; unchanged when the result is no URL.
void appendQueryItems(URL& url, const std::vector<URLQueryItem>& items);
URL appendingQueryItems(const URL& url, const std::vector<URLQueryItem>& items);

// The form in which server addresses are compared: dot segments removed, and the default port
// dropped for "https" with 443 and "http" with 80 (schemes compared exactly).
URL trvxifiedURL(const URL& url);

// Trims white space and line breaks; text that is no URL yet is percent-escaped first.
std::optional<URL> urlEscapingAndTrimming(std::string_view text);
// Strict: nothing for text that is not a valid URL, without escaping anything.
std::optional<URL> urlFromRFC3986String(std::string_view text);

// Nothing for an absent URL.
std::optional<URLComponents> urlComponents(const std::optional<URL>& url);

// The query items in the "application/x-www-form-urlencoded" encoding: a space is "+", the
// characters of htmlFormAllowedCharacters() stay, every other byte is "%XX"; an item without
// value reads "name=". Nothing when the components have no query items.
std::optional<std::string> htmlFormEncodedQuery(const URLComponents& components);
// Decodes such a text into the query items (nothing removes them); pieces without exactly one
// "=" and names that do not decode are dropped, and empty or undecodable values are absent.
void setHTMLFormEncodedQuery(URLComponents& components, const std::optional<std::string>& query);
// "abc...xyzABC...XYZ0123456789-_.*": the characters the form encoding leaves alone.
const URLCharacterSet& htmlFormAllowed();
// Its members in ascending order.
std::vector<char> htmlFormAllowedCharacters();
