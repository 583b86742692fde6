/*
 * Implements byte streams over memory, over files and over a pair of ends joined by a buffer. Each
 * must be opened before use and moves through the states kept by a StatusKeeper; a closed one
 * cannot be opened again. Memory and file streams lock nothing, so one of them is for one thread
 * at a time, while the two ends of a bound pair share a BoundBuffer and may be used from two
 * threads. There, bytes travel from put() through the buffer's blocks to readOrWait(), and each
 * side wakes the other after unlocking.
 */
#include "Platform/URLLoading/Stream.h"
#include "Platform/Foundation/FileDescriptor.h"
#include "Platform/Foundation/Mutex.h"
#include "Platform/URLLoading/BodyBlocks.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>
#include <vector>

std::any Stream::property(const std::string&) const {
    return {};
}

bool Stream::setProperty(std::any, const std::string&) {
    return false;
}

bool InputStream::getBuffer(const std::uint8_t**, std::size_t*) {
    return false;
}

// The default may wait as read() does and drops the callback, so it always returns a value. A
// stream whose bytes may come late has to override it to answer with nothing and call back.
std::optional<std::ptrdiff_t> InputStream::readAvailable(std::uint8_t* buffer,
                                                         std::size_t maxLength,
                                                         std::function<void()>) {
    return read(buffer, maxLength);
}

// Calls write() until the whole block is out, as one call may take only a part: 10 bytes may go as
// 6 and then 4. After -1, some of the bytes may already have been written.
std::ptrdiff_t OutputStream::writeBlock(Bytes block) {
    std::size_t written = 0;
    while (written < block.size()) {
        const auto count = write(block.data() + written, block.size() - written);
        if (count <= 0)
            return -1;
        written += static_cast<std::size_t>(count);
    }
    return static_cast<std::ptrdiff_t>(written);
}

ErrorPtr makePOSIXError(int code) {
    return makeError(NSPOSIXErrorDomain, code, std::strerror(code));
}

namespace {

// Shared status handling of the streams below.
class StatusKeeper {
  public:
    StreamStatus status() const { return status_; }
    ErrorPtr error() const { return error_; }
    bool isOpen() const { return status_ == StreamStatus::open; }
    // True only from notOpen; a stream that is open, at its end, closed or failed stays as it is.
    bool openIfNotOpen() {
        if (status_ != StreamStatus::notOpen)
            return false;
        status_ = StreamStatus::open;
        return true;
    }
    void set(StreamStatus status) { status_ = status; }
    void fail(ErrorPtr error) {
        error_ = std::move(error);
        status_ = StreamStatus::error;
    }

  private:
    StreamStatus status_ = StreamStatus::notOpen;
    ErrorPtr error_;
};

class DataInputStream final : public InputStream {
  public:
    explicit DataInputStream(Bytes data) : data_(std::move(data)) {}

    void open() override { status_.openIfNotOpen(); }
    void close() override { status_.set(StreamStatus::closed); }
    StreamStatus streamStatus() const override { return status_.status(); }
    ErrorPtr streamError() const override { return status_.error(); }

    std::ptrdiff_t read(std::uint8_t* buffer, std::size_t maxLength) override {
        // At the end, reads keep giving 0. This test comes before isOpen(), which is false in this
        // state and would lead to -1.
        if (status_.status() == StreamStatus::atEnd)
            return 0;
        if (!status_.isOpen())
            return -1;
        const std::size_t count = std::min(maxLength, data_.size() - offset_);
        // An empty body has no storage to copy from.
        if (count > 0)
            std::memcpy(buffer, data_.data() + offset_, count);
        offset_ += count;
        if (count == 0)
            status_.set(StreamStatus::atEnd);
        return static_cast<std::ptrdiff_t>(count);
    }
    // Lends the unread bytes without copying or consuming them: offset_ stays, and the pointer is
    // good as long as the stream lives.
    bool getBuffer(const std::uint8_t** buffer, std::size_t* length) override {
        if (!status_.isOpen())
            return false;
        *buffer = data_.data() + offset_;
        *length = data_.size() - offset_;
        return true;
    }
    bool hasBytesAvailable() const override { return status_.isOpen() && offset_ < data_.size(); }

