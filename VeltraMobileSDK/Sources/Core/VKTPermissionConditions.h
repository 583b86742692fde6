#pragma once
// Conditions that hold an operation back until the user has granted a device permission: camera,
// contacts, calendar, microphone, photo library and location. Each brings a permission operation
// that prompts when nothing is decided yet, then checks the authorisation. Permission operations
// and alerts share one exclusivity category (VKTAlertType), so one prompt or alert shows at a
// time; a prompt left unanswered gives up after requestTimeout() seconds, so that it cannot hold
// every later alert back.

#include <string>

#include "Platform/AVFoundation/AVCaptureDevice.h"
#include "Platform/CoreLocation/CLLocationManager.h"
#include "Platform/Permissions/CNContactStore.h"
#include "Platform/Permissions/EKEventStore.h"
#include "VeltraMobileSDK/Sources/Core/VKTOperationCondition.h"

// The marker of the category that serialises permission prompts and alerts.
struct VKTAlertType {
    static constexpr std::string_view vktTypeName = "VKTAlertType";
};

// How long a permission operation waits for the user's answer.
class VKTPermissionRequest {
  public:
    static double timeout();
    static void setTimeout(double seconds);
};

class VKTCameraCondition : public VKTNamedCondition<VKTCameraCondition> {
  public:
    static constexpr std::string_view vktTypeName = "VKTCameraCondition";
    explicit VKTCameraCondition(AVMediaType mediaType) : mediaType_(std::move(mediaType)) {}
    const AVMediaType& mediaType() const { return mediaType_; }

    std::shared_ptr<Operation> dependencyForOperation(
        const std::shared_ptr<VKTOperation>&) const override;
    void evaluateForOperation(const std::shared_ptr<VKTOperation>&,
                              Completion completion) const override;

  private:
    AVMediaType mediaType_;
};

class VKTContactsCondition : public VKTNamedCondition<VKTContactsCondition> {
  public:
    static constexpr std::string_view vktTypeName = "VKTContactsCondition";
    static constexpr const char* entityTypeKey = "CNEntityType";
    explicit VKTContactsCondition(CNEntityType entityType) : entityType_(entityType) {}
    CNEntityType entityType() const { return entityType_; }

    std::shared_ptr<Operation> dependencyForOperation(
        const std::shared_ptr<VKTOperation>&) const override;
    void evaluateForOperation(const std::shared_ptr<VKTOperation>&,
                              Completion completion) const override;

  private:
    CNEntityType entityType_;
};

class VKTCalendarCondition : public VKTNamedCondition<VKTCalendarCondition> {
  public:
    static constexpr std::string_view vktTypeName = "VKTCalendarCondition";
    static constexpr const char* entityTypeKey = "EKEntityType";
    explicit VKTCalendarCondition(EKEntityType entityType) : entityType_(entityType) {}
    EKEntityType entityType() const { return entityType_; }

    std::shared_ptr<Operation> dependencyForOperation(
        const std::shared_ptr<VKTOperation>&) const override;
    void evaluateForOperation(const std::shared_ptr<VKTOperation>&,
                              Completion completion) const override;

  private:
    EKEntityType entityType_;
};

class VKTMicrophoneCondition : public VKTNamedCondition<VKTMicrophoneCondition> {
  public:
    static constexpr std::string_view vktTypeName = "VKTMicrophoneCondition";

    std::shared_ptr<Operation> dependencyForOperation(
        const std::shared_ptr<VKTOperation>&) const override;
    void evaluateForOperation(const std::shared_ptr<VKTOperation>&,
                              Completion completion) const override;
};

class VKTPhotosCondition : public VKTNamedCondition<VKTPhotosCondition> {
  public:
    static constexpr std::string_view vktTypeName = "VKTPhotosCondition";

    std::shared_ptr<Operation> dependencyForOperation(
        const std::shared_ptr<VKTOperation>&) const override;
    void evaluateForOperation(const std::shared_ptr<VKTOperation>&,
                              Completion completion) const override;
};

class VKTLocationCondition : public VKTNamedCondition<VKTLocationCondition> {
  public:
    enum class UsageType { whenInUse, always };

    static constexpr std::string_view vktTypeName = "VKTLocationCondition";
    static constexpr const char* locationServicesEnabledKey = "CLLocationServicesEnabled";
    static constexpr const char* authorizationStatusKey = "CLAuthorizationStatus";

    explicit VKTLocationCondition(UsageType usage) : usage_(usage) {}
    UsageType usage() const { return usage_; }

    std::shared_ptr<Operation> dependencyForOperation(
        const std::shared_ptr<VKTOperation>&) const override;
    void evaluateForOperation(const std::shared_ptr<VKTOperation>&,
                              Completion completion) const override;

  private:
    UsageType usage_;
};
