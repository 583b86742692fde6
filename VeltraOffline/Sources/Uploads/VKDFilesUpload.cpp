/*
 * Turns rows of the uploads registry into running session tasks and writes the outcome back.
 * start() lists the session's tasks and passes their counts to startTasks(), which waits, leaves,
 * or reads the rows, finds a file for each through fileURL(), and makes and resumes the tasks.
 * Outcomes come back through completeUpload(), resumeUpload() or failUpload(), and taskEnded()
 * releases a start that had to wait. The session, the delegate and the waiting flag share one
 * mutex, which is held just long enough to copy or change them.
 */
#include "VeltraOffline/Sources/Uploads/VKDFilesUpload.h"

#include <filesystem>
#include <map>
#include <vector>

#include "Platform/Foundation/Mutex.h"
#include "VeltraMobileSDK/Sources/Core/VKTLog.h"
#include "VeltraMobileSDK/Sources/HTTP/VKTHTTPSession.h"
#include "VeltraOffline/Sources/Database/VKDClientStoreError.h"
#include "VeltraOffline/Sources/Database/VKDClientStoreFileSystem.h"
#include "VeltraOffline/Sources/Uploads/VKDDataUploadsNotifications.h"
#include "VeltraOffline/Sources/Uploads/VKDFilesUploadSession.h"
#include "VeltraOffline/Sources/Uploads/VKDUploadsRegistry.h"

namespace {

constexpr const char* runnerLogTag = "VKDFilesUpload";
constexpr const char* runnerSessionLogTag = "VKDFilesUploadSession";
const char* const sessionNotDefined = "Files Upload Session not defined";

// Gives one "name=count" entry per state that occurs, joined by ", " in the order of the enum,
// since the map sorts by state. No tasks give an empty string.
std::string taskStatistics(const std::vector<std::shared_ptr<VKTAnyHTTPSessionTask>>& tasks) {
    std::map<VKTAnyHTTPSessionTask::State, int> byState;
    for (const auto& task : tasks)
        ++byState[task->state()];
    std::string text;
    for (const auto& [state, count] : byState) {
        if (!text.empty())
            text += ", ";
        text += std::string(VKTAnyHTTPSessionTask::stateName(state)) + "=" + std::to_string(count);
    }
    return text;
}

void logStartingTask(const VKDHTTPSessionUploadTask& task) {
    VKTLogDebug(runnerLogTag, [&] { return "Starting binary upload task " + task.description(); });
}

}  // namespace

VKDFilesUpload::VKDFilesUpload(std::shared_ptr<VKDUploadsRegistryControl> registry,
                               std::shared_ptr<VKDClientStoreFileSystem> fileSystem,
                               std::shared_ptr<VKDUploadsMessaging> session)
    : registry_(std::move(registry)),
      fileSystem_(std::move(fileSystem)),
      session_(std::move(session)) {}

// Returns a shared copy, so a caller works with one session to the end even if setSession()
// replaces it meanwhile.
std::shared_ptr<VKDUploadsMessaging> VKDFilesUpload::session() const {
    veltra::MutexLock lock(mutex_);
    return session_;
}

void VKDFilesUpload::setSession(std::shared_ptr<VKDUploadsMessaging> session) {
    veltra::MutexLock lock(mutex_);
    session_ = std::move(session);
}

// Empty when no delegate was set or when it has been destroyed. The runner holds it weakly because
// the controller holds the runner; two strong pointers would keep both alive.
std::shared_ptr<VKDFilesUploadDelegate> VKDFilesUpload::delegate() const {
    veltra::MutexLock lock(mutex_);
    return delegate_.lock();
}

void VKDFilesUpload::setDelegate(std::weak_ptr<VKDFilesUploadDelegate> delegate) {
    veltra::MutexLock lock(mutex_);
    delegate_ = std::move(delegate);
}

void VKDFilesUpload::reportForFile(const std::string& fileReferenceId,
                                   const VKDDataUploadError& error) const {
    if (!delegate())
        return;
    VKTLogError(runnerLogTag,
                [&] { return "Upload has failed with following error: " + error.message(); });
    postVKDNotification(std::make_shared<VKDDataUploadFailedNotification>(fileReferenceId, error));
}

