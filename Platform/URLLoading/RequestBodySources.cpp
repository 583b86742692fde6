/*
 * Turns a request body held as bytes, a file or an input stream into readers that the loop thread
 * pulls chunks from. BodySource's factories pick the source, and its makeReader() gives each hop a
 * reader with a position of its own; a stream source can do so once. Data and file readers answer
 * directly, while stream readers may answer wouldBlock and later post the readable handler to
 * LoadLoop. A stream whose reads may wait is drained by Pump::run() on a pool thread, which shares
 * one locked, bounded Pump with its reader; other streams are read on the loop thread itself.
 */
#include "Platform/URLLoading/RequestBodySources.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>
#include <utility>
#include <vector>

#include "Platform/Foundation/Dispatch.h"
#include "Platform/Foundation/FileDescriptor.h"
#include "Platform/Foundation/Mutex.h"
#include "Platform/URLLoading/BodyBlocks.h"
#include "Platform/URLLoading/LoadLoop.h"
#include "Platform/URLLoading/Stream.h"
#include "Platform/URLLoading/URLError.h"

namespace {

// --- Body readers.

class DataReader final : public BodyReader {
  public:
    explicit DataReader(std::shared_ptr<const Bytes> data) : data_(std::move(data)) {}
    std::optional<std::int64_t> length() const override {
        return static_cast<std::int64_t>(data_->size());
    }
    // maxLength must be above 0, since a count of 0 means the end. Ten bytes read through a buffer
    // of 4 come as 4, 4 and 2, and the fourth call, with offset_ at 10, returns end.
    Chunk read(std::uint8_t* buffer, std::size_t maxLength) override {
        const std::size_t count = std::min(maxLength, data_->size() - offset_);
        std::memcpy(buffer, data_->data() + offset_, count);
        offset_ += count;
        return {count == 0 ? Status::end : Status::data, count};
    }
    bool rewind() override {
        offset_ = 0;
        return true;
    }

  private:
    // Shared with the source and with its other readers; it is const, so a reader moves nothing
    // but its own offset_.
    std::shared_ptr<const Bytes> data_;
    std::size_t offset_ = 0;
};

class FileReader final : public BodyReader {
  public:
    FileReader(FileDescriptor fd, std::int64_t length) : fd_(std::move(fd)), length_(length) {}
    std::optional<std::int64_t> length() const override { return length_; }
    Chunk read(std::uint8_t* buffer, std::size_t maxLength) override {
        ssize_t count;
        do {
            count = ::read(fd_.get(), buffer, maxLength);
        } while (count < 0 && errno == EINTR);
        if (count < 0) {
            error_ = makePOSIXError(errno);
            return {Status::failed};
        }
        return {count == 0 ? Status::end : Status::data, static_cast<std::size_t>(count)};
    }
    bool rewind() override { return ::lseek(fd_.get(), 0, SEEK_SET) == 0; }
    ErrorPtr error() const override { return error_; }

  private:
    FileDescriptor fd_;
    // The size at the time of opening; reading goes on to the file's own end whatever this says.
    std::int64_t length_;
    ErrorPtr error_;
};

// Reads a body stream on a pool thread, since a stream's read may block, and hands the bytes
// to the loop thread through a bounded buffer of blocks (read into and given back whole: a
// buffer of single bytes copied each one by itself).
struct Pump {
    // Checked before a read, not after it, so the unread bytes can pass this by up to one block
    // less a byte.
    static constexpr std::size_t capacity = 256 * 1024;

    veltra::Mutex mutex;
    std::condition_variable roomAvailable;
    std::deque<Bytes> blocks GUARDED_BY(mutex);  // the first one read from `offset` on
    std::size_t offset GUARDED_BY(mutex) = 0;
    std::size_t count GUARDED_BY(mutex) = 0;  // unread bytes
    bool atEnd GUARDED_BY(mutex) = false;
    bool stopped GUARDED_BY(mutex) = false;
    // Set when a read found nothing and cleared as the handler is posted, so one empty read leads
    // to at most one post.
    bool readerWaiting GUARDED_BY(mutex) = false;
    bool writerWaiting GUARDED_BY(mutex) = false;
    ErrorPtr error GUARDED_BY(mutex);
    std::function<void()> readable GUARDED_BY(mutex);

    void notifyReadable() REQUIRES(mutex) {
        if (!readerWaiting || !readable)
            return;
        readerWaiting = false;
        // The handler is copied and run later on the loop thread, without the mutex: it may call
        // read(), which takes that lock.
        LoadLoop::shared().post([handler = readable] { handler(); });
    }

