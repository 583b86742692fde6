#include "VeltraMobileSDK/Sources/HTTP/HTTPDataStream.h"
#include "Platform/Foundation/Mutex.h"

ErrorPtr HTTPDataInputStream::streamError() const {
    if (auto error = underlyingStream_->streamError())
        return error;
    veltra::MutexLock lock(mutex_);
    return error_;
}

StreamStatus HTTPDataInputStream::streamStatus() const {
    if (streamError())
        return StreamStatus::error;
    return underlyingStream_->streamStatus();
}

std::ptrdiff_t HTTPDataInputStream::read(std::uint8_t* buffer, std::size_t maxLength) {
    const auto count = underlyingStream_->read(buffer, maxLength);
    if (count > 0)
        madeRoom();
    if (count == 0 && maxLength > 0 && streamError())
        return -1;
    return count;
}

void HTTPDataInputStream::close() {
    underlyingStream_->close();
    madeRoom();
}

void HTTPDataInputStream::madeRoom() {
    std::function<void()> handler;
    {
        veltra::MutexLock lock(mutex_);
        handler = std::exchange(roomHandler_, nullptr);
    }
    if (handler)
        handler();
}

void HTTPDataInputStream::setError(ErrorPtr error) {
    veltra::MutexLock lock(mutex_);
    error_ = std::move(error);
}

HTTPDataStream::HTTPDataStream(std::size_t bufferSize) {
    auto [input, output] = Stream::getBoundStreams(bufferSize);
    inputStream_ = std::make_shared<HTTPDataInputStream>(std::move(input));
    outputStream_ = std::make_shared<HTTPDataOutputStream>(std::move(output));
}

void HTTPDataStream::whenRoom(std::function<void()> handler) {
    {
        veltra::MutexLock lock(inputStream_->mutex_);
        inputStream_->roomHandler_ = std::move(handler);
    }
    // The reader may have made room before it could see the handler.
    if (hasRoom())
        inputStream_->madeRoom();
}
