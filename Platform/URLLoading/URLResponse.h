#pragma once
// What a server answered to a URL load, without the body. Immutable once made; shared as
// std::shared_ptr<const URLResponse>, and an HTTP answer is an HTTPURLResponse.

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "Platform/Foundation/URL.h"
#include "Platform/URLLoading/HTTPHeaderFields.h"

class URLResponse {
  public:
    // expectedContentLength is -1 when unknown.
    URLResponse(std::optional<URL> url, std::optional<std::string> mimeType,
                std::int64_t expectedContentLength, std::optional<std::string> textEncodingName);
    virtual ~URLResponse() = default;

    const std::optional<URL>& url() const { return url_; }
    // Lower case, without parameters ("text/html").
    const std::optional<std::string>& mimeType() const { return mimeType_; }
    std::int64_t expectedContentLength() const { return expectedContentLength_; }
    // The charset named by the content type, as written.
    const std::optional<std::string>& textEncodingName() const { return textEncodingName_; }
    // A plain file name, safe to create inside a folder: never empty, never "." or "..", never
    // holding "/", "\\" or control characters. The Content-Disposition file name when given,
    // else the URL's last path component; nothing when neither yields a usable name.
    virtual std::optional<std::string> suggestedFilename() const;

  protected:
    // For a subclass that reads them from what it was made of.
    void setContentFields(std::optional<std::string> mimeType, std::int64_t expectedContentLength,
                          std::optional<std::string> textEncodingName) {
        mimeType_ = std::move(mimeType);
        expectedContentLength_ = expectedContentLength;
        textEncodingName_ = std::move(textEncodingName);
    }

  private:
    std::optional<URL> url_;
    std::optional<std::string> mimeType_;
    std::int64_t expectedContentLength_;
    std::optional<std::string> textEncodingName_;
};

using URLResponsePtr = std::shared_ptr<const URLResponse>;

class HTTPURLResponse final : public URLResponse {
  public:
    using HeaderLines = std::vector<std::pair<std::string, std::string>>;

    // Nothing for a status code outside 100...999. Header names are taken as given.
    static std::shared_ptr<const HTTPURLResponse> make(const URL& url, int statusCode,
                                                       std::optional<std::string> httpVersion,
                                                       const HTTPHeaderFields& headerFields);
    // How the names of header lines come: as received, or already in the platform's spelling
    // (canonicalHTTPHeaderName), as a transfer reads them.
    enum class Names { asReceived, canonical };
    // From the header lines as received: names are canonicalised, repeated fields are joined
    // with ", " (the lines themselves are kept, for Set-Cookie).
    static std::shared_ptr<const HTTPURLResponse> make(const URL& url, int statusCode,
                                                       std::optional<std::string> httpVersion,
                                                       HeaderLines headerLines,
                                                       Names names = Names::asReceived);

    int statusCode() const { return statusCode_; }
    const std::optional<std::string>& httpVersion() const { return httpVersion_; }
    // Made on first use from the header lines: the thread that receives a response reads single
    // fields only.
    const HTTPHeaderFields& allHeaderFields() const;
    // Repeated fields joined with ", ".
    std::optional<std::string> value(std::string_view field) const;
    // Every value of a field, one per received line (several Set-Cookie lines stay apart).
    std::vector<std::string> values(std::string_view field) const;
    const HeaderLines& headerLines() const { return headerLines_; }

    std::optional<std::string> suggestedFilename() const override;

    // The platform's text for a status code ("not found"); "server error" for an unknown 5xx.
    static std::string localizedString(int statusCode);

    // `headerLines` with canonical names; `headerFields` made from them, or nothing to have
    // them made on first use.
    HTTPURLResponse(const URL& url, int statusCode, std::optional<std::string> httpVersion,
                    HeaderLines headerLines, std::optional<HTTPHeaderFields> headerFields);

  private:
    int statusCode_;
    std::optional<std::string> httpVersion_;
    HeaderLines headerLines_;
    mutable std::once_flag headerFieldsMade_;
    mutable HTTPHeaderFields headerFields_;
};

// Makes any text a plain file name (see URLResponse::suggestedFilename); nothing when no usable
// character is left.
std::optional<std::string> sanitizedFileName(std::string_view name);
