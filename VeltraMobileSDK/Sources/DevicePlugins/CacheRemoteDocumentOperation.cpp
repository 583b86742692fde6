/*
 * Chains a download, a move and a store insertion into one operation. The download's callback
 * moves the file into a temporary folder, the store coordinator then adds it, and its answer, an
 * identifier or an error, becomes the result. Each path ends in finish, which stores the result
 * under mutex_ before the operation is finished.
 */
#include "VeltraMobileSDK/Sources/DevicePlugins/CacheRemoteDocumentOperation.h"

#include <filesystem>
#include <system_error>

#include "Platform/Foundation/ApplicationHome.h"
#include "Platform/Foundation/Mutex.h"
#include "Platform/Foundation/UUID.h"
#include "VeltraMobileSDK/Sources/DevicePlugins/VKTDocumentStoreCoordinator.h"
#include "VeltraMobileSDK/Sources/HTTP/VKTHTTPError.h"
#include "VeltraMobileSDK/Sources/HTTP/VKTHTTPSession.h"
#include "VeltraMobileSDK/Sources/HTTP/VKTHTTPSupport.h"

namespace fs = std::filesystem;

std::shared_ptr<CacheRemoteDocumentOperation> CacheRemoteDocumentOperation::make(
    const URL& url, const std::shared_ptr<VKTHTTPSession>& httpSession) {
    auto operation = std::make_shared<CacheRemoteDocumentOperation>(Token{});
    auto request = std::make_shared<VKTHTTPRequest>(VKTHTTPRequest::Method::get, url, 60);
    // The operation holds the task and the task's callback refers back to the operation, so a
    // strong reference here would keep both alive in a cycle.
    std::weak_ptr<CacheRemoteDocumentOperation> weak = operation;
    operation->setTask(httpSession->download<VKTFileResponse>(
        request, [weak](Result<std::shared_ptr<VKTFileResponse>> response) {
            if (auto self = weak.lock())
                self->downloaded(std::move(response));
        }));
    return operation;
}

std::optional<Result<std::string>> CacheRemoteDocumentOperation::result() const {
    veltra::MutexLock lock(mutex_);
    return result_;
}

void CacheRemoteDocumentOperation::finish(Result<std::string> result) {
    // The error is copied out first, because the result is moved from below.
    ErrorPtr error = result.isSuccess() ? nullptr : result.error();
    {
        // The lock covers only the assignment, so an observer told of the finish can call
        // result(), which takes the same lock.
        veltra::MutexLock lock(mutex_);
        result_ = std::move(result);
    }
    finishWithError(std::move(error));
}

void CacheRemoteDocumentOperation::downloaded(Result<std::shared_ptr<VKTFileResponse>> response) {
    if (!response) {
        finish(Result<std::string>(response.error()));
        return;
    }
    const auto& file = *response.value();
    const std::string name = file.hasSuggestedFilename() ? file.suggestedFilename() : "download";
    // With a new UUID per download, two files both named "report.pdf" land in different folders
    // and cannot collide.
    const fs::path folder = ApplicationHome::temporaryDirectory() / "Downloads" / UUIDString();
    const fs::path target = folder / name;
    std::error_code error;
    fs::create_directories(folder, error);
    // The move is tried only when the folder exists, so the error passed on is that of the step
    // that failed first.
    if (!error)
        fs::rename(fs::path(file.fileURL().path()), target, error);
    if (error) {
        // Clean-up gets an error code of its own, so the one reported below stays the original
        // cause.
        std::error_code ignored;
        fs::remove_all(folder, ignored);
        finish(Result<std::string>(ErrorPtr(std::make_shared<const VKTHTTPError>(
            VKTHTTPError::StatusCode::unknown, fileSystemError(error)))));
        return;
    }
    // The strong reference keeps the operation alive until the store has answered.
    auto self = std::static_pointer_cast<CacheRemoteDocumentOperation>(shared_from_this());
    VKTDocumentStoreCoordinator::defaultCoordinator()->addDocument(
        target, [self, folder](Result<std::string> added) {
            // The store has taken the file, or it must not stay.
            std::error_code ignored;
            fs::remove_all(folder, ignored);
            if (!added) {
                self->finish(Result<std::string>(ErrorPtr(std::make_shared<const VKTHTTPError>(
                    VKTHTTPError::StatusCode::unknown, added.error()))));
                return;
            }
            self->finish(Result<std::string>(added.value()));
        });
}
