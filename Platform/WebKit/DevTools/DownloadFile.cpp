#include "Platform/WebKit/DevTools/DownloadFile.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "Platform/Foundation/FolderSync.h"
#include "Platform/Foundation/Mutex.h"
#include "Platform/Foundation/NoDestructor.h"
#include "Platform/URLLoading/Stream.h"
#include "Platform/URLLoading/URLError.h"

namespace webpage {

namespace {

struct Seams {
    veltra::Mutex mutex;
    DownloadFile::WriteCall write GUARDED_BY(mutex);
    DownloadFile::ModeCall mode GUARDED_BY(mutex);
};

Seams& seams() {
    static NoDestructor<Seams> seams;
    return *seams;
}

ssize_t writeSome(int fd, const void* data, std::size_t size) {
    DownloadFile::WriteCall call;
    {
        auto& seam = seams();
        veltra::MutexLock lock(seam.mutex);
        call = seam.write;
    }
    return call ? call(fd, data, size) : ::write(fd, data, size);
}

int changeMode(int fd, mode_t mode) {
    DownloadFile::ModeCall call;
    {
        auto& seam = seams();
        veltra::MutexLock lock(seam.mutex);
        call = seam.mode;
    }
    return call ? call(fd, mode) : ::fchmod(fd, mode);
}

ErrorPtr fileError(URLError::Code code, const URL& destination, int number) {
    return URLError::make(code, destination, {{NSUnderlyingErrorKey, makePOSIXError(number)}});
}

// Gives `from` the name `to` unless a file is there already.
int renameWithoutReplacing(const std::filesystem::path& from, const std::filesystem::path& to) {
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
        return 0;
    if (errno != EINVAL && errno != ENOSYS)
        return errno;
    // A file system without the flag: a link fails where a file exists.
    if (::link(from.c_str(), to.c_str()) != 0)
        return errno;
    ::unlink(from.c_str());
    return 0;
}

}  // namespace

void DownloadFile::setWriteCallForTesting(WriteCall call) {
    auto& seam = seams();
    veltra::MutexLock lock(seam.mutex);
    seam.write = std::move(call);
}

void DownloadFile::setModeCallForTesting(ModeCall call) {
    auto& seam = seams();
    veltra::MutexLock lock(seam.mutex);
    seam.mode = std::move(call);
}

Result<std::shared_ptr<DownloadFile>> DownloadFile::open(const URL& destination) {
    if (!destination.isFileURL() || destination.hasDirectoryPath())
        return URLError::make(URLError::cannotCreateFile, destination);
    const std::filesystem::path path(destination.path());
    if (path.filename().empty() || !path.is_absolute())
        return URLError::make(URLError::cannotCreateFile, destination);
    struct stat status {};
    if (::lstat(path.c_str(), &status) == 0)
        return fileError(URLError::cannotCreateFile, destination, EEXIST);
    std::string temporary =
        (path.parent_path() / ("." + path.filename().string() + ".download-XXXXXX")).string();
    const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0)
        return fileError(URLError::cannotCreateFile, destination, errno);
    // mkostemp makes it 0600 already; the umask could only take more away.
    return std::make_shared<DownloadFile>(path, std::filesystem::path(temporary), fd);
}

DownloadFile::DownloadFile(std::filesystem::path destination, std::filesystem::path temporary,
                           int fd)
    : destination_(std::move(destination)),
      temporary_(std::move(temporary)),
      destinationURL_(URL::fileURL(destination_)),
      queue_(DispatchQueue::make("download file")),
      fd_(fd) {}

DownloadFile::~DownloadFile() {
    // Dropped without an end: nothing may stay behind.
    fd_.reset();
    if (!removed_)
        ::unlink(temporary_.c_str());
}

void DownloadFile::append(Bytes data, Written written) {
    queue_->async([this, keep = shared_from_this(), data = std::move(data),
                   written = std::move(written)]() mutable {
        auto failure = write(data);
        if (written)
            written(data.size(), std::move(failure));
    });
}

