#pragma once
// Byte streams: input from memory or a file, output to memory or a file, and a bound pair whose
// output end feeds its input end through a bounded buffer. Each stream is used by one thread at a
// time; the two ends of a bound pair may be used by two threads.

#include <any>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "Platform/Foundation/Error.h"
#include "Platform/Foundation/URL.h"
#include "Platform/URLLoading/HTTPHeaderFields.h"

enum class StreamStatus : unsigned {
    notOpen = 0,
    opening = 1,
    open = 2,
    reading = 3,
    writing = 4,
    atEnd = 5,
    closed = 6,
    error = 7,
};

inline constexpr const char* NSPOSIXErrorDomain = "NSPOSIXErrorDomain";
// The read or write offset of a file stream (std::int64_t).
inline constexpr const char* NSStreamFileCurrentOffsetKey = "kCFStreamPropertyFileCurrentOffset";
// The bytes written to a memory output stream (Bytes).
inline constexpr const char* NSStreamDataWrittenToMemoryStreamKey = "kCFStreamPropertyDataWritten";

class InputStream;
class OutputStream;

class Stream {
  public:
    virtual ~Stream() = default;

    virtual void open() = 0;
    virtual void close() = 0;
    virtual StreamStatus streamStatus() const = 0;
    virtual ErrorPtr streamError() const = 0;
    virtual std::any property(const std::string& key) const;
    virtual bool setProperty(std::any value, const std::string& key);

    // The largest buffer a bound pair gets, whatever is asked: a size taken from a server's
    // Content-Length must not make the process allocate without bound.
    static constexpr std::size_t maximumBoundBufferSize = 4 * 1024 * 1024;

    // A pair whose output end writes into a buffer of `bufferSize` bytes (at least 1, at most
    // maximumBoundBufferSize) that the input end reads. A write blocks until the buffer has room
    // or the input end is closed (the write then fails with EPIPE); a read blocks until bytes
    // arrive or the output end is closed (the read then returns 0, at end).
    static std::pair<std::shared_ptr<InputStream>, std::shared_ptr<OutputStream>> getBoundStreams(
        std::size_t bufferSize);
};

class InputStream : public Stream {
  public:
    static std::shared_ptr<InputStream> make(Bytes data);
    // Nothing for a URL that is not a file URL.
    static std::shared_ptr<InputStream> make(const URL& fileURL);
    static std::shared_ptr<InputStream> makeWithFileAtPath(const std::filesystem::path& path);

    // The number of bytes read (at most maxLength), 0 at the end, -1 on failure or when the
    // stream is not open.
    virtual std::ptrdiff_t read(std::uint8_t* buffer, std::size_t maxLength) = 0;
    virtual bool getBuffer(const std::uint8_t** buffer, std::size_t* length);
    // True when a read would return data, or must be tried to know.
    virtual bool hasBytesAvailable() const = 0;

    // True for streams whose readers need not wait (a bound pair's input end): readAvailable()
    // returns what read() would, or nothing at once while no bytes are there; `whenReadable` is
    // then called once, on the thread that makes the stream readable (a write, either end's
    // close). Other streams read as read() does, and may wait.
    virtual bool readsWithoutWaiting() const { return false; }
    virtual std::optional<std::ptrdiff_t> readAvailable(std::uint8_t* buffer, std::size_t maxLength,
                                                        std::function<void()> whenReadable);
};

class OutputStream : public Stream {
  public:
    // Collects the bytes; NSStreamDataWrittenToMemoryStreamKey gives them back.
    static std::shared_ptr<OutputStream> makeToMemory();
    static std::shared_ptr<OutputStream> make(const std::filesystem::path& path, bool append);

    // The number of bytes written (at most maxLength), -1 on failure or when not open.
    virtual std::ptrdiff_t write(const std::uint8_t* buffer, std::size_t maxLength) = 0;
    // Writes the whole block: its size, or -1 on failure. A bound pair's output end keeps the
    // block itself instead of copying it (it waits for room as write() does, and the block may
    // pass the buffer's size by its own length); other streams write it piece by piece.
    virtual std::ptrdiff_t writeBlock(Bytes block);
    virtual bool hasSpaceAvailable() const = 0;
};

// An error of the POSIX domain for `code` (an errno value).
ErrorPtr makePOSIXError(int code);
