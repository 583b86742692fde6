#pragma once
// Attachment transfer: a local file as a streamed multipart/form-data upload body, and a streamed
// response body written to the attachments folder (AttachmentsFolder.h). Progress comes in whole
// percent, in steps of at least 2.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "Orvane/Http/ByteChannel.h"
#include "Orvane/Http/HttpContent.h"
#include "Orvane/Runtime/Task.h"

class InputStream;

namespace orvane {

using ProgressCallback = std::function<void(double percent)>;

class FileManager {
  public:
    virtual ~FileManager() = default;

    // The full path of the written file, or "" when `isCancelled` said so between two chunks.
    // The file appears under its name only once complete, and never over another download's:
    // a second attachment of the same name becomes "<stem> (2)<extension>". A cancelled or
    // failed download leaves nothing behind.
    virtual Task<std::string> downloadFile(std::string fileName, std::int64_t length,
                                           std::shared_ptr<ByteChannel> channel, bool base64,
                                           std::function<bool()> isCancelled,
                                           ProgressCallback onProgress) const = 0;
    // One part named "file", read from the file while the request is sent. Throws for a missing
    // or empty file.
    virtual Task<std::shared_ptr<const OutgoingContent>> uploadFile(
        std::string path, ProgressCallback onProgress) const = 0;
};

class FileManagerImpl final : public FileManager {
  public:
    static constexpr const char* kTag = "FileManagerImpl";
    static constexpr std::size_t kChunkSize = 4096;

    // The progress of one transfer; not shared between threads.
    struct Progress {
        std::int64_t totalSize = 0;
        ProgressCallback updateCallback;
        std::int64_t currentSize = 0;
        std::int32_t lastReportedProgress = 0;
        std::int32_t updateStep = 2;

        // Reports nothing when the total is unknown or zero.
        void incrementSize(std::int64_t bytes);
    };

    // The part's bytes, from the opened file stream.
    class InputStreamAsInput final : public PullInput {
      public:
        InputStreamAsInput(std::shared_ptr<InputStream> stream, std::shared_ptr<Progress> progress)
            : stream_(std::move(stream)), progress_(std::move(progress)) {}
        // A read failure throws: a short part would not match its declared length.
        std::int32_t fill(std::uint8_t* destination, std::int32_t offset,
                          std::int32_t length) override;
        void closeSource() override;

      private:
        std::shared_ptr<InputStream> stream_;
        std::shared_ptr<Progress> progress_;
    };

    Task<std::string> downloadFile(std::string fileName, std::int64_t length,
                                   std::shared_ptr<ByteChannel> channel, bool base64,
                                   std::function<bool()> isCancelled,
                                   ProgressCallback onProgress) const override;
    Task<std::shared_ptr<const OutgoingContent>> uploadFile(
        std::string path, ProgressCallback onProgress) const override;
};

}  // namespace orvane
