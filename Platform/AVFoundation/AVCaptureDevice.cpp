/*
 * Keeps one process-wide list of simulated cameras and passes what each one sees to the sessions
 * attached to it. Frames come from captureFrame or, while a scene is set and a session is
 * attached, from a filming loop that reschedules itself on a queue. A device holds its sessions
 * weakly and calls them with its own mutex released, because a session takes its own lock in the
 * callback. Focus settings are guarded by a configuration flag that must be set first.
 */
#include "Platform/AVFoundation/AVCaptureDevice.h"

#include <algorithm>

#include "Platform/AVFoundation/AVCaptureSession.h"
#include "Platform/Foundation/Dispatch.h"
#include "Platform/Foundation/Error.h"
#include "Platform/Foundation/Mutex.h"
#include "Platform/Foundation/NoDestructor.h"
#include "Platform/Foundation/Precondition.h"

namespace {

constexpr const char* errorDomain = "AVFoundationErrorDomain";
// The platform's codes for a device that cannot be opened or configured now.
constexpr std::int64_t deviceNotAvailable = -11814;
constexpr std::int64_t deviceLockFailed = -11817;
constexpr std::size_t maximumCameras = 2;

// Any media type other than audio is treated as the camera.
Permission permission(const AVMediaType& mediaType) {
    return mediaType == AVMediaTypeAudio ? Permission::microphone : Permission::camera;
}

struct Cameras {
    veltra::Mutex mutex;
    std::vector<std::shared_ptr<AVCaptureDevice>> devices GUARDED_BY(mutex);
    // Counts every device ever made, not those listed. It numbers the unique IDs and tells
    // cameras() whether the list has been filled before.
    int made GUARDED_BY(mutex) = 0;
};

Cameras& cameraList() {
    static NoDestructor<Cameras> cameras;
    return *cameras;
}

}  // namespace

AVAuthorizationStatus AVCaptureDevice::authorizationStatus(const AVMediaType& mediaType) {
    switch (PermissionCenter::shared().status(permission(mediaType))) {
        case PermissionStatus::notDetermined:
            return AVAuthorizationStatus::notDetermined;
        case PermissionStatus::restricted:
            return AVAuthorizationStatus::restricted;
        case PermissionStatus::authorized:
            return AVAuthorizationStatus::authorized;
        // Any status not named above reads as denied.
        default:
            return AVAuthorizationStatus::denied;
    }
}

void AVCaptureDevice::requestAccess(const AVMediaType& mediaType,
                                    UniqueFunction<void(bool)> completion) {
    auto& center = PermissionCenter::shared();
    const Permission kind = permission(mediaType);
    // Once decided, the completion runs at once, inside this call. Only an undecided permission
    // goes through the prompt.
    if (center.status(kind) != PermissionStatus::notDetermined) {
        completion(center.status(kind) == PermissionStatus::authorized);
        return;
    }
    center.prompt(kind, [completion = std::move(completion)](PermissionStatus status) mutable {
        completion(status == PermissionStatus::authorized);
    });
}

void AVCaptureDevice::setCameras(std::vector<Camera> cameras) {
    if (cameras.size() > maximumCameras)
        cameras.resize(maximumCameras);
    auto& list = cameraList();
    std::vector<std::shared_ptr<AVCaptureDevice>> devices;
    std::vector<std::shared_ptr<AVCaptureDevice>> replaced;
    {
        veltra::MutexLock lock(list.mutex);
        for (auto& camera : cameras) {
            // Numbers are never reused: if the first list held qx-camera-1, replacing it with two
            // cameras gives qx-camera-2 and qx-camera-3. An ID kept from a replaced device
            // therefore matches no new one.
            devices.push_back(std::make_shared<AVCaptureDevice>(
                std::move(camera), "qx-camera-" + std::to_string(++list.made)));
        }
        replaced = std::exchange(list.devices, std::move(devices));
    }
    // Released outside the lock: a device's last owner may be a session that reaches the list.
    replaced.clear();
}