  private:
    Bytes data_;
    std::size_t offset_ = 0;
    StatusKeeper status_;
};

// What both file streams share: the descriptor, opened on open() with `flags`, and the status.
template <class Base>
class FileEnd : public Base {
  public:
    FileEnd(std::filesystem::path path, int flags) : path_(std::move(path)), flags_(flags) {}

    void open() override {
        if (!status_.openIfNotOpen())
            return;
        // The mode counts only when O_CREAT makes the file: it is then readable and writable by
        // its owner alone.
        const int fd = ::open(path_.c_str(), flags_ | O_CLOEXEC, 0600);
        // openIfNotOpen() has already set the status to open, so a failure has to replace it.
        if (fd < 0)
            return status_.fail(makePOSIXError(errno));
        fd_.reset(fd);
    }
    void close() override {
        fd_.reset();
        // A failed stream stays failed, so that its error can still be told from an ordinary
        // close.
        if (status_.status() != StreamStatus::error)
            status_.set(StreamStatus::closed);
    }
    StreamStatus streamStatus() const override { return status_.status(); }
    ErrorPtr streamError() const override { return status_.error(); }

  protected:
    // Runs a read or write, retried on EINTR; a failure puts the stream in the error status.
    template <class F>
    ssize_t perform(F&& operation) {
        ssize_t count;
        do {
            count = operation(fd_.get());
        } while (count < 0 && errno == EINTR);
        if (count < 0)
            status_.fail(makePOSIXError(errno));
        return count;
    }

    std::filesystem::path path_;
    int flags_;
    FileDescriptor fd_;
    StatusKeeper status_;
};

class FileInputStream final : public FileEnd<InputStream> {
  public:
    explicit FileInputStream(std::filesystem::path path) : FileEnd(std::move(path), O_RDONLY) {}

    std::ptrdiff_t read(std::uint8_t* buffer, std::size_t maxLength) override {
        if (status_.status() == StreamStatus::atEnd)
            return 0;
        if (!status_.isOpen())
            return -1;
        const ssize_t count = perform([&](int fd) { return ::read(fd, buffer, maxLength); });
        if (count < 0)
            return -1;
        offset_ += count;
        // A read that asks for 0 bytes returns 0 as well, and must not be taken for the end of the
        // file.
        if (count == 0 && maxLength > 0)
            status_.set(StreamStatus::atEnd);
        return count;
    }
    bool hasBytesAvailable() const override { return status_.isOpen(); }
    std::any property(const std::string& key) const override {
        if (key == NSStreamFileCurrentOffsetKey)
            return offset_;
        return {};
    }
    bool setProperty(std::any value, const std::string& key) override {
        // any_cast on a pointer gives null for another type, so a plain int is refused: the offset
        // must be passed as std::int64_t.
        auto offset = std::any_cast<std::int64_t>(&value);
        if (key != NSStreamFileCurrentOffsetKey || !offset || !status_.isOpen())
            return false;
        // The file moves before offset_ does, so a failed seek leaves the property true to the
        // file.
        if (::lseek(fd_.get(), *offset, SEEK_SET) < 0)
            return false;
        offset_ = *offset;
        return true;
    }

  private:
    std::int64_t offset_ = 0;
};

class FileOutputStream final : public FileEnd<OutputStream> {
  public:
    // A missing file is created. With `append`, the file keeps its contents and each write goes to
    // its end; otherwise open() empties it.
    FileOutputStream(std::filesystem::path path, bool append)
        : FileEnd(std::move(path), O_WRONLY | O_CREAT | (append ? O_APPEND : O_TRUNC)) {}

    std::ptrdiff_t write(const std::uint8_t* buffer, std::size_t maxLength) override {
        if (!status_.isOpen())
            return -1;
        // May write less than asked; writeBlock() loops for that reason.
        return perform([&](int fd) { return ::write(fd, buffer, maxLength); });
    }
    bool hasSpaceAvailable() const override { return status_.isOpen(); }
};

class MemoryOutputStream final : public OutputStream {
  public:
    void open() override { status_.openIfNotOpen(); }
    void close() override { status_.set(StreamStatus::closed); }
    StreamStatus streamStatus() const override { return status_.status(); }
    ErrorPtr streamError() const override { return status_.error(); }