ErrorPtr DownloadFile::write(const Bytes& data) {
    if (error_ || !fd_)
        return nullptr;
    std::size_t done = 0;
    while (done < data.size()) {
        const ssize_t count = writeSome(fd_.get(), data.data() + done, data.size() - done);
        if (count < 0 && errno == EINTR)
            continue;
        if (count <= 0) {
            error_ =
                fileError(URLError::cannotWriteToFile, destinationURL_, count < 0 ? errno : ENOSPC);
            remove();
            return error_;
        }
        done += static_cast<std::size_t>(count);
    }
    return nullptr;
}

void DownloadFile::take(std::filesystem::path source, UniqueFunction<void(ErrorPtr)> done) {
    queue_->async([this, keep = shared_from_this(), source = std::move(source),
                   done = std::move(done)]() mutable {
        if (!error_ && fd_) {
            // As private as a file written here, or no download: the browser's mode may let
            // others read it. Made so while still in the browser's folder, where nobody else
            // can open it.
            FileDescriptor adopted(::open(source.c_str(), O_RDWR | O_CLOEXEC));
            if (!adopted || changeMode(adopted.get(), S_IRUSR | S_IWUSR) != 0) {
                error_ = fileError(URLError::cannotOpenFile, destinationURL_, errno);
                remove();
            } else if (::rename(source.c_str(), temporary_.c_str()) == 0) {
                // Our temporary file gives way to the source, under the same private name.
                fd_ = std::move(adopted);
            } else if (errno != EXDEV) {
                error_ = fileError(URLError::cannotOpenFile, destinationURL_, errno);
                remove();
            } else {
                copyFrom(source);
            }
        }
        ::unlink(source.c_str());
        done(error_);
    });
}

void DownloadFile::copyFrom(const std::filesystem::path& source) {
    FileDescriptor in(::open(source.c_str(), O_RDONLY | O_CLOEXEC));
    if (!in) {
        error_ = fileError(URLError::cannotOpenFile, destinationURL_, errno);
        remove();
        return;
    }
    Bytes buffer(1 << 20);
    for (;;) {
        const ssize_t count = ::read(in.get(), buffer.data(), buffer.size());
        if (count < 0 && errno == EINTR)
            continue;
        if (count < 0) {
            error_ = fileError(URLError::cannotOpenFile, destinationURL_, errno);
            remove();
            return;
        }
        if (count == 0)
            return;
        buffer.resize(static_cast<std::size_t>(count));
        if (write(buffer))
            return;
        buffer.resize(1 << 20);
    }
}

void DownloadFile::commit(UniqueFunction<void(ErrorPtr)> done) {
    queue_->async([this, keep = shared_from_this(), done = std::move(done)]() mutable {
        if (!error_ && fd_) {
            const bool synced = ::fsync(fd_.get()) == 0;
            const int syncErrno = errno;
            const bool closed = fd_.close();
            const int closeErrno = errno;
            if (!synced || !closed) {
                error_ = fileError(URLError::cannotCloseFile, destinationURL_,
                                   synced ? closeErrno : syncErrno);
            } else if (const int failure = renameWithoutReplacing(temporary_, destination_)) {
                error_ = fileError(URLError::cannotMoveFile, destinationURL_, failure);
            } else if (const int failure = syncFolderToDisk(destination_.parent_path())) {
                // The name may not survive a crash. It replaced nothing, so it is ours to take
                // back: the download failed, and no file claims otherwise.
                ::unlink(destination_.c_str());
                removed_ = true;
                error_ = fileError(URLError::cannotMoveFile, destinationURL_, failure);
            } else {
                removed_ = true;
            }
        }
        if (error_)
            remove();
        done(error_);
    });
}

void DownloadFile::discard(UniqueFunction<void()> done) {
    queue_->async([this, keep = shared_from_this(), done = std::move(done)]() mutable {
        remove();
        if (done)
            done();
    });
}

void DownloadFile::remove() {
    fd_.reset();
    if (!removed_) {
        ::unlink(temporary_.c_str());
        removed_ = true;
    }
}

}  // namespace webpage
