/*
 * Carries what observers of the uploads need to know in small objects: a name, the file reference
 * where one file is concerned, and a status or an error where there is one. The two base classes
 * have protected constructors that take the name, so what gets posted is one of the final classes,
 * which passes its own constant up. That constant hides the inherited one, so the class written
 * before `::notificationName` decides which name is meant.
 */
#pragma once
// The notifications of the uploads: a row of the uploads table added, deleted or changed, a batch
// that ended with nothing left to upload, and the failures of one file or of a batch.

#include <optional>
#include <string>

#include "VeltraOffline/Sources/ClientStore/VKDNotification.h"
#include "VeltraOffline/Sources/Database/VKDActionQueueDAO.h"
#include "VeltraOffline/Sources/Uploads/VKDDataUploadError.h"

// The file reference is empty when a notification is not tied to one file, so an observer must
// test fileReferenceId() before using it.
class VKDDataUploadsNotification : public VKDNotification {
  public:
    static constexpr const char* notificationName =
        VKD_NOTIFICATION_NAME(VKDDataUploadsNotification);
    const std::optional<std::string>& fileReferenceId() const { return fileReferenceId_; }

  protected:
    // The name is a parameter because this constructor cannot see the constant of the derived
    // class; using `notificationName` here would give each subclass the base's name.
    VKDDataUploadsNotification(std::string name, std::optional<std::string> fileReferenceId)
        : VKDNotification(std::move(name)), fileReferenceId_(std::move(fileReferenceId)) {}

  private:
    std::optional<std::string> fileReferenceId_;
};

class VKDDataUploadAddedNotification final : public VKDDataUploadsNotification {
  public:
    static constexpr const char* notificationName =
        VKD_NOTIFICATION_NAME(VKDDataUploadAddedNotification);
    explicit VKDDataUploadAddedNotification(std::string fileReferenceId)
        : VKDDataUploadsNotification(notificationName, std::move(fileReferenceId)) {}
};

class VKDDataUploadDeletedNotification final : public VKDDataUploadsNotification {
  public:
    static constexpr const char* notificationName =
        VKD_NOTIFICATION_NAME(VKDDataUploadDeletedNotification);
    explicit VKDDataUploadDeletedNotification(std::string fileReferenceId)
        : VKDDataUploadsNotification(notificationName, std::move(fileReferenceId)) {}
};

class VKDDataUploadModifiedNotification final : public VKDDataUploadsNotification {
  public:
    static constexpr const char* notificationName =
        VKD_NOTIFICATION_NAME(VKDDataUploadModifiedNotification);
    VKDDataUploadModifiedNotification(std::string fileReferenceId, VKDDataUploadInfoStatus status)
        : VKDDataUploadsNotification(notificationName, std::move(fileReferenceId)),
          status_(status) {}
    VKDDataUploadInfoStatus status() const { return status_; }

  private:
    // A copy taken when the notification is made: it tells what the change was, while the row may
    // have moved on by the time an observer reads it.
    VKDDataUploadInfoStatus status_;
};

class VKDUploadingCompletedNotification final : public VKDDataUploadsNotification {
  public:
    static constexpr const char* notificationName =
        VKD_NOTIFICATION_NAME(VKDUploadingCompletedNotification);
    VKDUploadingCompletedNotification()
        : VKDDataUploadsNotification(notificationName, std::nullopt) {}
};

// Lets a handler treat both kinds of failure as one type: it reads error(), then tells a single
// file from a batch by whether fileReferenceId() holds a value.
class VKDUploadFailedNotification : public VKDDataUploadsNotification {
  public:
    static constexpr const char* notificationName =
        VKD_NOTIFICATION_NAME(VKDUploadFailedNotification);
    const VKDDataUploadError& error() const { return error_; }

  protected:
    VKDUploadFailedNotification(std::string name, std::optional<std::string> fileReferenceId,
                                VKDDataUploadError error)
        : VKDDataUploadsNotification(std::move(name), std::move(fileReferenceId)),
          error_(std::move(error)) {}

  private:
    VKDDataUploadError error_;
};

// The runner posts this for trouble with one file on this side, such as a stored file that yields
// no URL or a row that cannot be written.
class VKDDataUploadFailedNotification final : public VKDUploadFailedNotification {
  public:
    static constexpr const char* notificationName =
        VKD_NOTIFICATION_NAME(VKDDataUploadFailedNotification);
    VKDDataUploadFailedNotification(std::string fileReferenceId, VKDDataUploadError error)
        : VKDUploadFailedNotification(notificationName, std::move(fileReferenceId),
                                      std::move(error)) {}
};

// Has no file reference even where one upload caused it: the runner's failUpload() posts this
// class, and the message is then also in the details of that upload's row.
class VKDBatchUploadFailedNotification final : public VKDUploadFailedNotification {
  public:
    static constexpr const char* notificationName =
        VKD_NOTIFICATION_NAME(VKDBatchUploadFailedNotification);
    explicit VKDBatchUploadFailedNotification(VKDDataUploadError error)
        : VKDUploadFailedNotification(notificationName, std::nullopt, std::move(error)) {}
};