    std::ptrdiff_t write(const std::uint8_t* buffer, std::size_t maxLength) override {
        if (!status_.isOpen())
            return -1;
        data_.insert(data_.end(), buffer, buffer + maxLength);
        return static_cast<std::ptrdiff_t>(maxLength);
    }
    bool hasSpaceAvailable() const override { return status_.isOpen(); }
    std::any property(const std::string& key) const override {
        // A copy of the bytes written so far; close() does not clear them, so they can be asked
        // for afterwards.
        if (key == NSStreamDataWrittenToMemoryStreamKey)
            return data_;
        return {};
    }

  private:
    Bytes data_;
    StatusKeeper status_;
};

// The buffer between the two ends of a bound pair: the blocks written and not yet read, so that
// a block handed over whole is kept as it is. Each end wakes the other only when it waits, and a
// blocked writer only once half the buffer (or all it still has to write) is free: a reader and
// a writer that both keep up would otherwise wake each other for every block.
struct BoundBuffer {
    explicit BoundBuffer(std::size_t capacity) : capacity(capacity) {}

    // Small writes fill the last block up to this size instead of making a block each.
    static constexpr std::size_t smallBlock = 16 * 1024;

    veltra::Mutex mutex;
    std::condition_variable readable;
    std::condition_variable writable;
    const std::size_t capacity;
    std::deque<Bytes> blocks GUARDED_BY(mutex);  // the first one read from `offset` on
    std::size_t offset GUARDED_BY(mutex) = 0;
    std::size_t count GUARDED_BY(mutex) =
        0;  // unread bytes; a whole block may take it past the capacity
    bool writerClosed GUARDED_BY(mutex) = false;
    bool readerClosed GUARDED_BY(mutex) = false;
    bool readerWaits GUARDED_BY(mutex) = false;
    // A reader that does not wait, to be told once the buffer is readable.
    std::function<void()> whenReadable GUARDED_BY(mutex);
    std::size_t writerWants GUARDED_BY(mutex) =
        0;  // room a waiting writer waits for, 0 when none waits

    // The comparison guards the subtraction: a whole block of 100 KiB in a buffer of 64 KiB makes
    // the count larger than the capacity, and the unsigned difference would wrap round to a huge
    // room.
    std::size_t space() const REQUIRES(mutex) { return count >= capacity ? 0 : capacity - count; }
};

// What both ends of a bound pair share: status under the buffer's lock, and closing, which
// wakes the other end.
template <class Base>
class BoundEnd : public Base {
  public:
    // closedFlag names the member of the buffer that this end sets on closing and the other end
    // looks at.
    BoundEnd(std::shared_ptr<BoundBuffer> buffer, bool BoundBuffer::*closedFlag)
        : buffer_(std::move(buffer)), closedFlag_(closedFlag) {}
    // An end dropped without close() still releases the other one from its wait.
    ~BoundEnd() override { closeEnd(); }

    void open() override {
        veltra::MutexLock lock(buffer_->mutex);
        status_.openIfNotOpen();
    }
    void close() override { closeEnd(); }
    StreamStatus streamStatus() const override {
        veltra::MutexLock lock(buffer_->mutex);
        return status_.status();
    }
    ErrorPtr streamError() const override {
        veltra::MutexLock lock(buffer_->mutex);
        return status_.error();
    }

  protected:
    std::shared_ptr<BoundBuffer> buffer_;
    StatusKeeper status_;  // guarded by buffer_->mutex

  private:
    void closeEnd() {
        std::function<void()> whenReadable;
        {
            veltra::MutexLock lock(buffer_->mutex);
            // close() and the destructor both come here; only the first call does anything.
            if (buffer_.get()->*closedFlag_)
                return;
            if (status_.status() != StreamStatus::error)
                status_.set(StreamStatus::closed);
            buffer_.get()->*closedFlag_ = true;
            // Taken out under the lock and called after it, because the callback may read from
            // this buffer or take locks of its own.
            whenReadable = std::exchange(buffer_->whenReadable, nullptr);
        }
        buffer_->readable.notify_all();
        buffer_->writable.notify_all();
        if (whenReadable)
            whenReadable();
    }

