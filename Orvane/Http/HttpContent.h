#pragma once
// Request bodies of the engine's HTTP client: bytes, and multipart/form-data whose parts are
// pulled from their sources while the request is sent, so a file never sits in memory whole.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "Platform/URLLoading/HTTPHeaderFields.h"

class InputStream;

namespace orvane {

class OutgoingContent {
  public:
    virtual ~OutgoingContent() = default;
    virtual std::optional<std::string> contentType() const = 0;
    // Nothing when unknown.
    virtual std::optional<std::int64_t> contentLength() const = 0;
    // The body for one sending of the request: bytes, or else a stream read while sending. A read
    // failure of the stream fails the request.
    virtual std::optional<Bytes> bytes() const { return std::nullopt; }
    virtual std::shared_ptr<InputStream> openStream() const { return nullptr; }
};

class ByteArrayContent final : public OutgoingContent {
  public:
    ByteArrayContent(Bytes bytes, std::optional<std::string> contentType)
        : bytes_(std::move(bytes)), contentType_(std::move(contentType)) {}
    std::optional<std::string> contentType() const override { return contentType_; }
    std::optional<std::int64_t> contentLength() const override {
        return static_cast<std::int64_t>(bytes_.size());
    }
    std::optional<Bytes> bytes() const override { return bytes_; }

  private:
    Bytes bytes_;
    std::optional<std::string> contentType_;
};

// A source of part bytes that the client pulls from.
class PullInput {
  public:
    virtual ~PullInput() = default;
    // Reads at most `length` bytes into destination[offset...]; 0 ends the part. Throws on a read
    // failure, which fails the request.
    virtual std::int32_t fill(std::uint8_t* destination, std::int32_t offset,
                              std::int32_t length) = 0;
    // The client is done with the part.
    virtual void closeSource() = 0;
};

struct FormPart {
    std::string key;  // written as it is after "name="
    // Values of one header name are joined with "; " on one line.
    std::vector<std::pair<std::string, std::string>> headers;
    // The declared size: a part that delivers a different number of bytes fails the request.
    std::int64_t size = 0;
    // A new input over the part's bytes each time the client sends the request.
    std::function<std::shared_ptr<PullInput>()> provider;
};

class MultiPartFormDataContent final : public OutgoingContent {
  public:
    explicit MultiPartFormDataContent(std::vector<FormPart> parts,
                                      std::string boundary = generateBoundary());

    static std::string generateBoundary();

    const std::string& boundary() const { return boundary_; }
    std::optional<std::string> contentType() const override;
    std::optional<std::int64_t> contentLength() const override;
    std::shared_ptr<InputStream> openStream() const override;

  private:
    std::string partHead(const FormPart& part) const;

    std::vector<FormPart> parts_;
    std::string boundary_;
};

}  // namespace orvane