    // The pool thread's whole task. It holds the pump and the stream by shared pointers, so it can
    // finish a blocked read after the StreamReader has gone.
    static void run(const std::shared_ptr<Pump>& pump, const std::shared_ptr<InputStream>& stream) {
        stream->open();
        while (true) {
            {
                veltra::MutexLock lock(pump->mutex);
                pump->writerWaiting = true;
                lock.wait(pump->roomAvailable, [&]() REQUIRES(pump->mutex) {
                    return pump->stopped || pump->count < capacity;
                });
                pump->writerWaiting = false;
                if (pump->stopped)
                    break;
            }
            Bytes block = bodyblocks::take();
            block.resize(bodyblocks::blockSize);
            // Read without the lock: this call may block for long, and the loop thread must still
            // be able to take what is buffered.
            const std::ptrdiff_t read = stream->read(block.data(), block.size());
            veltra::MutexLock lock(pump->mutex);
            if (read > 0) {
                block.resize(static_cast<std::size_t>(read));
                pump->blocks.push_back(std::move(block));
                pump->count += static_cast<std::size_t>(read);
            } else if (read == 0) {
                pump->atEnd = true;
            } else {
                pump->error =
                    stream->streamError()
                        ? stream->streamError()
                        : makeError(NSURLErrorDomain, URLError::requestBodyStreamExhausted,
                                    "The request body stream failed.");
            }
            // Also for the end and for a failure, or a reader told wouldBlock would never come
            // back to learn of them.
            pump->notifyReadable();
            if (read <= 0)
                break;
        }
        stream->close();
    }

    // Up to `maxLength` unread bytes into `out`; their count.
    std::size_t take(std::uint8_t* out, std::size_t maxLength, std::vector<Bytes>& spent)
        REQUIRES(mutex) {
        const std::size_t total = bodyblocks::copyOut(blocks, offset, out, maxLength, spent);
        count -= total;
        return total;
    }
};

class StreamReader final : public BodyReader {
  public:
    StreamReader(std::shared_ptr<InputStream> stream, std::optional<std::int64_t> length)
        : pump_(std::make_shared<Pump>()), length_(length) {
        DispatchQueue::global()->async(
            [pump = pump_, stream = std::move(stream)] { Pump::run(pump, stream); });
    }
    ~StreamReader() override {
        // Does not wait for the pool thread. Clearing the handler under the lock keeps a block
        // that still arrives from being announced to a transfer that is gone, and the notify wakes
        // a pump that waits for room, so that it sees `stopped` and closes the stream.
        veltra::MutexLock lock(pump_->mutex);
        pump_->stopped = true;
        pump_->readable = nullptr;
        pump_->roomAvailable.notify_all();
    }
    std::optional<std::int64_t> length() const override { return length_; }
    Chunk read(std::uint8_t* buffer, std::size_t maxLength) override {
        std::vector<Bytes> spent;  // given back after the lock
        std::size_t count = 0;
        {
            veltra::MutexLock lock(pump_->mutex);
            // Buffered bytes go out before an error or the end is told: with 100 bytes unread and
            // atEnd set, a call with room for them gives the 100 and the next one gives end.
            if (pump_->count == 0) {
                if (pump_->error)
                    return {Status::failed};
                if (pump_->atEnd)
                    return {Status::end};
                // Set under the same lock as the check of the count, so a block cannot arrive
                // unnoticed between the two.
                pump_->readerWaiting = true;
                return {Status::wouldBlock};
            }
            count = pump_->take(buffer, maxLength, spent);
            if (pump_->writerWaiting && pump_->count < Pump::capacity)
                pump_->roomAvailable.notify_all();
        }
        for (auto& block : spent)
            bodyblocks::giveBack(std::move(block));
        return {Status::data, count};
    }
    // Bytes already handed out are not kept, so there is nothing to go back to.
    bool rewind() override { return false; }
    void setReadableHandler(std::function<void()> handler) override {
        // notifyReadable() posts nothing while no handler is set, so it has to be set before the
        // first read.
        veltra::MutexLock lock(pump_->mutex);
        pump_->readable = std::move(handler);
    }
    ErrorPtr error() const override {
        veltra::MutexLock lock(pump_->mutex);
        return pump_->error;
    }

  private:
    std::shared_ptr<Pump> pump_;
    std::optional<std::int64_t> length_;
};

// Reads a stream whose reads need not wait (a bound pair's input end) on the loop thread
// itself, without a pool thread between the writer and the transfer.
class DirectStreamReader final : public BodyReader {
  public:
    DirectStreamReader(std::shared_ptr<InputStream> stream, std::optional<std::int64_t> length)
        : stream_(std::move(stream)), readable_(std::make_shared<Readable>()), length_(length) {
        stream_->open();
    }
    ~DirectStreamReader() override {
        // The handler goes first: closing a bound stream calls the callback it still keeps, which
        // would otherwise post to the transfer that is being taken down.
        readable_->set(nullptr);
        stream_->close();
    }
    std::optional<std::int64_t> length() const override { return length_; }
    Chunk read(std::uint8_t* buffer, std::size_t maxLength) override {
        // The callback shares readable_ instead of pointing to this reader, as the stream may keep
        // it longer than the reader lives. No value means that there are no bytes yet and that the
        // callback will tell of them.
        const auto count =
            stream_->readAvailable(buffer, maxLength, [readable = readable_] { readable->post(); });
        if (!count)
            return {Status::wouldBlock};
        if (*count > 0)
            return {Status::data, static_cast<std::size_t>(*count)};
        if (*count == 0)
            return {Status::end};
        error_ = stream_->streamError()
                     ? stream_->streamError()
                     : makeError(NSURLErrorDomain, URLError::requestBodyStreamExhausted,
                                 "The request body stream failed.");
        return {Status::failed};
    }
    bool rewind() override { return false; }
    void setReadableHandler(std::function<void()> handler) override {
        readable_->set(std::move(handler));
    }
    ErrorPtr error() const override { return error_; }