void VKDFilesUpload::reportForBatch(const VKDDataUploadError& error) const {
    if (!delegate())
        return;
    VKTLogError(runnerLogTag,
                [&] { return "Batch upload has failed with following error: " + error.message(); });
    postVKDNotification(std::make_shared<VKDBatchUploadFailedNotification>(error));
}

void VKDFilesUpload::start() {
    auto session = this->session();
    if (!session)
        return reportForBatch(VKDDataUploadError::invalidState(sessionNotDefined));
    // The callback holds the session strongly but the runner weakly, so a runner dropped before
    // the tasks are listed starts nothing. This needs a runner owned by a shared_ptr; otherwise
    // lock() yields null and no upload starts.
    std::weak_ptr<VKDFilesUpload> weakSelf = weak_from_this();
    session->session()->allTasks(
        [weakSelf, session](std::vector<std::shared_ptr<VKTAnyHTTPSessionTask>> tasks) {
            VKTLogDebug(runnerSessionLogTag, [&] {
                std::string text = "Number of tasks in upload session " + session->description() +
                                   ": " + std::to_string(tasks.size());
                if (!tasks.empty())
                    text += ". Stats: " + taskStatistics(tasks);
                return text;
            });
            std::size_t active = 0;
            std::size_t cancelling = 0;
            for (const auto& task : tasks) {
                // Each comparison adds 0 or 1, and a cancelling task counts in both numbers. Two
                // cancelling tasks and a completed one give active 2 and cancelling 2, which makes
                // startTasks() wait.
                active += task->state() != VKTAnyHTTPSessionTask::State::completed;
                cancelling += task->state() == VKTAnyHTTPSessionTask::State::cancelling;
            }
            if (auto self = weakSelf.lock())
                self->startTasks(session, active, cancelling);
        });
}

void VKDFilesUpload::startTasks(const std::shared_ptr<VKDUploadsMessaging>& session,
                                std::size_t activeTasks, std::size_t cancellingTasks) {
    // Equal counts mean that every unfinished task is on its way out, so the start is put off
    // until taskEnded() rather than dropped. With 3 active and 1 cancelling the batch is still
    // running, and the next check drops the start.
    if (activeTasks > 0 && activeTasks == cancellingTasks) {
        VKTLogInfo(runnerLogTag, "Upload waits for its cancelled tasks to end");
        veltra::MutexLock lock(mutex_);
        startsWhenTasksEnd_ = true;
        return;
    }
    if (activeTasks > 0) {
        VKTLogInfo(runnerLogTag, "Upload is already running");
        if (delegate())
            VKTLogDebug(runnerLogTag, "Upload has started already");
        return;
    }
    std::vector<VKDDataUploadInfo> records;
    try {
        // Started rows are read as well: no task is active at this point, so a started row has no
        // task left to deliver it and needs a new one.
        records = registry_->getUploads(
            {VKDDataUploadInfoStatus::staged, VKDDataUploadInfoStatus::started});
    } catch (...) {
        return reportForBatch(
            VKDDataUploadError::registryOperationFailed(VKDDescribe(std::current_exception())));
    }
    // Failed and paused rows are not in this list, so the batch can end here while such rows
    // remain.
    if (records.empty()) {
        if (auto delegate = this->delegate())
            delegate->uploadsFinished();
        return;
    }
    std::vector<std::shared_ptr<VKDHTTPSessionUploadTask>> created;
    for (const auto& record : records) {
        const auto url = fileURL(record);
        if (!url) {
            reportForFile(record.fileReferenceId,
                          VKDDataUploadError::invalidState(
                              "File url not found for record with fileReferenceId: " +
                              record.fileReferenceId));
            // The row keeps its status, and the remaining records are still tried.
            continue;
        }
        try {
            created.push_back(session->createUploadTask(record, *url));
        } catch (const VKDDataUploadError& error) {
            reportForBatch(error);
        } catch (...) {
            reportForBatch(VKDDataUploadError::invalidState("Failure while creating upload task"));
        }
    }
    // Resuming is a second pass, after every record has been tried, so a failure to make one task
    // does not keep the others from starting.
    for (const auto& task : created) {
        logStartingTask(*task);
        task->task()->resume();
    }
}

