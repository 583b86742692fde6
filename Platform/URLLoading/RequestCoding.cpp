/*
 * Writes requests, header lines and resume data as JSON and reads them back. The resume functions
 * wrap the request ones: encodeResumeData() puts an encoded request into a versioned object with
 * the file and its progress, and decodeResumeData() hands that part to decodeRequest(). Decoding
 * checks the kind of a member before using it: a missing or unfit essential makes the whole result
 * empty, while an unfit optional member is skipped and its default stays.
 */
#include "Platform/URLLoading/RequestCoding.h"

#include <boost/json.hpp>

namespace {

// Names are compared without regard to case, as HTTP field names are, so "cookie" is caught too.
bool carriesCredentials(const std::string& name) {
    return equalsIgnoringCase(name, "Authorization") ||
           equalsIgnoringCase(name, "Proxy-Authorization") || equalsIgnoringCase(name, "Cookie");
}

}  // namespace

boost::json::value encodeRequest(const URLRequest& request, bool withCredentials) {
    boost::json::object object;
    // A request without a URL is written without this member, and decodeRequest() then refuses it.
    if (request.url())
        object["url"] = request.url()->absoluteString();
    object["method"] = request.httpMethod();
    boost::json::object headers;
    for (const auto& [name, value] : request.allHTTPHeaderFields()) {
        if (withCredentials || !carriesCredentials(name))
            headers[name] = value;
    }
    object["headers"] = std::move(headers);
    object["timeout"] = request.timeoutInterval();
    object["cachePolicy"] = static_cast<unsigned>(request.cachePolicy());
    return object;
}

std::optional<URLRequest> decodeRequest(const boost::json::value& value) {
    if (!value.is_object())
        return std::nullopt;
    const auto& object = value.get_object();
    auto url = object.find("url");
    if (url == object.end() || !url->value().is_string())
        return std::nullopt;
    auto parsed = URL::make(url->value().get_string());
    if (!parsed)
        return std::nullopt;
    URLRequest request(*parsed);
    if (auto method = object.find("method"); method != object.end() && method->value().is_string())
        request.setHTTPMethod(std::string(method->value().get_string()));
    if (auto headers = object.find("headers");
        headers != object.end() && headers->value().is_object()) {
        for (const auto& member : headers->value().get_object()) {
            if (member.value().is_string())
                request.setValue(std::string(member.value().get_string()), member.key());
        }
    }
    if (auto timeout = object.find("timeout");
        timeout != object.end() && timeout->value().is_number())
        request.setTimeoutInterval(timeout->value().to_number<double>());
    if (auto policy = object.find("cachePolicy");
        policy != object.end() && policy->value().is_number()) {
        const auto raw = policy->value().to_number<unsigned>();
        // The range is checked before the cast: a stored 9 is ignored, and the new request keeps
        // the policy it was constructed with.
        if (raw <= 5)
            request.setCachePolicy(static_cast<URLRequest::CachePolicy>(raw));
    }
    return request;
}

// An array of pairs, unlike an object, keeps the order and repeated names: two Set-Cookie lines
// stay two entries.
boost::json::value encodeHeaderLines(const HTTPURLResponse::HeaderLines& lines) {
    boost::json::array array;
    for (const auto& [name, value] : lines)
        array.push_back(boost::json::array{boost::json::string(name), boost::json::string(value)});
    return array;
}

HTTPURLResponse::HeaderLines decodeHeaderLines(const boost::json::value& value) {
    HTTPURLResponse::HeaderLines lines;
    if (!value.is_array())
        return lines;
    for (const auto& line : value.get_array()) {
        // An entry that is not a pair of strings is dropped, and the others are kept.
        if (line.is_array() && line.get_array().size() == 2 && line.get_array()[0].is_string() &&
            line.get_array()[1].is_string()) {
            lines.emplace_back(std::string(line.get_array()[0].get_string()),
                               std::string(line.get_array()[1].get_string()));
        }
    }
    return lines;
}

Bytes encodeResumeData(const ResumeInfo& info) {
    boost::json::object object;
    object["version"] = 1;
    // Credentials are included so that the decoded request can continue the download with the same
    // authorization; the resulting bytes therefore contain them in readable form.
    object["request"] = encodeRequest(info.request, /*withCredentials=*/true);
    object["file"] = info.file.string();
    object["bytes"] = info.bytes;
    if (info.entityTag)
        object["etag"] = *info.entityTag;
    if (info.lastModified)
        object["lastModified"] = *info.lastModified;
    object["expected"] = info.expectedLength;
    const std::string text = boost::json::serialize(object);
    return Bytes(text.begin(), text.end());
}

std::optional<ResumeInfo> decodeResumeData(const Bytes& data) {
    boost::system::error_code error;
    // With an error code given, malformed or empty input is reported here instead of thrown.
    auto json = boost::json::parse(
        std::string_view(reinterpret_cast<const char*>(data.data()), data.size()), error);
    if (error || !json.is_object())
        return std::nullopt;
    const auto& object = json.get_object();
    auto version = object.find("version");
    auto request = object.find("request");
    auto file = object.find("file");
    auto bytes = object.find("bytes");
    // Version, request, file and bytes are required. The parser stores whole numbers that fit as
    // int64, so a byte count of 1.5 or "10" fails the check of its kind, and -1 fails the check of
    // its range.
    if (version == object.end() || !version->value().is_int64() ||
        version->value().get_int64() != 1 || request == object.end() || file == object.end() ||
        !file->value().is_string() || bytes == object.end() || !bytes->value().is_int64() ||
        bytes->value().get_int64() < 0) {
        return std::nullopt;
    }
    auto decoded = decodeRequest(request->value());
    if (!decoded)
        return std::nullopt;
    ResumeInfo info;
    info.request = std::move(*decoded);
    info.file = std::string(file->value().get_string());
    info.bytes = bytes->value().get_int64();
    // From here on, absent or wrongly typed members leave the defaults: no entity tag, no
    // modification date, an expected length of -1.
    if (auto etag = object.find("etag"); etag != object.end() && etag->value().is_string())
        info.entityTag = std::string(etag->value().get_string());
    if (auto modified = object.find("lastModified");
        modified != object.end() && modified->value().is_string())
        info.lastModified = std::string(modified->value().get_string());
    if (auto expected = object.find("expected");
        expected != object.end() && expected->value().is_int64())
        info.expectedLength = expected->value().get_int64();
    return info;
}