  private:
    // The transfer's handler, which the stream may call from its writer's thread after this
    // reader has gone.
    struct Readable {
        veltra::Mutex mutex;
        std::function<void()> handler GUARDED_BY(mutex);

        void set(std::function<void()> next) {
            veltra::MutexLock lock(mutex);
            handler = std::move(next);
        }
        // Runs on whichever thread writes to or closes the stream, so the handler itself is left
        // to the loop thread.
        void post() {
            veltra::MutexLock lock(mutex);
            if (handler)
                LoadLoop::shared().post([handler = handler] { handler(); });
        }
    };

    std::shared_ptr<InputStream> stream_;
    std::shared_ptr<Readable> readable_;
    std::optional<std::int64_t> length_;
    ErrorPtr error_;
};

// --- Body sources.

class DataSource final : public BodySource {
  public:
    explicit DataSource(Bytes data) : data_(std::make_shared<const Bytes>(std::move(data))) {}
    Result<std::unique_ptr<BodyReader>> makeReader() override {
        return std::unique_ptr<BodyReader>(std::make_unique<DataReader>(data_));
    }
    bool isReplayable() const override { return true; }
    std::optional<std::int64_t> length() const override {
        return static_cast<std::int64_t>(data_->size());
    }

  private:
    std::shared_ptr<const Bytes> data_;
};

class FileSource final : public BodySource {
  public:
    explicit FileSource(std::filesystem::path path) : path_(std::move(path)) {}
    Result<std::unique_ptr<BodyReader>> makeReader() override {
        // A descriptor for each reader gives each hop its own file position, so one reader's
        // progress or rewind does not move another's.
        FileDescriptor fd(::open(path_.c_str(), O_RDONLY | O_CLOEXEC));
        struct stat info {};
        // Opening a directory for reading succeeds, so a directory has to be told by its mode.
        if (!fd || ::fstat(fd.get(), &info) != 0 || S_ISDIR(info.st_mode)) {
            const int code = !fd ? errno : EISDIR;
            // ENOENT gives fileDoesNotExist, a directory gives fileIsDirectory, and other codes,
            // such as EACCES, give noPermissionsToReadFile; the POSIX error goes along as the
            // underlying one.
            const auto urlCode = code == ENOENT   ? URLError::fileDoesNotExist
                                 : code == EISDIR ? URLError::fileIsDirectory
                                                  : URLError::noPermissionsToReadFile;
            return URLError::make(urlCode, URL::fileURL(path_),
                                  {{NSUnderlyingErrorKey, makePOSIXError(code)}});
        }
        return std::unique_ptr<BodyReader>(
            std::make_unique<FileReader>(std::move(fd), info.st_size));
    }
    bool isReplayable() const override { return true; }
    // Asks the file system at each call. A missing file merely has no length here; its error comes
    // from makeReader().
    std::optional<std::int64_t> length() const override {
        std::error_code ec;
        const auto size = std::filesystem::file_size(path_, ec);
        if (ec)
            return std::nullopt;
        return static_cast<std::int64_t>(size);
    }

  private:
    std::filesystem::path path_;
};

class StreamSource final : public BodySource {
  public:
    StreamSource(std::shared_ptr<InputStream> stream, std::optional<std::int64_t> length)
        : stream_(std::move(stream)), length_(length) {}
    Result<std::unique_ptr<BodyReader>> makeReader() override {
        if (!stream_)
            return URLError::make(URLError::requestBodyStreamExhausted, std::nullopt);
        // Gives the stream away and leaves null behind, which is how a second call is recognised
        // above.
        auto stream = std::exchange(stream_, nullptr);
        if (stream->readsWithoutWaiting())
            return std::unique_ptr<BodyReader>(
                std::make_unique<DirectStreamReader>(std::move(stream), length_));
        return std::unique_ptr<BodyReader>(
            std::make_unique<StreamReader>(std::move(stream), length_));
    }
    bool isReplayable() const override { return false; }
    std::optional<std::int64_t> length() const override { return length_; }

  private:
    std::shared_ptr<InputStream> stream_;
    std::optional<std::int64_t> length_;
};

}  // namespace

std::shared_ptr<BodySource> BodySource::fromData(Bytes data) {
    return std::make_shared<DataSource>(std::move(data));
}

std::shared_ptr<BodySource> BodySource::fromFile(std::filesystem::path path) {
    return std::make_shared<FileSource>(std::move(path));
}

std::shared_ptr<BodySource> BodySource::fromStream(std::shared_ptr<InputStream> stream,
                                                   std::optional<std::int64_t> length) {
    return std::make_shared<StreamSource>(std::move(stream), length);
}