void VKDFilesUpload::pause() {
    auto session = this->session();
    if (!session)
        return reportForBatch(VKDDataUploadError::invalidState(sessionNotDefined));
    // Only the tasks are cancelled. The rows keep their status here, so marking them paused is
    // left to the caller.
    session->session()->allTasks([](std::vector<std::shared_ptr<VKTAnyHTTPSessionTask>> tasks) {
        for (const auto& task : tasks)
            task->cancelIfUnfinished();
    });
}

void VKDFilesUpload::cancelUpload(const VKDDataUploadInfo& upload) {
    auto session = this->session();
    if (!session)
        return reportForBatch(VKDDataUploadError::invalidState(sessionNotDefined));
    // The reference is copied into the callback, because `upload` may be gone by the time the
    // tasks arrive. A task is tied to its file by its description, which must equal the file
    // reference; the search stops at the first match.
    session->session()->allTasks([reference = upload.fileReferenceId](
                                     std::vector<std::shared_ptr<VKTAnyHTTPSessionTask>> tasks) {
        for (const auto& task : tasks) {
            if (task->underlyingTask()->taskDescription() == reference) {
                task->cancelIfUnfinished();
                return;
            }
        }
    });
}

void VKDFilesUpload::cleanFilePart(const std::string& fileReferenceId) {
    try {
        fileSystem_->cleanFilePart(fileReferenceId);
    } catch (...) {
        reportForFile(fileReferenceId, VKDDataUploadError::invalidState("Could not delete " +
                                                                        fileReferenceId + " part"));
    }
}

// Makes no check for active tasks as start() does, since other uploads of the batch may still be
// running. The caller must have put the new offset into fileTransferredBytes first, because
// fileURL() chooses the file by it.
void VKDFilesUpload::resumeUpload(const VKDDataUploadInfo& upload) {
    auto session = this->session();
    if (!session)
        return reportForBatch(VKDDataUploadError::invalidState(sessionNotDefined));
    const auto url = fileURL(upload);
    if (!url)
        return reportForBatch(VKDDataUploadError::invalidState(
            "An error occurred while resuming upload: " + upload.fileReferenceId));
    std::shared_ptr<VKDHTTPSessionUploadTask> task;
    try {
        task = session->createUploadTask(upload, *url);
    } catch (...) {
        return reportForFile(
            upload.fileReferenceId,
            VKDDataUploadError::invalidState("An error occurred while resuming upload: " +
                                             VKDDescribe(std::current_exception())));
    }
    logStartingTask(*task);
    task->task()->resume();
}

void VKDFilesUpload::completeUpload(const VKDDataUploadInfo& upload) {
    try {
        registry_->remove({upload.fileReferenceId});
    } catch (...) {
        return reportForFile(upload.fileReferenceId, VKDDataUploadError::registryOperationFailed(
                                                         VKDDescribe(std::current_exception())));
    }
    // Counted after the removal, so that the last pending upload brings the count to 0 and ends
    // the batch. When the removal fails, the method has already returned and the batch is not
    // reported as finished.
    if (registry_->pendingCount() == 0) {
        if (auto delegate = this->delegate())
            delegate->uploadsFinished();
    }
}

// Takes the upload by value because it changes the status and details before storing them. If the
// row cannot be written, updateUpload() has reported that for the file and the batch failure is
// not posted. A network error takes precedence when both flags are set.
void VKDFilesUpload::failUpload(VKDDataUploadInfo upload, const std::string& message,
                                bool isNetworkError, bool isProtocolVersionTooHigh) {
    upload.status = VKDDataUploadInfoStatus::failed;
    upload.details = message;
    if (!updateUpload(upload))
        return;
    if (isNetworkError)
        reportForBatch(VKDDataUploadError::networkError(message));
    else if (isProtocolVersionTooHigh)
        reportForBatch(VKDDataUploadError::protocolVersionTooHigh(message));
    else
        reportForBatch(VKDDataUploadError::invalidState(message));
}

