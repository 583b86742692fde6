/*
 * Decides whether a response is shown or saved, from its Content-Disposition header and its MIME
 * type. The two answers are independent: a PNG sent as an attachment is showable and still an
 * attachment, and WKNavigationDelegate's default policy combines them.
 */
#include "Platform/Foundation/ASCII.h"
#include "Platform/WebKit/WKNavigation.h"

namespace {

constexpr std::string_view shownTypes[] = {
    "application/json",     "application/javascript", "application/ecmascript",
    "application/xml",      "application/xhtml+xml",  "application/rss+xml",
    "application/atom+xml", "image/svg+xml",          "multipart/x-mixed-replace",
};

// Text a browser saves rather than shows: calendars, contacts, tables.
constexpr std::string_view savedTextTypes[] = {
    "text/calendar",
    "text/x-calendar",
    "text/vcard",
    "text/x-vcard",
    "text/csv",
    "text/x-csv",
    "text/comma-separated-values",
    "text/tab-separated-values",
    "text/rtf",
    "text/directory",
};

constexpr std::string_view shownImageTypes[] = {
    "image/png", "image/jpeg", "image/gif",    "image/webp",
    "image/bmp", "image/avif", "image/x-icon", "image/vnd.microsoft.icon",
};

constexpr std::string_view shownMediaTypes[] = {
    "video/mp4", "video/webm", "video/ogg",  "audio/mpeg", "audio/mp4",
    "audio/ogg", "audio/wav",  "audio/webm", "audio/flac",
};

template <std::size_t N>
bool contains(const std::string_view (&types)[N], std::string_view type) {
    for (auto candidate : types) {
        if (candidate == type)
            return true;
    }
    return false;
}

}  // namespace

bool isAttachmentResponse(const URLResponse& response) {
    auto http = dynamic_cast<const HTTPURLResponse*>(&response);
    // Only an HTTP response carries the header, so any other kind is never an attachment.
    if (!http)
        return false;
    auto disposition = http->value("Content-Disposition");
    if (!disposition)
        return false;
    const std::string type = asciiLowercase(*disposition);
    const auto end = type.find(';');
    // Without a semicolon `end` is npos and the whole value is kept. `kind` is a view into `type`,
    // which must outlive it. " Attachment ; filename=a.csv" becomes " attachment " here and
    // "attachment" after the trimming.
    std::string_view kind = std::string_view(type).substr(0, end);
    while (!kind.empty() && (kind.back() == ' ' || kind.back() == '\t'))
        kind.remove_suffix(1);
    while (!kind.empty() && (kind.front() == ' ' || kind.front() == '\t'))
        kind.remove_prefix(1);
    return kind == "attachment";
}

bool WKNavigationResponse::canShowMIMEType() const {
    if (!response_ || !response_->mimeType() || response_->mimeType()->empty())
        return true;
    const std::string& type = *response_->mimeType();
    // Text is shown unless listed, other types only if listed: "text/x-foo" is shown, "text/csv"
    // and "application/zip" are not. The comparison is exact, so table entries must be spelled as
    // mimeType() gives them.
    if (type.starts_with("text/"))
        return !contains(savedTextTypes, type);
    if (type.ends_with("+json"))
        return true;
    return contains(shownTypes, type) || contains(shownImageTypes, type) ||
           contains(shownMediaTypes, type);
}