std::vector<std::shared_ptr<AVCaptureDevice>> AVCaptureDevice::cameras() {
    auto& list = cameraList();
    {
        veltra::MutexLock lock(list.mutex);
        if (list.made > 0)
            return list.devices;
    }
    // Called with the lock released, because setCameras takes the same mutex. The list is then
    // read again under a new lock.
    resetCameras();
    veltra::MutexLock lock(list.mutex);
    return list.devices;
}

AVCaptureDevice::AVCaptureDevice(Camera camera, std::string uniqueID)
    : camera_(std::move(camera)), uniqueID_(std::move(uniqueID)) {}

// The configuration lock is a plain flag with neither owner nor count: locking twice succeeds, and
// one unlock ends it. When this throws, the flag keeps its value.
void AVCaptureDevice::lockForConfiguration() {
    veltra::MutexLock lock(mutex_);
    if (camera_.failsLock) {
        throw Error(errorDomain, deviceLockFailed,
                    {{NSLocalizedDescriptionKey, std::string("Cannot lock the camera.")}});
    }
    locked_ = true;
}

void AVCaptureDevice::unlockForConfiguration() {
    veltra::MutexLock lock(mutex_);
    locked_ = false;
}

bool AVCaptureDevice::isLockedForConfiguration() const {
    veltra::MutexLock lock(mutex_);
    return locked_;
}

// Expects the caller to hold mutex_, so the flag cannot change between this check and the
// assignment that follows it. The lock is checked first, so its message wins when both conditions
// fail.
void AVCaptureDevice::requireConfigurable(bool supported, const char* what) const {
    veltra::precondition(locked_, std::string(what) + " is set without the configuration lock.");
    veltra::precondition(supported, std::string(what) + " is not supported by this camera.");
}

bool AVCaptureDevice::isSmoothAutoFocusEnabled() const {
    veltra::MutexLock lock(mutex_);
    return smoothAutoFocus_;
}

void AVCaptureDevice::setSmoothAutoFocusEnabled(bool enabled) {
    veltra::MutexLock lock(mutex_);
    requireConfigurable(camera_.smoothAutoFocusSupported, "Smooth auto-focus");
    smoothAutoFocus_ = enabled;
}

AVCaptureAutoFocusRangeRestriction AVCaptureDevice::autoFocusRangeRestriction() const {
    veltra::MutexLock lock(mutex_);
    return rangeRestriction_;
}

void AVCaptureDevice::setAutoFocusRangeRestriction(AVCaptureAutoFocusRangeRestriction restriction) {
    veltra::MutexLock lock(mutex_);
    requireConfigurable(true, "The auto-focus range");
    rangeRestriction_ = restriction;
}

CGPoint AVCaptureDevice::focusPointOfInterest() const {
    veltra::MutexLock lock(mutex_);
    return focusPoint_;
}

void AVCaptureDevice::setFocusPointOfInterest(CGPoint point) {
    veltra::MutexLock lock(mutex_);
    requireConfigurable(camera_.focusPointOfInterestSupported, "The focus point");
    focusPoint_ = point;
}

void AVCaptureDevice::attach(const std::shared_ptr<AVCaptureSession>& session) {
    bool starts = false;
    {
        veltra::MutexLock lock(mutex_);
        std::erase_if(sessions_, [](const auto& weak) { return weak.expired(); });
        sessions_.push_back(session);
        // The exchange returns the old value, so only the caller that finds filming_ false starts
        // a loop. When two sessions attach in turn, the first starts it and the second joins at
        // the next frame. Without a scene the exchange is not reached and filming_ stays as it
        // was.
        starts = scene_ && !std::exchange(filming_, true);
    }
    // Outside the lock, since filmScene takes mutex_ itself and films the first frame within this
    // call.
    if (starts)
        filmScene(weak_from_this());
}

void AVCaptureDevice::setScene(std::shared_ptr<const UIImage> scene) {
    bool starts = false;
    {
        veltra::MutexLock lock(mutex_);
        scene_ = std::move(scene);
        // A loop that is already running picks up the new scene at its next frame. Setting no
        // scene starts nothing, and a running loop ends itself when it next looks.
        starts = scene_ && !sessions_.empty() && !std::exchange(filming_, true);
    }
    if (starts)
        filmScene(weak_from_this());
}