bool VKDFilesUpload::updateUpload(const VKDDataUploadInfo& upload) {
    try {
        registry_->update(upload);
        return true;
    } catch (...) {
        reportForFile(upload.fileReferenceId, VKDDataUploadError::registryOperationFailed(
                                                  VKDDescribe(std::current_exception())));
        return false;
    }
}

// Writes the count alone, so a status stored since `upload` was read is not replaced by the older
// one in this copy.
bool VKDFilesUpload::updateTransferredBytes(const VKDDataUploadInfo& upload) {
    try {
        registry_->updateTransferredBytes(upload.fileReferenceId, upload.fileTransferredBytes);
        return true;
    } catch (...) {
        reportForFile(upload.fileReferenceId, VKDDataUploadError::registryOperationFailed(
                                                  VKDDescribe(std::current_exception())));
        return false;
    }
}

void VKDFilesUpload::taskEnded() {
    {
        veltra::MutexLock lock(mutex_);
        // Reads and clears the flag in one step under the lock, so when several tasks end together
        // only one of them restarts the batch. If others are still being cancelled, startTasks()
        // sets the flag again for the next one to end.
        if (!std::exchange(startsWhenTasksEnd_, false))
            return;
    }
    // Called after the lock is released, because start() takes the same mutex through session().
    start();
}

// Nothing can mean two things: the registry could not be read, which is reported for the batch, or
// there is no such row, which is only logged.
std::optional<VKDDataUploadInfo> VKDFilesUpload::findUpload(const std::string& fileReferenceId) {
    std::optional<VKDDataUploadInfo> upload;
    try {
        upload = registry_->getUpload(fileReferenceId);
    } catch (...) {
        reportForBatch(
            VKDDataUploadError::registryOperationFailed(VKDDescribe(std::current_exception())));
        return std::nullopt;
    }
    if (!upload)
        VKTLogInfo(runnerLogTag, [&] {
            return "Upload record not found for file reference '" + fileReferenceId + "'";
        });
    return upload;
}

// A failure is logged but not posted as a notification, so the caller decides what an unknown size
// means; fileURL() gives up on it.
std::optional<std::int64_t> VKDFilesUpload::fileSize(const std::string& fileReferenceId) {
    try {
        return fileSystem_->fileLength(fileReferenceId);
    } catch (...) {
        VKTLogError(runnerLogTag, [&] {
            return "An error occurred while getting file size of file " + fileReferenceId +
                   ". Error: " + VKDDescribe(std::current_exception());
        });
        return std::nullopt;
    }
}

std::optional<URL> VKDFilesUpload::fileURL(const VKDDataUploadInfo& upload) {
    const auto& reference = upload.fileReferenceId;
    const std::int64_t offset = upload.fileTransferredBytes;
    std::optional<std::filesystem::path> part;
    try {
        part = fileSystem_->filePartURL(reference);
    } catch (...) {
        // A failed lookup counts as having no part file, so the method goes on to the stored file
        // or to a new part.
        part.reset();
    }
    try {
        // A part file left from another offset would send the wrong bytes under this offset
        // (an appending server would corrupt its copy): it serves only when its size fits, at 0
        // too.
        if (part) {
            const auto length = fileSize(reference);
            if (!length)
                return std::nullopt;
            std::error_code error;
            // The overload with an error code does not throw. Its result means nothing when
            // `error` is set, so that is tested before the size is used.
            const auto partSize = std::filesystem::file_size(*part, error);
            if (error)
                return std::nullopt;
            // A part holds the tail of the file, so the full length minus the part's size is the
            // offset it starts at. With a length of 1000 and a part of 400 it starts at 600: it
            // serves offset 600, but not 500.
            if (*length - static_cast<std::int64_t>(partSize) == offset)
                return URL::fileURL(*part);
        }
        if (offset == 0)
            return URL::fileURL(fileSystem_->fileURL(reference));
        // Reached for an offset above 0 with no part file, or with one whose size does not fit; a
        // new part is then made from the offset on.
        return URL::fileURL(fileSystem_->createFilePart(reference, offset));
    } catch (...) {
        return std::nullopt;
    }
}
