/*
 * Once open() has made the temporary file on the caller's thread, the other public operations post
 * to one serial queue, so pieces, take, commit and discard run in call order without a lock. Two
 * members carry the state there: file_ is set while there is a temporary file to write, and error_
 * keeps the first failure. Steps that write or name the file test both first, so after a failure
 * they do nothing but still call back. Each posted block holds a shared pointer to the object,
 * which must therefore be owned by one.
 */
#include "Platform/WebKit/DevTools/DownloadFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "Platform/Foundation/FileDescriptor.h"
#include "Platform/Foundation/FileSystemCalls.h"
#include "Platform/URLLoading/Stream.h"
#include "Platform/URLLoading/URLError.h"

namespace webpage {

namespace {

ErrorPtr fileError(URLError::Code code, const URL& destination, int number) {
    return URLError::make(code, destination, {{NSUnderlyingErrorKey, makePOSIXError(number)}});
}

}  // namespace

// The checks here give an early answer only; the exclusive naming in commit() decides whether the
// destination is still free at the end.
Result<std::shared_ptr<DownloadFile>> DownloadFile::open(const URL& destination) {
    if (!destination.isFileURL() || destination.hasDirectoryPath())
        return URLError::make(URLError::cannotCreateFile, destination);
    const std::filesystem::path path(destination.path());
    if (path.filename().empty() || !path.is_absolute())
        return URLError::make(URLError::cannotCreateFile, destination);
    // lstat does not follow links, so even a dangling symbolic link counts as an existing file.
    struct stat status {};
    if (::lstat(path.c_str(), &status) == 0)
        return fileError(URLError::cannotCreateFile, destination, EEXIST);
    // For /tmp/a.zip the prefix is "/tmp/.a.zip.download-": a hidden name, in the destination's
    // own folder so that the final rename stays on one file system.
    int error = 0;
    auto file = DurableFile::createUnique(
        (path.parent_path() / ("." + path.filename().string() + ".download-")).string(), error);
    if (!file)
        return fileError(URLError::cannotCreateFile, destination, error);
    return std::make_shared<DownloadFile>(path, std::move(*file));
}

// Members are set in the order the class declares them: temporary_ is read before `file` is moved
// from, and destinationURL_ uses the member, not the moved parameter.
DownloadFile::DownloadFile(std::filesystem::path destination, DurableFile file)
    : destination_(std::move(destination)),
      temporary_(file.temporaryPath()),
      destinationURL_(URL::fileURL(destination_)),
      queue_(DispatchQueue::make("download file")),
      file_(std::move(file)) {}

// Dropped without an end: the file's own end removes what it wrote.
DownloadFile::~DownloadFile() = default;

void DownloadFile::append(Bytes data, Written written) {
    queue_->async([this, keep = shared_from_this(), data = std::move(data),
                   written = std::move(written)]() mutable {
        // The callback gets the piece's full size even when the piece was dropped, so the count
        // alone does not prove that bytes were stored.
        auto failure = write(data);
        if (written)
            written(data.size(), std::move(failure));
    });
}

ErrorPtr DownloadFile::write(const Bytes& data) {
    // A null result here means "dropped", not "written"; the earlier failure was already returned
    // once.
    if (error_ || !file_)
        return nullptr;
    if (const int failure = file_->append(data.data(), data.size())) {
        error_ = fileError(URLError::cannotWriteToFile, destinationURL_, failure);
        remove();
        return error_;
    }
    return nullptr;
}

void DownloadFile::take(std::filesystem::path source, UniqueFunction<void(ErrorPtr)> done) {
    queue_->async([this, keep = shared_from_this(), source = std::move(source),
                   done = std::move(done)]() mutable {
        if (!error_ && file_) {
            // As private as a file written here, or no download: the browser's mode may let
            // others read it.
            if (const int failure = file_->adopt(source); failure == EXDEV) {
                // EXDEV means another file system, where a rename cannot work. copyFrom records
                // its own failure in error_.
                copyFrom(source);
            } else if (failure != 0) {
                error_ = fileError(URLError::cannotOpenFile, destinationURL_, failure);
                remove();
            }
        }
        // Runs on success and failure alike; after a move nothing is left under this name, so the
        // result is ignored.
        FileSystemCalls::current().unlink(source.c_str());
        done(error_);
    });
}

void DownloadFile::copyFrom(const std::filesystem::path& source) {
    FileDescriptor in(::open(source.c_str(), O_RDONLY | O_CLOEXEC));
    if (!in) {
        // errno is read before remove(), whose system calls could overwrite it.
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
        // Cut to what was read, so that write() appends no stale bytes; with full reads a 2.5 MiB
        // source arrives as 1 MiB, 1 MiB and 512 KiB, then a read of 0 ends the loop.
        buffer.resize(static_cast<std::size_t>(count));
        if (write(buffer))
            return;
        buffer.resize(1 << 20);
    }
}

void DownloadFile::commit(UniqueFunction<void(ErrorPtr)> done) {
    queue_->async([this, keep = shared_from_this(), done = std::move(done)]() mutable {
        if (!error_ && file_) {
            const auto named = file_->name(destination_, DurableFile::Naming::exclusive);
            using Step = DurableFile::Step;
            if (named.failed == Step::sync || named.failed == Step::close) {
                error_ = fileError(URLError::cannotCloseFile, destinationURL_, named.error);
            } else if (named.failed == Step::rename) {
                error_ = fileError(URLError::cannotMoveFile, destinationURL_, named.error);
            } else if (named.failed == Step::folderSync) {
                // The name may not survive a crash. It replaced nothing, so it is ours to take
                // back: the download failed, and no file claims otherwise.
                FileSystemCalls::current().unlink(destination_.c_str());
                error_ = fileError(URLError::cannotMoveFile, destinationURL_, named.error);
            }
            // From here the content belongs to the destination's name, and a later remove() finds
            // nothing to delete.
            if (named.named)
                file_.reset();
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

// Ending a DurableFile that was not named deletes its temporary file. Calling this again is
// harmless.
void DownloadFile::remove() {
    file_.reset();
}

}  // namespace webpage
