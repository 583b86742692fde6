#pragma once
// Splits a multipart response body into its parts, and names the font file each part carries.

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct MultipartResponsePart {
    std::map<std::string, std::string> headers;
    std::string body;
    bool operator==(const MultipartResponsePart&) const = default;
};

struct DownloadResult {
    std::string filename;
    std::string data;
    // From the part's "Content-Disposition" filename parameter; nothing without one.
    static std::optional<DownloadResult> make(const MultipartResponsePart& part);
    bool operator==(const DownloadResult&) const = default;
};

class MultipartResponseParser {
  public:
    // Never fails: bytes that form no complete part are left out.
    static std::vector<MultipartResponsePart> parse(std::string_view body,
                                                    std::string_view boundary);
    static std::map<std::string, std::string> parseHeaders(std::string_view block);
    // The boundary parameter of a Content-Type value, its quotation marks removed.
    static std::optional<std::string> boundary(std::string_view contentType);
};
