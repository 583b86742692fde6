#pragma once
// Capture devices: authorisation per media type (video is the camera, audio the microphone) and
// the device's cameras, simulated. A device has from none to two cameras, listed back first;
// each may fail as a real one does (its input cannot be made, its configuration cannot be
// locked). What a camera sees is handed to it as pictures, which every running session that
// uses it receives. Thread-safe.

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "Platform/Foundation/Mutex.h"
#include "Platform/Permissions/PermissionCenter.h"
#include "Platform/UIKit/CGGeometry.h"

class AVCaptureSession;
class AVMetadataObject;
class UIImage;

using AVMediaType = std::string;
inline const AVMediaType AVMediaTypeVideo = "vide";
inline const AVMediaType AVMediaTypeAudio = "soun";

using AVCaptureDeviceType = std::string;
inline const AVCaptureDeviceType AVCaptureDeviceTypeBuiltInWideAngleCamera =
    "AVCaptureDeviceTypeBuiltInWideAngleCamera";

enum class AVAuthorizationStatus : std::int64_t {
    notDetermined = 0,
    restricted = 1,
    denied = 2,
    authorized = 3
};

enum class AVCaptureDevicePosition : std::int64_t { unspecified = 0, back = 1, front = 2 };

enum class AVCaptureAutoFocusRangeRestriction : std::int64_t { none = 0, near = 1, far = 2 };

class AVCaptureDevice : public std::enable_shared_from_this<AVCaptureDevice> {
  public:
    // One simulated camera: what it offers and how it fails.
    struct Camera {
        std::string name = "Back Camera";
        AVCaptureDevicePosition position = AVCaptureDevicePosition::back;
        bool failsInput = false;
        bool failsLock = false;
        bool smoothAutoFocusSupported = true;
        bool focusPointOfInterestSupported = true;
    };

    static AVAuthorizationStatus authorizationStatus(const AVMediaType& mediaType);
    // Prompts when undecided; the completion gets whether access is granted.
    static void requestAccess(const AVMediaType& mediaType, UniqueFunction<void(bool)> completion);

    // Replaces the device's cameras (new device objects); at most two are kept. A device starts
    // with one back camera.
    static void setCameras(std::vector<Camera> cameras);
    static std::vector<std::shared_ptr<AVCaptureDevice>> cameras();
    // One back camera that fails nowhere.
    static void resetCameras() { setCameras({Camera{}}); }

    explicit AVCaptureDevice(Camera camera, std::string uniqueID);

    const std::string& uniqueID() const { return uniqueID_; }
    const std::string& localizedName() const { return camera_.name; }
    AVCaptureDevicePosition position() const { return camera_.position; }
    const Camera& simulation() const { return camera_; }
    bool hasMediaType(const AVMediaType& mediaType) const { return mediaType == AVMediaTypeVideo; }

    // Throws the platform's error when the camera cannot be configured now.
    void lockForConfiguration();
    void unlockForConfiguration();
    bool isLockedForConfiguration() const;
    // Setting a focus property needs the lock and the camera's support: anything else stops the
    // process, as the platform raises.
    bool isSmoothAutoFocusSupported() const { return camera_.smoothAutoFocusSupported; }
    bool isSmoothAutoFocusEnabled() const;
    void setSmoothAutoFocusEnabled(bool enabled);
    bool isAutoFocusRangeRestrictionSupported() const { return true; }
    AVCaptureAutoFocusRangeRestriction autoFocusRangeRestriction() const;
    void setAutoFocusRangeRestriction(AVCaptureAutoFocusRangeRestriction restriction);
    bool isFocusPointOfInterestSupported() const { return camera_.focusPointOfInterestSupported; }
    // (0.5, 0.5) until set: the middle of the picture.
    CGPoint focusPointOfInterest() const;
    void setFocusPointOfInterest(CGPoint point);

    // What the camera sees, as one frame: every running session that uses the camera reads the
    // codes in it and shows it in its previews.
    void captureFrame(std::shared_ptr<const UIImage> frame);
    // What the camera looks at while any session runs with it: captured as a frame ten times a
    // second on the clock. None: only the frames handed in.
    void setScene(std::shared_ptr<const UIImage> scene);

    // What a metadata output reports, given as it is, without a picture: objects of any type, or
    // none.
    void captureMetadata(std::vector<std::shared_ptr<const AVMetadataObject>> objects);

    // The sessions that run with this camera as input; sessions join and leave as they run.
    void attach(const std::shared_ptr<AVCaptureSession>& session);
    void detach(const AVCaptureSession* session);

  private:
    std::vector<std::shared_ptr<AVCaptureSession>> runningSessions() const;
    void requireConfigurable(bool supported, const char* what) const REQUIRES(mutex_);

    const Camera camera_;
    const std::string uniqueID_;
    mutable veltra::Mutex mutex_;
    bool locked_ GUARDED_BY(mutex_) = false;
    bool smoothAutoFocus_ GUARDED_BY(mutex_) = false;
    AVCaptureAutoFocusRangeRestriction rangeRestriction_ GUARDED_BY(mutex_) =
        AVCaptureAutoFocusRangeRestriction::none;
    CGPoint focusPoint_ GUARDED_BY(mutex_){0.5, 0.5};
    std::vector<std::weak_ptr<AVCaptureSession>> sessions_ GUARDED_BY(mutex_);
    std::shared_ptr<const UIImage> scene_ GUARDED_BY(mutex_);
    bool filming_ GUARDED_BY(mutex_) = false;

    void filmScene(std::weak_ptr<AVCaptureDevice> weakSelf);
};

// Finds the cameras of given types at a position (unspecified: any), in the platform's order.
class AVCaptureDeviceDiscoverySession {
  public:
    AVCaptureDeviceDiscoverySession(std::vector<AVCaptureDeviceType> deviceTypes,
                                    AVMediaType mediaType, AVCaptureDevicePosition position);
    const std::vector<std::shared_ptr<AVCaptureDevice>>& devices() const { return devices_; }

  private:
    std::vector<std::shared_ptr<AVCaptureDevice>> devices_;
};
