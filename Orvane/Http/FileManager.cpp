#include "Orvane/Http/FileManager.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cmath>
#include <filesystem>
#include <system_error>

#include "Orvane/Host/Logger.h"
#include "Orvane/Http/AttachmentsFolder.h"
#include "Orvane/Runtime/Exceptions.h"
#include "Platform/Foundation/ApplicationHome.h"
#include "Platform/Foundation/Base64.h"
#include "Platform/Foundation/FileDescriptor.h"
#include "Platform/Foundation/FormData.h"
#include "Platform/Foundation/PrivateFiles.h"
#include "Platform/URLLoading/Stream.h"

namespace orvane {

std::filesystem::path attachmentsFolder() {
    const auto folder = ApplicationHome::cachesDirectory() / "Attachments";
    std::error_code error;
    // A folder that cannot be made fails the download where its file is made.
    createPrivateDirectories(folder, error);
    return folder;
}

namespace {

namespace fs = std::filesystem;

// A file being written under a temporary name beside its target, removed unless kept.
class PartialFile {
  public:
    explicit PartialFile(const fs::path& target) {
        std::string pattern =
            (target.parent_path() / ("." + target.filename().string() + ".XXXXXX")).string();
        fd_.reset(::mkostemp(pattern.data(), O_CLOEXEC));
        if (!fd_)
            throw std::system_error(errno, std::generic_category(), "Cannot create " + pattern);
        path_ = pattern;
    }
    ~PartialFile() {
        if (!path_.empty())
            ::unlink(path_.c_str());
    }
    PartialFile(const PartialFile&) = delete;
    PartialFile& operator=(const PartialFile&) = delete;

    void write(const std::uint8_t* data, std::size_t size) {
        if (!fd_.writeAll(data, size))
            throw std::system_error(errno, std::generic_category(), "Cannot write " + path_);
    }
    // Gives the complete file `target`'s name, or, when a file has that name (another
    // attachment of the same name), "<stem> (2)<extension>", "(3)", ... : each download keeps a
    // path of its own, and no download's file ever changes under an earlier one. Its path.
    fs::path keepAsNew(const fs::path& target) {
        if (!fd_.close())
            throw std::system_error(errno, std::generic_category(), "Cannot write " + path_);
        for (int copy = 1;; ++copy) {
            const fs::path candidate =
                copy == 1
                    ? target
                    : target.parent_path() / (target.stem().string() + " (" + std::to_string(copy) +
                                              ")" + target.extension().string());
            // A link fails on a name that is taken, also one taken at the same moment.
            if (::link(path_.c_str(), candidate.c_str()) == 0) {
                ::unlink(path_.c_str());
                path_.clear();
                return candidate;
            }
            if (errno != EEXIST)
                throw std::system_error(errno, std::generic_category(),
                                        "Cannot keep " + path_ + " as " + candidate.string());
        }
    }

  private:
    FileDescriptor fd_;
    std::string path_;
};

std::int64_t fileSize(const std::string& path) {
    std::error_code error;
    const auto status = fs::status(path, error);
    if (error || !fs::is_regular_file(status))
        throw NullValueException();
    const auto size = fs::file_size(path, error);
    if (error)
        throw NullValueException();
    return static_cast<std::int64_t>(size);
}

std::shared_ptr<InputStream> openFile(const std::string& path) {
    auto stream = InputStream::makeWithFileAtPath(path);
    if (!stream)
        throw NullValueException();
    stream->open();
    if (stream->streamStatus() == ::StreamStatus::error)
        throw NullValueException();
    return stream;
}

}  // namespace

void FileManagerImpl::Progress::incrementSize(std::int64_t bytes) {
    if (bytes <= 0 || totalSize <= 0 || lastReportedProgress >= 100)
        return;
    currentSize += bytes;
    const double quotient =
        static_cast<double>(currentSize) * 100.0 / static_cast<double>(totalSize);
    const std::int32_t percent =
        quotient >= 100.0 ? 100 : static_cast<std::int32_t>(std::trunc(quotient));
    if (percent >= 100 || percent >= lastReportedProgress + updateStep) {
        lastReportedProgress = percent;
        if (updateCallback)
            updateCallback(static_cast<double>(percent));
    }
}

std::int32_t FileManagerImpl::InputStreamAsInput::fill(std::uint8_t* destination,
                                                       std::int32_t offset, std::int32_t length) {
    const std::ptrdiff_t count =
        stream_->read(destination + offset, static_cast<std::size_t>(std::max(length, 0)));
    if (count < 0) {
        const ErrorPtr error = stream_->streamError();
        throw IllegalStateException("Cannot read the uploaded file", error);
    }
    progress_->incrementSize(count);
    return static_cast<std::int32_t>(count);
}

void FileManagerImpl::InputStreamAsInput::closeSource() {
    stream_->close();
}

Task<std::shared_ptr<const OutgoingContent>> FileManagerImpl::uploadFile(
    std::string path, ProgressCallback onProgress) const {
    const std::int64_t size = fileSize(path);
    if (size <= 0) {
        Logger::companion().debug(kTag, "Attached file has zero or negative length");
        throw Throwable("Cannot upload empty file");
    }
    Logger::companion().debug(kTag, "Creating multipart body");
    auto opened = std::make_shared<std::shared_ptr<InputStream>>(openFile(path));
    const std::string fileName = fs::path(path).filename().string();
    auto progress = std::make_shared<Progress>(Progress{size, std::move(onProgress)});

    FormPart part;
    part.key = "\"file\"";
    part.headers = {
        {"Content-Disposition", "filename=\"" + escapedFormDataParameter(fileName) + "\""}};
    part.size = size;
    // The stream opened here serves the first sending; a request sent again (after a token
    // refresh) reads the file afresh.
    part.provider = [opened, progress, path]() -> std::shared_ptr<PullInput> {
        auto stream = std::exchange(*opened, nullptr);
        if (!stream) {
            stream = openFile(path);
            *progress = Progress{progress->totalSize, progress->updateCallback};
        }
        return std::make_shared<InputStreamAsInput>(std::move(stream), progress);
    };
    co_return std::make_shared<const MultiPartFormDataContent>(
        std::vector<FormPart>{std::move(part)});
}

Task<std::string> FileManagerImpl::downloadFile(std::string fileName, std::int64_t length,
                                                std::shared_ptr<ByteChannel> channel, bool base64,
                                                std::function<bool()> isCancelled,
                                                ProgressCallback onProgress) const {
    const fs::path name = fs::path(fileName).filename();
    if (name.empty() || name == "." || name == "..")
        throw IllegalArgumentException("Invalid file name: " + fileName);
    const fs::path target = attachmentsFolder() / name;
    PartialFile file(target);
    Logger::companion().debug(kTag, "Beginning download");
    Progress progress{length, std::move(onProgress)};
    for (;;) {
        if (channel->isClosedForRead()) {
            const auto kept = file.keepAsNew(target);
            Logger::companion().debug(kTag, "Download finished");
            co_return kept.string();
        }
        if (isCancelled && isCancelled()) {
            Logger::companion().debug(kTag, "Download interrupted");
            co_return std::string();
        }
        ByteChannel::Bytes chunk = co_await channel->readFully(kChunkSize);
        if (base64) {
            auto decoded = base64Decode(
                std::string_view(reinterpret_cast<const char*>(chunk.data()), chunk.size()));
            if (!decoded)
                throw IllegalArgumentException("The attachment is not valid Base64");
            chunk = std::move(*decoded);
        }
        file.write(chunk.data(), chunk.size());
        progress.incrementSize(static_cast<std::int64_t>(chunk.size()));
    }
}

}  // namespace orvane
