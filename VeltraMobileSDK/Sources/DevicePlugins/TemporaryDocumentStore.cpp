#include "VeltraMobileSDK/Sources/DevicePlugins/TemporaryDocumentStore.h"

#include <chrono>
#include <system_error>
#include <utility>

#include "Platform/Foundation/ApplicationHome.h"
#include "Platform/Foundation/Clock.h"
#include "Platform/Foundation/Dispatch.h"
#include "Platform/Foundation/PrivateFiles.h"
#include "Platform/Foundation/UUID.h"
#include "VeltraMobileSDK/Sources/Core/VKTLocalization.h"
#include "VeltraMobileSDK/Sources/HTTP/VKTHTTPSupport.h"

namespace fs = std::filesystem;
using Code = VKTDocumentStoreError::Code;

namespace {

ErrorPtr wrappedFileSystemError(const std::error_code& code) {
    return VKTDocumentStoreError::wrapping(fileSystemError(code));
}

ErrorPtr noDocument(const std::string& id) {
    return std::make_shared<const VKTDocumentStoreError>(
        Code::notFound, VKTLocalizedFormat("No document with ID: %@", {id}));
}

}  // namespace

TemporaryDocumentStore::TemporaryDocumentStore() : queue_(DispatchQueue::make(queueLabel)) {}

TemporaryDocumentStore::~TemporaryDocumentStore() {
    std::error_code ignored;
    fs::remove_all(temporaryFolderURL(), ignored);
}

void TemporaryDocumentStore::removeEarlierRunsDocuments() {
    queue_->async([] {
        std::error_code ignored;
        fs::remove_all(temporaryFolderURL(), ignored);
    });
}

fs::path TemporaryDocumentStore::temporaryFolderURL() {
    return ApplicationHome::temporaryDirectory() / "com.veltra.VeltraMobileSDK" / "DocumentStore";
}

void TemporaryDocumentStore::addDocument(fs::path fileURL,
                                         CompletionHandler<void(Result<std::string>)> completion) {
    queue_->async([self = shared_from_this(), fileURL = std::move(fileURL),
                   completion = std::move(completion)]() mutable {
        const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(
                                 Clock::current()->date().time_since_epoch())
                                 .count();
        // A folder of its own keeps the file's name, whatever else of that name is kept.
        const auto folder = temporaryFolderURL() / std::to_string(seconds) / UUIDString();
        std::error_code error;
        if (!createPrivateDirectories(folder, error))
            return completion(Result<std::string>(wrappedFileSystemError(error)));
        const auto target = folder / fileURL.filename();
        fs::rename(fileURL, target, error);
        if (error == std::errc::cross_device_link) {
            if (copyFilePrivately(fileURL, target, error))
                fs::remove(fileURL, error);
        } else if (!error) {
            // Taken in from wherever it was, with the mode it had there.
            makeFilePrivate(target, error);
        }
        if (error) {
            std::error_code ignored;
            fs::remove_all(folder, ignored);
            return completion(Result<std::string>(wrappedFileSystemError(error)));
        }
        auto id = self->newDocumentID(target);
        self->documentsByID_[id] = target;
        completion(Result<std::string>(std::move(id)));
    });
}

void TemporaryDocumentStore::openDocument(std::string id,
                                          CompletionHandler<void(Result<fs::path>)> completion) {
    queue_->async([self = shared_from_this(), id = std::move(id),
                   completion = std::move(completion)]() mutable {
        const auto found = self->documentsByID_.find(id);
        if (found == self->documentsByID_.end())
            return completion(Result<fs::path>(noDocument(id)));
        completion(Result<fs::path>(found->second));
    });
}

void TemporaryDocumentStore::closeDocument(std::string id,
                                           CompletionHandler<void(Result<void>)> completion) {
    queue_->async([self = shared_from_this(), id = std::move(id),
                   completion = std::move(completion)]() mutable {
        const auto found = self->documentsByID_.find(id);
        if (found == self->documentsByID_.end())
            return completion(Result<void>(noDocument(id)));
        std::error_code error;
        fs::remove(found->second, error);
        if (error)
            return completion(Result<void>(wrappedFileSystemError(error)));
        // The document's own folder goes with it; the second's folder stays.
        std::error_code ignored;
        fs::remove(found->second.parent_path(), ignored);
        self->documentsByID_.erase(found);
        completion(Result<void>::success());
    });
}

void TemporaryDocumentStore::removeAllDocuments(CompletionHandler<void(Result<void>)> completion) {
    queue_->async([self = shared_from_this(), completion = std::move(completion)]() mutable {
        self->documentsByID_.clear();
        std::error_code ignored;
        fs::remove_all(temporaryFolderURL(), ignored);
        completion(Result<void>::success());
    });
}
