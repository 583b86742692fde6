#include "Platform/Foundation/FileHandle.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>

#include "Platform/Foundation/Dispatch.h"
#include "Platform/Foundation/Mutex.h"

// The watcher thread: it waits for writes to the file and asks the queue to deliver. One
// delivery waits on the queue at a time; a write during a delivery asks for one more.
struct FileHandle::Watch {
    FileDescriptor inotify;
    FileDescriptor stop;
    std::thread thread;
    std::atomic<bool> deliveryPending{false};
};

std::shared_ptr<FileHandle> FileHandle::forReadingAtPath(const std::filesystem::path& path) {
    FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (!fd)
        return nullptr;
    return std::make_shared<FileHandle>(std::move(fd), path);
}

FileHandle::FileHandle(FileDescriptor fd, std::filesystem::path path)
    : fd_(std::move(fd)), path_(std::move(path)) {}

FileHandle::~FileHandle() {
    stopWatching();
}

std::optional<std::uint64_t> FileHandle::seekToEndOfFile() {
    veltra::MutexLock lock(mutex_);
    const off_t end = ::lseek(fd_.get(), 0, SEEK_END);
    if (end < 0)
        return std::nullopt;
    position_ = end;
    return static_cast<std::uint64_t>(end);
}

std::uint64_t FileHandle::offsetInFile() const {
    veltra::MutexLock lock(mutex_);
    return static_cast<std::uint64_t>(position_);
}

std::string FileHandle::availableData(std::size_t limit) {
    veltra::MutexLock lock(mutex_);
    std::string data;
    std::array<char, 64 * 1024> buffer;
    while (data.size() < limit) {
        const std::size_t want = std::min(buffer.size(), limit - data.size());
        const ssize_t got = ::pread(fd_.get(), buffer.data(), want, position_);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        data.append(buffer.data(), static_cast<std::size_t>(got));
        position_ += got;
    }
    return data;
}

bool FileHandle::hasUnreadData() const {
    struct stat status {};
    if (::fstat(fd_.get(), &status) != 0)
        return false;
    veltra::MutexLock lock(mutex_);
    return status.st_size > position_;
}

bool FileHandle::setReadabilityHandler(ReadabilityHandler handler) {
    const bool watching = handler != nullptr;
    {
        veltra::MutexLock lock(mutex_);
        std::swap(handler_, handler);
        const auto replaced = ++handlerGeneration_;
        // A call of the handler just replaced may still be running on the queue: what it
        // touches is its owner's to release once this returns. Its own call cannot wait for
        // itself.
        lock.wait(deliveryFinished_, [&]() REQUIRES(mutex_) {
            return !delivering_ || deliveringGeneration_ >= replaced ||
                   deliveringThread_ == std::this_thread::get_id();
        });
    }
    handler = nullptr;  // the one replaced, released unlocked
    if (!watching) {
        stopWatching();
        return true;
    }
    if (watch_)
        return true;
    return startWatching();
}

bool FileHandle::startWatching() {
    if (!queue_)
        queue_ = DispatchQueue::make("FileHandle.readabilityHandler");
    auto watch = std::make_shared<Watch>();
    watch->inotify.reset(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC));
    watch->stop.reset(::eventfd(0, EFD_CLOEXEC));
    if (!watch->inotify || !watch->stop ||
        ::inotify_add_watch(watch->inotify.get(), path_.c_str(), IN_MODIFY | IN_CLOSE_WRITE) < 0)
        return false;
    // Deliveries hold the handle weakly (they find it gone once its owner released it) and the
    // watch strongly; the thread reaches the watch through a weak pointer, since stopWatching()
    // joins it before the watch can go.
    std::weak_ptr<FileHandle> weakSelf = weak_from_this();
    std::weak_ptr<Watch> weakWatch = watch;
    watch->thread = std::thread([weakWatch, weakSelf, queue = queue_] {
        auto shared = weakWatch.lock();
        if (!shared)
            return;
        Watch& state = *shared;
        auto requestDelivery = [&] {
            if (state.deliveryPending.exchange(true))
                return;
            queue->async([weakSelf, watch = shared] {
                watch->deliveryPending = false;
                if (auto self = weakSelf.lock())
                    self->deliver();
            });
        };
        requestDelivery();  // data written before the handler was set
        std::array<pollfd, 2> fds{pollfd{state.inotify.get(), POLLIN, 0},
                                  pollfd{state.stop.get(), POLLIN, 0}};
        alignas(inotify_event) std::array<char, 4096> events;
        for (;;) {
            if (::poll(fds.data(), fds.size(), -1) < 0) {
                if (errno == EINTR)
                    continue;
                break;
            }
            if (fds[1].revents)
                break;
            bool sawEvent = false;
            while (::read(state.inotify.get(), events.data(), events.size()) > 0)
                sawEvent = true;
            if (sawEvent)
                requestDelivery();
        }
        // Released here, before the thread ends: the last owner must never be this thread, whose
        // std::thread the watch holds.
        shared.reset();
    });
    watch_ = std::move(watch);
    return true;
}

void FileHandle::stopWatching() {
    if (!watch_)
        return;
    std::uint64_t one = 1;
    [[maybe_unused]] auto written = ::write(watch_->stop.get(), &one, sizeof one);
    if (watch_->thread.joinable())
        watch_->thread.join();
    watch_.reset();
}

void FileHandle::deliver() {
    while (hasUnreadData()) {
        ReadabilityHandler handler;
        {
            veltra::MutexLock lock(mutex_);
            handler = handler_;
            if (!handler)
                return;
            delivering_ = true;
            deliveringGeneration_ = handlerGeneration_;
            deliveringThread_ = std::this_thread::get_id();
        }
        const auto before = offsetInFile();
        handler(*this);
        handler = nullptr;  // its captures go before a caller waiting on this call returns
        {
            veltra::MutexLock lock(mutex_);
            delivering_ = false;
            deliveringThread_ = {};
        }
        deliveryFinished_.notify_all();
        if (offsetInFile() == before)
            return;  // the handler read nothing: the next write calls it again
    }
}
