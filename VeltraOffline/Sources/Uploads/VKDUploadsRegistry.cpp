/*
 * Passes reads and writes of upload rows to the DAO and announces the changes. Each write runs
 * under the provider's write mutex, and its notification is posted only after that lock is
 * released and only while a delegate is alive. A write that throws leaves the method before the
 * post, so no failed change is announced. The plain reads take no lock here.
 */
#include "VeltraOffline/Sources/Uploads/VKDUploadsRegistry.h"

#include <map>
#include <mutex>

#include "Platform/Foundation/Mutex.h"
#include "VeltraMobileSDK/Sources/Core/VKTLog.h"
#include "VeltraOffline/Sources/Database/VKDDAOProvider.h"
#include "VeltraOffline/Sources/Uploads/VKDDataUploadsNotifications.h"

namespace {

constexpr const char* registryLogTag = "VKDUploadsRegistry";

// The statuses pendingCount treats as unfinished.
const std::vector<VKDDataUploadInfoStatus> pendingStatuses{VKDDataUploadInfoStatus::paused,
                                                           VKDDataUploadInfoStatus::staged,
                                                           VKDDataUploadInfoStatus::started};

}  // namespace

// The bounds are checked before the cast because casting would not reject a bad number: -1 and 7
// give nothing, 0 and 6 are accepted. A status outside this range needs the bounds changed too.
std::optional<VKDDataUploadInfoStatus> VKDDataUploadInfoStatusFromRaw(std::int64_t rawValue) {
    if (rawValue < 0 || rawValue > 6)
        return std::nullopt;
    return static_cast<VKDDataUploadInfoStatus>(rawValue);
}

VKDUploadsRegistry::VKDUploadsRegistry(std::shared_ptr<VKDDAOProvider> daoProvider)
    : daoProvider_(std::move(daoProvider)) {}

// The inner block ends the lock before the post, so an observer that calls back into the registry
// doesn't meet a mutex this call still holds.
void VKDUploadsRegistry::add(const std::string& fileReferenceId) {
    {
        std::lock_guard lock(daoProvider_->writeMutex());
        daoProvider_->uploads()->add(fileReferenceId);
    }
    if (posts())
        postVKDNotification(std::make_shared<VKDDataUploadAddedNotification>(fileReferenceId));
}

// Takes the whole record from the caller, status included, so a copy read earlier can overwrite a
// newer status. For progress alone use updateTransferredBytes.
void VKDUploadsRegistry::update(const VKDDataUploadInfo& upload) {
    {
        std::lock_guard lock(daoProvider_->writeMutex());
        daoProvider_->uploads()->update(upload);
    }
    if (posts())
        postVKDNotification(std::make_shared<VKDDataUploadModifiedNotification>(
            upload.fileReferenceId, upload.status));
}

void VKDUploadsRegistry::updateTransferredBytes(const std::string& fileReferenceId,
                                                std::int64_t transferredBytes) {
    // Declared outside the lock's block because the notification afterwards needs the status that
    // was read with the row.
    std::optional<VKDDataUploadInfo> upload;
    {
        // Read and written under the write lock, so no status change falls in between.
        std::lock_guard lock(daoProvider_->writeMutex());
        auto dao = daoProvider_->uploads();
        upload = dao->getUpload(fileReferenceId);
        // Returning here also skips the notification, as nothing changed.
        if (!upload)
            return;
        upload->fileTransferredBytes = transferredBytes;
        dao->update(*upload);
    }
    if (posts())
        postVKDNotification(std::make_shared<VKDDataUploadModifiedNotification>(
            upload->fileReferenceId, upload->status));
}

std::optional<VKDDataUploadInfo> VKDUploadsRegistry::getUpload(const std::string& fileReferenceId) {
    return daoProvider_->uploads()->getUpload(fileReferenceId);
}

std::vector<VKDDataUploadInfo> VKDUploadsRegistry::getUploads(
    const std::vector<VKDDataUploadInfoStatus>& statuses) {
    return daoProvider_->uploads()->getUploads(statuses);
}

void VKDUploadsRegistry::remove(const std::vector<std::string>& fileReferenceIds) {
    {
        std::lock_guard lock(daoProvider_->writeMutex());
        daoProvider_->uploads()->remove(fileReferenceIds);
    }
    if (!posts())
        return;
    // One notification goes out per reference passed in, whether or not a row existed for it.
    for (const auto& reference : fileReferenceIds)
        postVKDNotification(std::make_shared<VKDDataUploadDeletedNotification>(reference));
}

void VKDUploadsRegistry::updateStatus(VKDDataUploadInfoStatus status,
                                      const std::vector<VKDDataUploadInfoStatus>& statuses) {
    std::vector<VKDDataUploadInfo> changed;
    {
        std::lock_guard lock(daoProvider_->writeMutex());
        auto dao = daoProvider_->uploads();
        auto transaction = dao->transaction();
        // The rows have to be read before the update: afterwards they may no longer match
        // `statuses`, and there would be no telling which ones were moved. The write lock and the
        // transaction keep both steps on the same set.
        changed = dao->getUploads(statuses);
        dao->updateStatus(status, statuses);
        VKDDAO::commit(transaction);
    }
    if (!posts())
        return;
    for (const auto& upload : changed)
        postVKDNotification(std::make_shared<VKDDataUploadModifiedNotification>(
            upload.fileReferenceId, upload.status));
}

std::int64_t VKDUploadsRegistry::pendingCount() {
    std::vector<VKDDataUploadInfo> pending;
    // A failed read is turned into 0, so a caller can't tell "none pending" from "could not be
    // read".
    try {
        pending = daoProvider_->uploads()->getUploads(pendingStatuses);
    } catch (...) {
        VKTLogDebug(registryLogTag,
                    "No pending uploads found (uploads in status: pausedstagedstarted)");
        return 0;
    }
    // The tally by status serves only the log line; the result is the number of rows, so two
    // paused and one started give 3.
    std::map<std::string, int> byStatus;
    for (const auto& upload : pending)
        ++byStatus[VKDDataUploadInfoStatusText(upload.status)];
    VKTLogDebug(registryLogTag, [&] {
        std::string text = "Number of pending uploads " + std::to_string(pending.size());
        if (!pending.empty()) {
            text += ". Stats: ";
            for (const auto& [name, count] : byStatus)
                text += name + "=" + std::to_string(count);
        }
        return text;
    });
    return static_cast<std::int64_t>(pending.size());
}
