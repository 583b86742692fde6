// Reading a response's header blocks as curl hands them over, line by line, and checking the
// final block before the client sees it.

#include <algorithm>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

#include "Platform/Foundation/ASCII.h"
#include "Platform/URLLoading/ContentDecoder.h"
#include "Platform/URLLoading/CurlTransfer.h"
#include "Platform/URLLoading/HTTPHeaderParsing.h"
#include "Platform/URLLoading/URLError.h"

std::size_t CurlTransfer::onHeader(char* data, std::size_t size, std::size_t count, void* context) {
    auto& self = *static_cast<CurlTransfer*>(context);
    const std::size_t length = size * count;
    std::string_view line(data, length);
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r'))
        line.remove_suffix(1);
    if (line.starts_with("HTTP/")) {
        self.lines_.clear();
        // Room for the fields of most answers at once, rather than in steps; 15 lines stay
        // under 1 KiB, from which glibc's malloc first merges every freed small block.
        self.lines_.reserve(15);
        self.statusCode_ = 0;
        const auto space = line.find(' ');
        self.httpVersion_ = std::string(line.substr(0, space));
        if (space != std::string_view::npos) {
            auto rest = line.substr(space + 1);
            int status = 0;
            for (std::size_t i = 0; i < rest.size() && i < 3 && isASCIIDigit(rest[i]); ++i)
                status = status * 10 + (rest[i] - '0');
            self.statusCode_ = status;
        }
    }
    // Interim answers count: a flood of them would otherwise reach curl's own bound, which
    // fails as a lost connection.
    self.headerBytes_ += length;
    if (self.headerBytes_ > maximumHeaderBytes) {
        self.failure_ = URLError::make(
            URLError::badServerResponse, std::nullopt,
            {{"NSDebugDescription", std::string("The response's header fields (with those of "
                                                "its interim answers) are larger than 256 KiB.")}});
        return 0;
    }
    if (line.starts_with("HTTP/")) {
        // The status line: taken above.
    } else if (line.empty()) {
        if (self.statusCode_ >= 200 && !self.finishHeaderBlock())
            return 0;
        self.lines_.clear();
    } else if ((line.front() == ' ' || line.front() == '\t') && !self.lines_.empty()) {
        self.lines_.back().second.append(" ").append(http::trim(line));
    } else if (auto colon = line.find(':'); colon != std::string_view::npos) {
        // The name in the response's spelling as it is copied, rather than in a pass of its own.
        const std::string_view name = http::trim(line.substr(0, colon));
        auto& [field, value] = self.lines_.emplace_back(
            std::piecewise_construct, std::forward_as_tuple(name.size(), '\0'),
            std::forward_as_tuple(http::trim(line.substr(colon + 1))));
        writeCanonicalHTTPHeaderName(name, field.data());
    }
    return length;
}

namespace {

// The one length that every Content-Length value names (RFC 9112 section 6.3: a list of equal
// values counts as one); false when they differ or one is not a length.
bool contentLengthsAgree(const HTTPURLResponse::HeaderLines& lines) {
    std::optional<std::string_view> length;
    for (const auto& [name, value] : lines) {
        if (name != "Content-Length")
            continue;
        std::string_view rest = value;
        while (true) {
            const auto comma = rest.find(',');
            const std::string_view element = http::trim(rest.substr(0, comma));
            if (element.empty() || !std::all_of(element.begin(), element.end(), isASCIIDigit))
                return false;
            if (length && *length != element)
                return false;
            length = element;
            if (comma == std::string_view::npos)
                break;
            rest.remove_prefix(comma + 1);
        }
    }
    return true;
}

}  // namespace

bool CurlTransfer::finishHeaderBlock() {
    receivedFinalHeaders_ = true;
    if (!contentLengthsAgree(lines_)) {
        failure_ = URLError::make(
            URLError::badServerResponse, std::nullopt,
            {{"NSDebugDescription", std::string("The response has conflicting Content-Length "
                                                "values.")}});
        return false;
    }
    heldLength_ = 0;
    skip_ = 0;
    decoder_.reset();
    // A body of HTTP/1 framed by neither a length nor chunks ends with the connection (RFC 9112
    // section 6.3): over TLS it is whole only if the server ended the session cleanly.
    const bool framed = std::any_of(lines_.begin(), lines_.end(), [](const auto& line) {
        return line.first == "Content-Length" || line.first == "Transfer-Encoding";
    });
    bodyEndsWithConnection_ = !framed && httpVersion_.starts_with("HTTP/1") && statusCode_ != 204 &&
                              statusCode_ != 304 && spec_.request.httpMethod() != "HEAD";
    if (bodyEndsWithConnection_)
        watchTLSClose();
    if (spec_.decodeContent) {
        std::vector<std::string> codings;
        for (const auto& [name, value] : lines_) {
            if (name == "Content-Encoding")
                codings.push_back(value);
        }
        if (!codings.empty())
            decoder_ = ContentDecoder::make(codings);
    }
    return client_.transferDidReceiveHeaders(statusCode_, std::move(httpVersion_),
                                             std::move(lines_));
}
