/*
 * Steers the batch upload of files between a registry, which holds the status of each upload, and
 * a replaceable runner, which does the transfers. Adding and removing work on the caller's thread
 * and throw when the registry fails; start, pause and resume run later on the queue, where
 * failures are logged and, except for pause, posted. The mutex guards only the session ID and the
 * runner pointer, and calls to the runner are made outside it. When a batch ends, the runner's
 * report leads either to another start or to the completion notification.
 */
#include "VeltraOffline/Sources/Uploads/VKDDataUploads.h"

#include "Platform/Foundation/Dispatch.h"
#include "Platform/Foundation/Mutex.h"
#include "VeltraMobileSDK/Sources/Core/VKTLog.h"
#include "VeltraOffline/Sources/Database/VKDClientStoreError.h"
#include "VeltraOffline/Sources/Database/VKDClientStoreFileSystem.h"
#include "VeltraOffline/Sources/Uploads/VKDDataUploadError.h"
#include "VeltraOffline/Sources/Uploads/VKDDataUploadsNotifications.h"
#include "VeltraOffline/Sources/Uploads/VKDFilesUploadSession.h"
#include "VeltraOffline/Sources/Uploads/VKDFilesUploadSessionDelegate.h"

namespace {

constexpr const char* controllerLogTag = "VKDDataUploads";

// "Can't add upload for fileReferenceId: R.Reason: ..." (logged, then thrown).
VKDDataUploadError registryFailure(const std::string& operation, const std::string& reference) {
    // Reads the exception being handled, so this may be called only from inside a catch block. It
    // returns the new error and leaves the throw to the caller.
    const auto message = "Can't " + operation + " upload for fileReferenceId: " + reference +
                         ".Reason: " + VKDDescribe(std::current_exception());
    VKTLogError(controllerLogTag, [&] { return message; });
    return VKDDataUploadError::registryOperationFailed(message);
}

}  // namespace

std::shared_ptr<VKDDataUploads> VKDDataUploads::make(
    std::shared_ptr<VKDUploadsRegistryControl> registry, std::shared_ptr<DispatchQueue> queue) {
    auto uploads = std::make_shared<VKDDataUploads>(std::move(registry), std::move(queue));
    // Done here and not in the constructor, because the registry is given a shared pointer to the
    // finished object. An object built directly is not set as the registry's delegate.
    uploads->registry_->setDelegate(uploads);
    return uploads;
}

VKDDataUploads::VKDDataUploads(std::shared_ptr<VKDUploadsRegistryControl> registry,
                               std::shared_ptr<DispatchQueue> queue)
    : registry_(std::move(registry)), queue_(std::move(queue)) {}

std::optional<std::string> VKDDataUploads::sessionId() const {
    veltra::MutexLock lock(mutex_);
    return sessionId_;
}

// Returns a shared copy, so a caller can go on using the runner even if configure() replaces it
// meanwhile.
std::shared_ptr<VKDFilesUploadControl> VKDDataUploads::filesUpload() const {
    veltra::MutexLock lock(mutex_);
    return filesUpload_;
}

void VKDDataUploads::configure(const URL& url, const std::string& sessionId) {
    {
        veltra::MutexLock lock(mutex_);
        // The same session ID keeps the present runner along with its work. Only the ID is
        // compared, not the URL.
        if (filesUpload_ && sessionId_ == sessionId)
            return;
    }
    // The parts refer to each other, so the runner is made first without a session; the task
    // delegate needs the runner, the session needs the delegate, and the session is then set on
    // the runner.
    auto runner = std::make_shared<VKDFilesUpload>(
        registry_, std::make_shared<VKDClientStoreFileSystem>(), nullptr);
    auto taskDelegate = std::make_shared<VKDFilesUploadSessionDelegate>(runner);
    runner->setSession(std::make_shared<VKDFilesUploadSession>(url, sessionId, taskDelegate));
    runner->setDelegate(weak_from_this());
    std::shared_ptr<VKDFilesUploadControl> replaced;
    {
        veltra::MutexLock lock(mutex_);
        sessionId_ = sessionId;
        // The new runner becomes visible only once its session and delegate are set, together with
        // the ID it belongs to.
        replaced = std::exchange(filesUpload_, std::move(runner));
    }
    // Released here, outside the lock: with it goes its session, whose events reach nobody now.
}

