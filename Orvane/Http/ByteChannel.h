#pragma once
// A response body arriving in pieces: the URL session writes, one task reads. Writes never block;
// when too much is buffered the channel asks its producer to pause, and to go on once the reader
// has caught up.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "Orvane/Runtime/Exceptions.h"
#include "Orvane/Runtime/SharedTask.h"
#include "Orvane/Runtime/Task.h"
#include "Platform/Foundation/Mutex.h"

namespace orvane {

// A body longer than its reader accepts.
ORVANE_THROWABLE_KIND(BodyTooLargeException, Throwable);

class ByteChannel : public std::enable_shared_from_this<ByteChannel> {
  public:
    using Bytes = std::vector<std::uint8_t>;
    // Called with true to pause the producer, false to let it go on; never under the lock.
    using FlowControl = std::function<void(bool pause)>;

    static constexpr std::size_t kPauseAbove = 1024 * 1024;
    static constexpr std::size_t kResumeBelow = 256 * 1024;

    // Held by shared_ptr: reads keep the channel alive.
    static std::shared_ptr<ByteChannel> make() { return std::make_shared<ByteChannel>(); }
    // A channel that holds `bytes` and is already closed.
    static std::shared_ptr<ByteChannel> closedWith(Bytes bytes);

    // --- Producer.
    void write(const std::uint8_t* data, std::size_t size);
    // The body is complete.
    void close();
    // The body ends with `error`: reads throw it once the buffer is drained.
    void fail(std::exception_ptr error);
    void setFlowControl(FlowControl flowControl);

    // --- Consumer.
    // Closed normally and every byte read. A failed channel is never closed for read: its next
    // read throws.
    bool isClosedForRead() const;
    // Whatever is buffered (at most `max`), waiting for at least one byte; empty at the end.
    Task<Bytes> readAvailable(std::size_t max);
    // `count` bytes, or fewer when the body ends first.
    Task<Bytes> readFully(std::size_t count);
    // Every remaining byte as text.
    Task<std::string> readText();
    // The same, failing with BodyTooLargeException once more than `maximum` bytes arrived.
    Task<std::string> readText(std::size_t maximum);

  private:
    // Takes up to `max` buffered bytes into `out`; the caller holds the lock.
    std::size_t takeLocked(Bytes& out, std::size_t max) REQUIRES(mutex_);
    static Task<Bytes> readAvailableFrom(std::shared_ptr<ByteChannel> self, std::size_t max);
    static Task<Bytes> readFullyFrom(std::shared_ptr<ByteChannel> self, std::size_t count);
    static Task<std::string> readTextFrom(std::shared_ptr<ByteChannel> self, std::size_t maximum);

    mutable veltra::Mutex mutex_;
    std::deque<std::uint8_t> buffer_ GUARDED_BY(mutex_);
    bool closed_ GUARDED_BY(mutex_) = false;
    bool paused_ GUARDED_BY(mutex_) = false;
    std::exception_ptr error_ GUARDED_BY(mutex_);
    std::optional<SharedTask<void>> readable_ GUARDED_BY(mutex_);
    FlowControl flowControl_ GUARDED_BY(mutex_);
};

}  // namespace orvane