// One frame of the scene now, the next a tenth of a second later, while a session runs.
void AVCaptureDevice::filmScene(std::weak_ptr<AVCaptureDevice> weakSelf) {
    static NoDestructor<std::shared_ptr<DispatchQueue>> camera(
        DispatchQueue::make("com.veltra.platform.AVCaptureDevice.scene"));
    // Holds the device for the length of this frame, as its other owners may let go meanwhile.
    auto self = weakSelf.lock();
    if (!self)
        return;
    std::shared_ptr<const UIImage> scene;
    {
        veltra::MutexLock lock(mutex_);
        std::erase_if(sessions_, [](const auto& weak) { return weak.expired(); });
        // filming_ is cleared under the same lock that found nothing to film. An attach or
        // setScene that comes later sees false and starts a new loop; clearing it after unlocking
        // could leave a scene with no loop.
        if (!scene_ || sessions_.empty()) {
            filming_ = false;
            return;
        }
        scene = scene_;
    }
    captureFrame(std::move(scene));
    (*camera)->asyncAfter(std::chrono::milliseconds(100), [weakSelf] {
        // The pending step holds the device weakly, so filming ends by itself once the device is
        // gone.
        if (auto device = weakSelf.lock())
            device->filmScene(weakSelf);
    });
}

void AVCaptureDevice::detach(const AVCaptureSession* session) {
    veltra::MutexLock lock(mutex_);
    // When a session detaches from its destructor, its weak pointer has already expired and cannot
    // be compared. Removing expired entries along with the matching one covers that case.
    std::erase_if(sessions_, [session](const auto& weak) {
        auto strong = weak.lock();
        return !strong || strong.get() == session;
    });
}

// Returns strong references, so each session outlives its callback even if its owner drops it
// after the lock is released.
std::vector<std::shared_ptr<AVCaptureSession>> AVCaptureDevice::runningSessions() const {
    std::vector<std::shared_ptr<AVCaptureSession>> sessions;
    veltra::MutexLock lock(mutex_);
    for (const auto& weak : sessions_) {
        if (auto session = weak.lock())
            sessions.push_back(std::move(session));
    }
    return sessions;
}

// Passing no batch marks this as a picture whose codes are still to be read.
void AVCaptureDevice::captureFrame(std::shared_ptr<const UIImage> frame) {
    for (const auto& session : runningSessions())
        session->cameraDidCapture(*this, frame, std::nullopt);
}

void AVCaptureDevice::captureMetadata(
    std::vector<std::shared_ptr<const AVMetadataObject>> objects) {
    // The batch is present even when objects is empty, which is how a report of no objects differs
    // from a frame.
    for (const auto& session : runningSessions())
        session->cameraDidCapture(*this, nullptr, objects);
}

AVCaptureDeviceDiscoverySession::AVCaptureDeviceDiscoverySession(
    std::vector<AVCaptureDeviceType> deviceTypes, AVMediaType mediaType,
    AVCaptureDevicePosition position) {
    const bool wideAngle =
        std::find(deviceTypes.begin(), deviceTypes.end(),
                  AVCaptureDeviceTypeBuiltInWideAngleCamera) != deviceTypes.end();
    // Without the wide-angle type and video together, the result stays empty.
    if (!wideAngle || mediaType != AVMediaTypeVideo)
        return;
    // The matches are fixed here; a later setCameras does not change them. With a single back
    // camera, asking for the front finds none.
    for (auto& camera : AVCaptureDevice::cameras()) {
        if (position == AVCaptureDevicePosition::unspecified || camera->position() == position)
            devices_.push_back(std::move(camera));
    }
}

std::shared_ptr<AVCaptureDeviceInput> AVCaptureDeviceInput::make(
    std::shared_ptr<AVCaptureDevice> device) {
    // A missing device gives the same error as a camera set to fail.
    if (!device || device->simulation().failsInput) {
        throw Error(errorDomain, deviceNotAvailable,
                    {{NSLocalizedDescriptionKey, std::string("Cannot Record")}});
    }
    return std::make_shared<AVCaptureDeviceInput>(std::move(device));
}