    bool BoundBuffer::*closedFlag_;
};

class BoundInputStream final : public BoundEnd<InputStream> {
  public:
    explicit BoundInputStream(std::shared_ptr<BoundBuffer> buffer)
        : BoundEnd(std::move(buffer), &BoundBuffer::readerClosed) {}

    std::ptrdiff_t read(std::uint8_t* out, std::size_t maxLength) override {
        // Without a callback readOrWait() waits instead of returning nothing, so there is a value
        // to take.
        return *readOrWait(out, maxLength, nullptr);
    }
    bool readsWithoutWaiting() const override { return true; }
    std::optional<std::ptrdiff_t> readAvailable(std::uint8_t* out, std::size_t maxLength,
                                                std::function<void()> whenReadable) override {
        return readOrWait(out, maxLength, std::move(whenReadable));
    }
    bool hasBytesAvailable() const override {
        veltra::MutexLock lock(buffer_->mutex);
        // Also true while nothing is buffered but the writer is still open, so a read after it may
        // have to wait.
        return status_.isOpen() && (buffer_->count > 0 || !buffer_->writerClosed);
    }

  private:
    // Without `whenReadable`, waits for bytes or an end; with it, keeps it and returns nothing
    // when there are none yet.
    std::optional<std::ptrdiff_t> readOrWait(std::uint8_t* out, std::size_t maxLength,
                                             std::function<void()> whenReadable) {
        BoundBuffer& b = *buffer_;
        std::vector<Bytes> spent;  // blocks read out, released after the lock
        std::size_t total = 0;
        bool wakeWriter = false;
        {
            veltra::MutexLock lock(b.mutex);
            if (status_.status() == StreamStatus::atEnd)
                return 0;
            if (!status_.isOpen())
                return -1;
            if (maxLength == 0)
                return 0;
            if (b.count == 0 && !b.writerClosed) {
                if (whenReadable) {
                    // Kept for one call: the next put() that adds bytes, or a close, takes it out,
                    // and a later empty read has to pass it again.
                    b.whenReadable = std::move(whenReadable);
                    return std::nullopt;
                }
                b.readerWaits = true;
                lock.wait(b.readable, [&]() REQUIRES(b.mutex) {
                    return b.count > 0 || b.writerClosed || !status_.isOpen();
                });
                b.readerWaits = false;
            }
            // The status may have changed during the wait, when another thread closed this end.
            if (!status_.isOpen())
                return -1;
            // Decided by the count, not by writerClosed, so that bytes written before the writer
            // closed are read out before the end is told.
            if (b.count == 0) {
                status_.set(StreamStatus::atEnd);
                return 0;
            }
            total = bodyblocks::copyOut(b.blocks, b.offset, out, maxLength, spent);
            b.count -= total;
            // The writer is woken only when the room it asked for is there: if it wants 32 KiB of
            // a buffer filled exactly to capacity, a reader that takes 4 KiB at a time wakes it at
            // the eighth read.
            wakeWriter = b.writerWants > 0 && b.space() >= b.writerWants;
        }
        if (wakeWriter)
            b.writable.notify_one();
        for (auto& block : spent)
            bodyblocks::giveBack(std::move(block));
        return static_cast<std::ptrdiff_t>(total);
    }
};

class BoundOutputStream final : public BoundEnd<OutputStream> {
  public:
    explicit BoundOutputStream(std::shared_ptr<BoundBuffer> buffer)
        : BoundEnd(std::move(buffer), &BoundBuffer::writerClosed) {}

