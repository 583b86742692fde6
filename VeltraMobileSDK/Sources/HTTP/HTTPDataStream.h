#pragma once
// The stream pair through which a stream task hands a response body to its reader while the
// exchange runs: the task writes into the output end and the reader reads the input end on its
// own thread. A writer that must not wait while the buffer is full asks to hear when the reader
// made room. A failure stored on the input end shows as its error status at once and, after the
// buffered bytes, as a read result of -1.

#include <functional>

#include <cstddef>
#include <memory>
#include <mutex>

#include "Platform/Foundation/Mutex.h"
#include "Platform/URLLoading/Stream.h"

class HTTPDataInputStream final : public InputStream {
  public:
    explicit HTTPDataInputStream(std::shared_ptr<InputStream> underlyingStream)
        : underlyingStream_(std::move(underlyingStream)) {}

    void open() override { underlyingStream_->open(); }
    // Whoever waits for room hears of it: nothing will be read any more.
    void close() override;
    // The bound stream's error, else the stored one.
    ErrorPtr streamError() const override;
    // `error` while an error is present.
    StreamStatus streamStatus() const override;
    // 0 (the end) becomes -1 while an error is present.
    std::ptrdiff_t read(std::uint8_t* buffer, std::size_t maxLength) override;
    bool getBuffer(const std::uint8_t** buffer, std::size_t* length) override {
        return underlyingStream_->getBuffer(buffer, length);
    }
    bool hasBytesAvailable() const override { return underlyingStream_->hasBytesAvailable(); }
    std::any property(const std::string& key) const override {
        return underlyingStream_->property(key);
    }
    bool setProperty(std::any value, const std::string& key) override {
        return underlyingStream_->setProperty(std::move(value), key);
    }

    // Any thread.
    void setError(ErrorPtr error);

  private:
    friend class HTTPDataStream;
    // Runs and forgets the room handler, if any.
    void madeRoom();

    const std::shared_ptr<InputStream> underlyingStream_;
    mutable veltra::Mutex mutex_;
    ErrorPtr error_ GUARDED_BY(mutex_);
    std::function<void()> roomHandler_ GUARDED_BY(mutex_);
};

class HTTPDataOutputStream final : public OutputStream {
  public:
    explicit HTTPDataOutputStream(std::shared_ptr<OutputStream> underlyingStream)
        : underlyingStream_(std::move(underlyingStream)) {}

    void open() override { underlyingStream_->open(); }
    void close() override { underlyingStream_->close(); }
    StreamStatus streamStatus() const override { return underlyingStream_->streamStatus(); }
    ErrorPtr streamError() const override { return underlyingStream_->streamError(); }
    std::ptrdiff_t write(const std::uint8_t* buffer, std::size_t maxLength) override {
        return underlyingStream_->write(buffer, maxLength);
    }
    std::ptrdiff_t writeBlock(Bytes block) override {
        return underlyingStream_->writeBlock(std::move(block));
    }
    bool hasSpaceAvailable() const override { return underlyingStream_->hasSpaceAvailable(); }
    std::any property(const std::string& key) const override {
        return underlyingStream_->property(key);
    }
    bool setProperty(std::any value, const std::string& key) override {
        return underlyingStream_->setProperty(std::move(value), key);
    }

  private:
    std::shared_ptr<OutputStream> underlyingStream_;
};

class HTTPDataStream {
  public:
    // A bound pair with a buffer of `bufferSize` bytes (bounded by the platform).
    explicit HTTPDataStream(std::size_t bufferSize);

    const std::shared_ptr<HTTPDataInputStream>& inputStream() const { return inputStream_; }
    const std::shared_ptr<HTTPDataOutputStream>& outputStream() const { return outputStream_; }

    // Whether a block written now goes in without waiting (or fails at once: the reader left).
    bool hasRoom() const { return outputStream_->hasSpaceAvailable(); }
    // Calls `handler` once, on the reader's thread after a read that made room or when the
    // reader closed its end, or at once when there is room already. A later call replaces an
    // earlier handler that has not run.
    void whenRoom(std::function<void()> handler);

  private:
    std::shared_ptr<HTTPDataInputStream> inputStream_;
    std::shared_ptr<HTTPDataOutputStream> outputStream_;
};
