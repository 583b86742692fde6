#pragma once
// A request's body as the transfers send it: a source that each hop reads afresh through a
// reader of its own (data, a file, or a stream read once on a pool thread). Internal.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>

#include "Platform/Foundation/Error.h"
#include "Platform/Foundation/Result.h"
#include "Platform/URLLoading/HTTPHeaderFields.h"

class InputStream;

// Reads one hop's request body. Loop thread only, except what a stream pump does.
class BodyReader {
  public:
    enum class Status { data, end, wouldBlock, failed };
    struct Chunk {
        Status status;
        std::size_t count = 0;
    };

    virtual ~BodyReader() = default;
    // Nothing for a body of unknown length (sent chunked).
    virtual std::optional<std::int64_t> length() const = 0;
    virtual Chunk read(std::uint8_t* buffer, std::size_t maxLength) = 0;
    // Back to the start, for curl's retries on the same connection; false when impossible.
    virtual bool rewind() = 0;
    // Called (on the loop thread) when a read that would block may now give data.
    virtual void setReadableHandler(std::function<void()>) {}
    virtual ErrorPtr error() const { return nullptr; }
};

// A request body that each hop reads afresh.
class BodySource {
  public:
    static std::shared_ptr<BodySource> fromData(Bytes data);
    static std::shared_ptr<BodySource> fromFile(std::filesystem::path path);
    // Readable once: a second hop needs a new stream. A declared length is sent as the body's
    // Content-Length instead of chunked transfer coding.
    static std::shared_ptr<BodySource> fromStream(
        std::shared_ptr<InputStream> stream, std::optional<std::int64_t> length = std::nullopt);

    virtual ~BodySource() = default;
    // A reader from the start; an error when the file cannot be read or the stream was used.
    virtual Result<std::unique_ptr<BodyReader>> makeReader() = 0;
    virtual bool isReplayable() const = 0;
    // Known before sending: the data's size, the file's size.
    virtual std::optional<std::int64_t> length() const = 0;
};