    std::ptrdiff_t write(const std::uint8_t* in, std::size_t maxLength) override {
        return put(maxLength, [&](BoundBuffer& b) NO_THREAD_SAFETY_ANALYSIS {  // under put()'s lock
            const std::size_t total = std::min(maxLength, b.space());
            // The size is tested before the append: 1000 bytes after a last block of 2000 make it
            // 3000, while a last block of 16 KiB or more stays as it is and a new one begins.
            if (!b.blocks.empty() && b.blocks.back().size() < BoundBuffer::smallBlock)
                b.blocks.back().insert(b.blocks.back().end(), in, in + total);
            else
                b.blocks.emplace_back(in, in + total);
            return total;
        });
    }
    std::ptrdiff_t writeBlock(Bytes block) override {
        return put(block.size(),
                   [&](BoundBuffer& b) NO_THREAD_SAFETY_ANALYSIS {  // under put()'s lock
                       const std::size_t size = block.size();
                       b.blocks.push_back(std::move(block));
                       return size;
                   });
    }
    bool hasSpaceAvailable() const override {
        veltra::MutexLock lock(buffer_->mutex);
        // True for a closed reader too: the next write then does not wait, but fails with EPIPE.
        return status_.isOpen() && (buffer_->space() > 0 || buffer_->readerClosed);
    }

  private:
    // Waits for room for `size` bytes (at least some, at most half the buffer), then lets `add`
    // put bytes in under the lock; `add` returns how many it put.
    template <class Add>
    std::ptrdiff_t put(std::size_t size, Add add) {
        BoundBuffer& b = *buffer_;
        std::size_t added = 0;
        bool wakeReader = false;
        std::function<void()> whenReadable;
        {
            veltra::MutexLock lock(b.mutex);
            if (!status_.isOpen())
                return -1;
            if (size == 0)
                return 0;
            if (b.space() == 0 && !b.readerClosed) {
                // With a full buffer of 64 KiB, a write of 100 KiB waits for 32 KiB of room and a
                // write of 1000 bytes for 1000. The lower bound of 1 is for a capacity of 1, whose
                // half is 0, the value that says nobody waits.
                b.writerWants = std::min(size, std::max<std::size_t>(1, b.capacity / 2));
                lock.wait(b.writable, [&]() REQUIRES(b.mutex) {
                    return b.space() >= b.writerWants || b.readerClosed;
                });
                b.writerWants = 0;
            }
            if (b.readerClosed) {
                // This end's status becomes error, so later writes return -1 at the first check.
                status_.fail(makePOSIXError(EPIPE));
                return -1;
            }
            added = add(b);
            b.count += added;
            // Both are looked at under the lock that also covers the new bytes, so a reader cannot
            // begin to wait unnoticed in between.
            wakeReader = b.readerWaits;
            whenReadable = std::exchange(b.whenReadable, nullptr);
        }
        if (wakeReader)
            b.readable.notify_one();
        if (whenReadable)
            whenReadable();
        return static_cast<std::ptrdiff_t>(added);
    }
};

}  // namespace

std::pair<std::shared_ptr<InputStream>, std::shared_ptr<OutputStream>> Stream::getBoundStreams(
    std::size_t bufferSize) {
    // A capacity of 0 would never have room, and a write would wait until the reader closed; the
    // upper bound caps what a caller can ask for.
    auto buffer = std::make_shared<BoundBuffer>(
        std::clamp<std::size_t>(bufferSize, 1, maximumBoundBufferSize));
    return {std::make_shared<BoundInputStream>(buffer),
            std::make_shared<BoundOutputStream>(buffer)};
}

std::shared_ptr<InputStream> InputStream::make(Bytes data) {
    return std::make_shared<DataInputStream>(std::move(data));
}

std::shared_ptr<InputStream> InputStream::make(const URL& fileURL) {
    // Null for a URL that is not a file's; a missing file shows only at open().
    if (!fileURL.isFileURL())
        return nullptr;
    return makeWithFileAtPath(fileURL.path());
}

std::shared_ptr<InputStream> InputStream::makeWithFileAtPath(const std::filesystem::path& path) {
    return std::make_shared<FileInputStream>(path);
}

std::shared_ptr<OutputStream> OutputStream::makeToMemory() {
    return std::make_shared<MemoryOutputStream>();
}

std::shared_ptr<OutputStream> OutputStream::make(const std::filesystem::path& path, bool append) {
    return std::make_shared<FileOutputStream>(path, append);
}
