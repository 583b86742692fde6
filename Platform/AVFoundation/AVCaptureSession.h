#pragma once
// A capture session with its inputs and outputs, as the platform's: a session configured between
// beginConfiguration() and commitConfiguration() takes at most one camera input and any number of
// outputs; while it runs, its camera's frames reach its metadata outputs, which read the codes in
// them on the session's own capture queue and tell their delegates on the queue they chose, and
// its preview layers, which show the frames on the main queue. A batch of objects given as it is
// goes to the delegates' queues at once. Thread-safe.

#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "Platform/AVFoundation/AVCaptureDevice.h"
#include "Platform/AVFoundation/AVMetadataObject.h"
#include "Platform/Foundation/Mutex.h"

class AVCaptureVideoPreviewLayer;
class DispatchQueue;
class UIImage;

class AVCaptureInput {
  public:
    virtual ~AVCaptureInput() = default;
};

class AVCaptureDeviceInput : public AVCaptureInput {
  public:
    // Throws the platform's error when the camera cannot be opened.
    static std::shared_ptr<AVCaptureDeviceInput> make(std::shared_ptr<AVCaptureDevice> device);
    explicit AVCaptureDeviceInput(std::shared_ptr<AVCaptureDevice> device)
        : device_(std::move(device)) {}
    const std::shared_ptr<AVCaptureDevice>& device() const { return device_; }

  private:
    std::shared_ptr<AVCaptureDevice> device_;
};

class AVCaptureOutput {
  public:
    virtual ~AVCaptureOutput() = default;
};

// What links an input to an output for a callback.
class AVCaptureConnection {
  public:
    AVCaptureConnection(std::shared_ptr<AVCaptureInput> input,
                        std::shared_ptr<AVCaptureOutput> output)
        : input_(std::move(input)), output_(std::move(output)) {}
    const std::shared_ptr<AVCaptureInput>& input() const { return input_; }
    const std::shared_ptr<AVCaptureOutput>& output() const { return output_; }

  private:
    std::shared_ptr<AVCaptureInput> input_;
    std::shared_ptr<AVCaptureOutput> output_;
};

class AVCaptureMetadataOutput;

class AVCaptureMetadataOutputObjectsDelegate {
  public:
    virtual ~AVCaptureMetadataOutputObjectsDelegate() = default;
    virtual void metadataOutput(AVCaptureMetadataOutput& output,
                                const std::vector<std::shared_ptr<const AVMetadataObject>>& objects,
                                AVCaptureConnection& connection) = 0;
};

class AVCaptureMetadataOutput : public AVCaptureOutput,
                                public std::enable_shared_from_this<AVCaptureMetadataOutput> {
  public:
    static std::shared_ptr<AVCaptureMetadataOutput> make() {
        return std::make_shared<AVCaptureMetadataOutput>();
    }

    // The types it can recognise: every code type once the session has a camera input, none
    // before.
    std::vector<AVMetadataObjectType> availableMetadataObjectTypes() const;
    std::vector<AVMetadataObjectType> metadataObjectTypes() const;
    // A type not available stops the process, as the platform raises.
    void setMetadataObjectTypes(std::vector<AVMetadataObjectType> types);
    // The delegate is held weakly and told on `queue`.
    void setMetadataObjectsDelegate(std::weak_ptr<AVCaptureMetadataOutputObjectsDelegate> delegate,
                                    std::shared_ptr<DispatchQueue> queue);

    // The session's capture queue: reports the objects of a frame (only the requested types) or
    // of a batch given as it is.
    void deliver(std::vector<std::shared_ptr<const AVMetadataObject>> objects, bool filter,
                 std::shared_ptr<AVCaptureConnection> connection);
    void setSession(std::weak_ptr<AVCaptureSession> session);

  private:
    mutable veltra::Mutex mutex_;
    std::weak_ptr<AVCaptureSession> session_ GUARDED_BY(mutex_);
    std::vector<AVMetadataObjectType> types_ GUARDED_BY(mutex_);
    std::weak_ptr<AVCaptureMetadataOutputObjectsDelegate> delegate_ GUARDED_BY(mutex_);
    std::shared_ptr<DispatchQueue> queue_ GUARDED_BY(mutex_);
};

class AVCaptureSession : public std::enable_shared_from_this<AVCaptureSession> {
  public:
    static std::shared_ptr<AVCaptureSession> make() { return std::make_shared<AVCaptureSession>(); }
    AVCaptureSession();
    ~AVCaptureSession();

    void beginConfiguration();
    // Changes made since beginConfiguration() take effect together.
    void commitConfiguration();
    // One camera input at a time.
    bool canAddInput(const std::shared_ptr<AVCaptureInput>& input) const;
    // An input it cannot add stops the process, as the platform raises.
    void addInput(std::shared_ptr<AVCaptureInput> input);
    void removeInput(const std::shared_ptr<AVCaptureInput>& input);
    std::vector<std::shared_ptr<AVCaptureInput>> inputs() const;
    bool canAddOutput(const std::shared_ptr<AVCaptureOutput>& output) const;
    void addOutput(std::shared_ptr<AVCaptureOutput> output);
    std::vector<std::shared_ptr<AVCaptureOutput>> outputs() const;

    // Blocks until the camera runs, as the platform does: call it off the main queue.
    void startRunning();
    void stopRunning();
    bool isRunning() const;

    // The camera's frames and batches, while the session runs with it.
    void cameraDidCapture(
        const AVCaptureDevice& camera, std::shared_ptr<const UIImage> frame,
        std::optional<std::vector<std::shared_ptr<const AVMetadataObject>>> batch);
    // Preview layers showing this session join and leave.
    void addPreviewLayer(const std::shared_ptr<AVCaptureVideoPreviewLayer>& layer);
    void removePreviewLayer(const AVCaptureVideoPreviewLayer* layer);
    // The camera of the current input, if any.
    std::shared_ptr<AVCaptureDevice> camera() const;

  private:
    void attachCamera();

    mutable veltra::Mutex mutex_;
    int configurationDepth_ GUARDED_BY(mutex_) = 0;
    bool running_ GUARDED_BY(mutex_) = false;
    std::vector<std::shared_ptr<AVCaptureInput>> inputs_ GUARDED_BY(mutex_);
    std::vector<std::shared_ptr<AVCaptureOutput>> outputs_ GUARDED_BY(mutex_);
    std::vector<std::weak_ptr<AVCaptureVideoPreviewLayer>> previewLayers_ GUARDED_BY(mutex_);
    std::shared_ptr<AVCaptureDevice> attachedCamera_ GUARDED_BY(mutex_);
    // Set at construction, read-only after: not guarded.
    std::shared_ptr<DispatchQueue> captureQueue_;
};
