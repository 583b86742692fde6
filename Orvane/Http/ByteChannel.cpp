#include "Orvane/Http/ByteChannel.h"
#include "Platform/Foundation/Mutex.h"

#include <limits>

namespace orvane {

std::shared_ptr<ByteChannel> ByteChannel::closedWith(Bytes bytes) {
    auto channel = make();
    channel->write(bytes.data(), bytes.size());
    channel->close();
    return channel;
}

void ByteChannel::write(const std::uint8_t* data, std::size_t size) {
    std::optional<SharedTask<void>> wake;
    bool pause = false;
    FlowControl flowControl;
    {
        veltra::MutexLock lock(mutex_);
        if (closed_ || error_)
            return;
        buffer_.insert(buffer_.end(), data, data + size);
        wake = std::exchange(readable_, std::nullopt);
        if (!paused_ && buffer_.size() > kPauseAbove && flowControl_) {
            paused_ = pause = true;
            flowControl = flowControl_;
        }
    }
    if (pause)
        flowControl(true);
    if (wake)
        wake->complete();
}

void ByteChannel::close() {
    std::optional<SharedTask<void>> wake;
    {
        veltra::MutexLock lock(mutex_);
        if (error_)
            return;
        closed_ = true;
        wake = std::exchange(readable_, std::nullopt);
        flowControl_ = nullptr;
    }
    if (wake)
        wake->complete();
}

void ByteChannel::fail(std::exception_ptr error) {
    std::optional<SharedTask<void>> wake;
    FlowControl released;
    {
        veltra::MutexLock lock(mutex_);
        if (closed_ || error_)
            return;
        error_ = std::move(error);
        wake = std::exchange(readable_, std::nullopt);
        released = std::exchange(flowControl_, nullptr);
    }
    if (wake)
        wake->complete();
}

void ByteChannel::setFlowControl(FlowControl flowControl) {
    veltra::MutexLock lock(mutex_);
    flowControl_ = std::move(flowControl);
}

bool ByteChannel::isClosedForRead() const {
    veltra::MutexLock lock(mutex_);
    return closed_ && buffer_.empty();
}

std::size_t ByteChannel::takeLocked(Bytes& out, std::size_t max) {
    const std::size_t count = std::min(max, buffer_.size());
    out.insert(out.end(), buffer_.begin(), buffer_.begin() + static_cast<std::ptrdiff_t>(count));
    buffer_.erase(buffer_.begin(), buffer_.begin() + static_cast<std::ptrdiff_t>(count));
    return count;
}

Task<ByteChannel::Bytes> ByteChannel::readAvailable(std::size_t max) {
    return readAvailableFrom(shared_from_this(), max);
}

Task<ByteChannel::Bytes> ByteChannel::readAvailableFrom(std::shared_ptr<ByteChannel> self,
                                                        std::size_t max) {
    for (;;) {
        SharedTask<void> readable = SharedTask<void>::pending();
        Bytes out;
        bool resume = false;
        FlowControl flowControl;
        {
            veltra::MutexLock lock(self->mutex_);
            if (!self->buffer_.empty() || max == 0) {
                self->takeLocked(out, max);
                if (self->paused_ && self->buffer_.size() < kResumeBelow && self->flowControl_) {
                    self->paused_ = false;
                    resume = true;
                    flowControl = self->flowControl_;
                }
            } else if (self->error_) {
                std::rethrow_exception(self->error_);
            } else if (self->closed_) {
                co_return out;
            } else {
                self->readable_ = readable;
            }
        }
        if (resume)
            flowControl(false);
        if (!out.empty() || max == 0)
            co_return out;
        co_await readable;
    }
}

Task<ByteChannel::Bytes> ByteChannel::readFully(std::size_t count) {
    return readFullyFrom(shared_from_this(), count);
}

Task<ByteChannel::Bytes> ByteChannel::readFullyFrom(std::shared_ptr<ByteChannel> channel,
                                                    std::size_t count) {
    Bytes result;
    while (result.size() < count) {
        Bytes piece = co_await channel->readAvailable(count - result.size());
        if (piece.empty())
            break;
        result.insert(result.end(), piece.begin(), piece.end());
    }
    co_return result;
}

Task<std::string> ByteChannel::readText() {
    return readTextFrom(shared_from_this(), std::numeric_limits<std::size_t>::max());
}

Task<std::string> ByteChannel::readText(std::size_t maximum) {
    return readTextFrom(shared_from_this(), maximum);
}

Task<std::string> ByteChannel::readTextFrom(std::shared_ptr<ByteChannel> channel,
                                            std::size_t maximum) {
    std::string text;
    for (;;) {
        Bytes piece = co_await channel->readAvailable(64 * 1024);
        if (piece.empty())
            co_return text;
        if (piece.size() > maximum - text.size())
            throw BodyTooLargeException("The response body is larger than " +
                                        std::to_string(maximum) + " bytes");
        text.append(piece.begin(), piece.end());
    }
}

}  // namespace orvane