void VKDDataUploads::addUpload(const std::string& fileReferenceId) {
    try {
        registry_->add(fileReferenceId);
    } catch (...) {
        throw registryFailure("add", fileReferenceId);
    }
}

void VKDDataUploads::removeUpload(const std::string& fileReferenceId) {
    std::optional<VKDDataUploadInfo> upload;
    try {
        // Fetched before the row is removed, because cancelling needs the upload's info
        // afterwards. An unknown reference ends here without an error.
        upload = registry_->getUpload(fileReferenceId);
        if (!upload)
            return;
        registry_->remove({fileReferenceId});
    } catch (...) {
        throw registryFailure("remove", fileReferenceId);
    }
    // Reached only when the registry has let go of the upload; if that failed, the transfer and
    // its file part are left alone.
    if (auto runner = filesUpload()) {
        runner->cancelUpload(*upload);
        runner->cleanFilePart(fileReferenceId);
    }
}

void VKDDataUploads::start() {
    enqueue(&VKDDataUploads::startOnQueue, "Can't upload batch. Reason: ", true);
}

void VKDDataUploads::pause() {
    enqueue(&VKDDataUploads::pauseOnQueue, "Can't pause batch. Reason: ", false);
}

void VKDDataUploads::resume() {
    enqueue(&VKDDataUploads::resumeOnQueue, "Can't resume batch. Reason: ", true);
}

void VKDDataUploads::enqueue(BatchStep step, const char* failure, bool postsFailure) {
    // A weak pointer, so a waiting step does not keep this object alive; if the object is gone by
    // then, the step is skipped.
    std::weak_ptr<VKDDataUploads> weakSelf = weak_from_this();
    queue_->async([weakSelf, step, failure, postsFailure] {
        auto self = weakSelf.lock();
        if (!self)
            return;
        try {
            (self.get()->*step)();
        } catch (...) {
            // The caller has long returned, so an exception must end here. Whatever was thrown is
            // reported as an invalidState error holding the step's prefix and the reason.
            const std::string message = failure + VKDDescribe(std::current_exception());
            VKTLogError(controllerLogTag, [&] { return message; });
            if (!postsFailure)
                return;
            VKTLogError(controllerLogTag,
                        [&] { return "Batch upload has failed with following error: " + message; });
            postVKDNotification(std::make_shared<VKDBatchUploadFailedNotification>(
                VKDDataUploadError::invalidState(message)));
        }
    });
}

void VKDDataUploads::startOnQueue() {
    // Uploads already started are not in the list and keep their status. Without a runner the
    // statuses still change, but no transfer is started.
    registry_->updateStatus(VKDDataUploadInfoStatus::staged,
                            {VKDDataUploadInfoStatus::queued, VKDDataUploadInfoStatus::failed,
                             VKDDataUploadInfoStatus::paused});
    if (auto runner = filesUpload())
        runner->start();
}

void VKDDataUploads::pauseOnQueue() {
    // The runner stops before the statuses change, so if it throws, the rows remain started. Only
    // started uploads become paused.
    if (auto runner = filesUpload())
        runner->pause();
    registry_->updateStatus(VKDDataUploadInfoStatus::paused, {VKDDataUploadInfoStatus::started});
}

void VKDDataUploads::resumeOnQueue() {
    // Narrower than a start: with one queued, one failed and one paused upload, only the paused
    // one changes here, whereas startOnQueue would stage all three.
    registry_->updateStatus(VKDDataUploadInfoStatus::started, {VKDDataUploadInfoStatus::paused});
    if (auto runner = filesUpload())
        runner->start();
}

void VKDDataUploads::uploadsFinished() {
    std::vector<VKDDataUploadInfo> queued;
    try {
        // A start moves queued uploads on to staged, so one that is queued now was not part of the
        // batch that just ended.
        queued = registry_->getUploads({VKDDataUploadInfoStatus::queued});
    } catch (...) {
        // A failed read is only logged; the list stays empty and completion is posted.
        VKTLogError(controllerLogTag, [&] {
            return "Can't get upload info for status: queued Reason: " +
                   VKDDescribe(std::current_exception());
        });
    }
    // This only queues the next batch, and the completion notification waits until a later call
    // finds nothing queued.
    if (!queued.empty())
        return start();
    postVKDNotification(std::make_shared<VKDUploadingCompletedNotification>());
}
