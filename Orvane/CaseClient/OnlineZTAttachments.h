#pragma once
// The attachments branch of the online case API tree. A download runs its GET itself: a short
// text/plain UTF-8 body without a file name is returned as the id; any other body streams into
// the caches folder through the file manager, with progress, under a name of its own for each
// attachment, so that no download replaces another attachment's file. The upload sends the
// multipart form that the file manager built.

#include <functional>
#include <memory>
#include <string>

#include "Orvane/Application/UrlResolver.h"
#include "Orvane/CaseAPI/ZT.h"
#include "Orvane/Http/FileManager.h"
#include "Orvane/Http/HttpClient.h"

namespace orvane {

class ProgressAwareZTAttachments : public ZTAttachments {
  public:
    // The attachment `id`, whose download reports its progress to `onProgress`.
    virtual std::shared_ptr<ZTAttachment> invoke(std::string id,
                                                 ProgressCallback onProgress) const = 0;
    using ZTAttachments::invoke;
};

class OnlineZTAttachments final : public ProgressAwareZTAttachments {
  public:
    static constexpr const char* kFallbackFileName = "temporaryFileName";
    static constexpr double kFirstProgress = 0.01;

    // `upload` is the tree's own upload element, which sends through the case API transport.
    OnlineZTAttachments(std::shared_ptr<const HttpClient> httpClient,
                        std::shared_ptr<const UrlResolver> urlResolver,
                        std::shared_ptr<const FileManager> fileManager,
                        std::shared_ptr<ZTUploadAttachment> upload)
        : httpClient_(std::move(httpClient)),
          urlResolver_(std::move(urlResolver)),
          fileManager_(std::move(fileManager)),
          upload_(std::move(upload)) {}

    std::shared_ptr<ZTUploadAttachment> upload() const override { return upload_; }
    std::shared_ptr<ZTAttachment> invoke(std::string id) const override {
        return invoke(std::move(id), nullptr);
    }
    std::shared_ptr<ZTAttachment> invoke(std::string id,
                                         ProgressCallback onProgress) const override;

  private:
    std::shared_ptr<const HttpClient> httpClient_;
    std::shared_ptr<const UrlResolver> urlResolver_;
    std::shared_ptr<const FileManager> fileManager_;
    std::shared_ptr<ZTUploadAttachment> upload_;
};

// The file name of a Content-Disposition value ("attachment;filename=\"a.pdf\"" gives a.pdf),
// or "" when it names none.
std::string attachmentFileName(const std::string& contentDisposition);

// The name a download of attachment `id` is stored under: the last component of `fileName` (or
// the fallback name), with a tag of the attachment id before its extension.
std::string attachmentStorageName(const std::string& fileName, const std::string& id);

// The online root: every branch from the case API transport, attachments as above.
std::shared_ptr<ZT> makeOnlineZT(std::shared_ptr<ZT> transportRoot,
                                 std::shared_ptr<const HttpClient> httpClient,
                                 std::shared_ptr<const UrlResolver> urlResolver,
                                 std::shared_ptr<const FileManager> fileManager);

}  // namespace orvane
