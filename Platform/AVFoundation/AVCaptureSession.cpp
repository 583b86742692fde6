/*
 * Connects one camera to metadata outputs and preview layers. Changes to the inputs, the running
 * state or a committed configuration end in attachCamera, which brings the attached device in line
 * with what the session now wants. The device then calls cameraDidCapture, which copies the lists
 * under the lock and works on the copies: pictures go to the previews on the main queue, and the
 * objects read from them go to each output, which filters them and tells its delegate on the
 * delegate's own queue. Devices and outputs are called with the session's mutex released.
 */
#include "Platform/AVFoundation/AVCaptureSession.h"

#include <algorithm>

#include "Platform/AVFoundation/AVCaptureVideoPreviewLayer.h"
#include "Platform/AVFoundation/MachineReadableCodes.h"
#include "Platform/Foundation/Dispatch.h"
#include "Platform/Foundation/Mutex.h"
#include "Platform/Foundation/NoDestructor.h"
#include "Platform/Foundation/Precondition.h"

namespace {

// What the simulated camera recognises, code types first.
const std::vector<AVMetadataObjectType>& recognisedTypes() {
    // Never destroyed: the camera's queue may still read it while the process exits.
    static const NoDestructor<std::vector<AVMetadataObjectType>> types(
        std::vector<AVMetadataObjectType>{
            AVMetadataObjectTypeAztecCode,
            AVMetadataObjectTypeCode128Code,
            AVMetadataObjectTypeCode39Code,
            AVMetadataObjectTypeCode39Mod43Code,
            AVMetadataObjectTypeCode93Code,
            AVMetadataObjectTypeDataMatrixCode,
            AVMetadataObjectTypeEAN13Code,
            AVMetadataObjectTypeEAN8Code,
            AVMetadataObjectTypeInterleaved2of5Code,
            AVMetadataObjectTypeITF14Code,
            AVMetadataObjectTypePDF417Code,
            AVMetadataObjectTypeQRCode,
            AVMetadataObjectTypeUPCECode,
            AVMetadataObjectTypeCodabarCode,
            AVMetadataObjectTypeGS1DataBarCode,
            AVMetadataObjectTypeFace,
        });
    return *types;
}

template <class T, class U>
bool contains(const std::vector<T>& list, const U& item) {
    return std::find(list.begin(), list.end(), item) != list.end();
}

}  // namespace

std::vector<AVMetadataObjectType> AVCaptureMetadataOutput::availableMetadataObjectTypes() const {
    std::shared_ptr<AVCaptureSession> session;
    {
        veltra::MutexLock lock(mutex_);
        // Only the pointer is taken under the lock. Asking the session for its camera locks the
        // session's own mutex, and the two are not held together here.
        session = session_.lock();
    }
    // Depends on the inputs, not on whether the session runs. The output must have been added to a
    // session with a camera input before any type is available.
    if (!session || !session->camera())
        return {};
    return recognisedTypes();
}

std::vector<AVMetadataObjectType> AVCaptureMetadataOutput::metadataObjectTypes() const {
    veltra::MutexLock lock(mutex_);
    return types_;
}

void AVCaptureMetadataOutput::setMetadataObjectTypes(std::vector<AVMetadataObjectType> types) {
    // Fetched before locking, as it takes mutex_ too. Until the output is in a session with a
    // camera, the available list is empty, so any type requested fails the precondition; an empty
    // request passes.
    const auto available = availableMetadataObjectTypes();
    for (const auto& type : types) {
        veltra::precondition(contains(available, type),
                             "Unsupported type found - use -availableMetadataObjectTypes");
    }
    veltra::MutexLock lock(mutex_);
    types_ = std::move(types);
}

void AVCaptureMetadataOutput::setMetadataObjectsDelegate(
    std::weak_ptr<AVCaptureMetadataOutputObjectsDelegate> delegate,
    std::shared_ptr<DispatchQueue> queue) {
    veltra::MutexLock lock(mutex_);
    // Set under one lock, so deliver cannot pair a new delegate with an old queue.
    delegate_ = std::move(delegate);
    queue_ = std::move(queue);
}

void AVCaptureMetadataOutput::setSession(std::weak_ptr<AVCaptureSession> session) {
    veltra::MutexLock lock(mutex_);
    // Weak, because the session owns its outputs and a strong link back would keep both alive.
    session_ = std::move(session);
}

void AVCaptureMetadataOutput::deliver(std::vector<std::shared_ptr<const AVMetadataObject>> objects,
                                      bool filter,
                                      std::shared_ptr<AVCaptureConnection> connection) {
    std::weak_ptr<AVCaptureMetadataOutputObjectsDelegate> delegate;
    std::shared_ptr<DispatchQueue> queue;
    {
        veltra::MutexLock lock(mutex_);
        if (filter) {
            // With no types requested, everything from a frame is removed and nothing is reported.
            std::erase_if(objects, [&](const auto& object) REQUIRES(mutex_) {
                return !contains(types_, object->type());
            });
        }
        delegate = delegate_;
        queue = queue_;
    }
    // A frame without requested objects is not reported; a batch given as it is always is.
    if (!queue || (filter && objects.empty()))
        return;
    // The output is kept alive until the block runs, but the delegate is not: one released in the
    // meantime is skipped. The delegate told is the one set when the objects were delivered, even
    // if it has been replaced since.
    queue->async([self = shared_from_this(), delegate = std::move(delegate),
                  objects = std::move(objects), connection = std::move(connection)] {
        if (auto told = delegate.lock())
            told->metadataOutput(*self, objects, *connection);
    });
}

AVCaptureSession::AVCaptureSession()
    : captureQueue_(DispatchQueue::make("com.veltra.platform.AVCaptureSession")) {}

AVCaptureSession::~AVCaptureSession() {
    // The session holds its camera strongly while the camera holds the session weakly, so this
    // only clears the entry left in the device's list.
    if (attachedCamera_)
        attachedCamera_->detach(this);
}

void AVCaptureSession::beginConfiguration() {
    veltra::MutexLock lock(mutex_);
    // Pairs may nest: after two begins the first commit leaves the depth at 1, and a camera is
    // attached only after the second.
    ++configurationDepth_;
}

void AVCaptureSession::commitConfiguration() {
    {
        veltra::MutexLock lock(mutex_);
        veltra::precondition(configurationDepth_ > 0,
                             "commitConfiguration called without beginConfiguration");
        --configurationDepth_;
    }
    attachCamera();
}

bool AVCaptureSession::canAddInput(const std::shared_ptr<AVCaptureInput>& input) const {
    veltra::MutexLock lock(mutex_);
    // A session takes a single input; another can be added only after the first is removed.
    return input && !contains(inputs_, input) && inputs_.empty();
}

void AVCaptureSession::addInput(std::shared_ptr<AVCaptureInput> input) {
    veltra::precondition(canAddInput(input), "Cannot add the input to the session.");
    {
        veltra::MutexLock lock(mutex_);
        inputs_.push_back(std::move(input));
    }
    attachCamera();
}

void AVCaptureSession::removeInput(const std::shared_ptr<AVCaptureInput>& input) {
    {
        veltra::MutexLock lock(mutex_);
        std::erase(inputs_, input);
    }
    // Removing an input that is not there leaves the wanted camera unchanged, so this call then
    // does nothing.
    attachCamera();
}

std::vector<std::shared_ptr<AVCaptureInput>> AVCaptureSession::inputs() const {
    veltra::MutexLock lock(mutex_);
    return inputs_;
}

bool AVCaptureSession::canAddOutput(const std::shared_ptr<AVCaptureOutput>& output) const {
    veltra::MutexLock lock(mutex_);
    return output && !contains(outputs_, output);
}

void AVCaptureSession::addOutput(std::shared_ptr<AVCaptureOutput> output) {
    veltra::precondition(canAddOutput(output), "Cannot add the output to the session.");
    // The link back needs a session owned by a shared_ptr; otherwise weak_from_this is empty and
    // the output finds no camera.
    if (auto metadata = std::dynamic_pointer_cast<AVCaptureMetadataOutput>(output))
        metadata->setSession(weak_from_this());
    veltra::MutexLock lock(mutex_);
    outputs_.push_back(std::move(output));
}

std::vector<std::shared_ptr<AVCaptureOutput>> AVCaptureSession::outputs() const {
    veltra::MutexLock lock(mutex_);
    return outputs_;
}

void AVCaptureSession::startRunning() {
    {
        veltra::MutexLock lock(mutex_);
        running_ = true;
    }
    // Starting a session that already runs is harmless, as attachCamera finds the camera in place.
    attachCamera();
}

void AVCaptureSession::stopRunning() {
    {
        veltra::MutexLock lock(mutex_);
        running_ = false;
    }
    attachCamera();
}

bool AVCaptureSession::isRunning() const {
    veltra::MutexLock lock(mutex_);
    return running_;
}

std::shared_ptr<AVCaptureDevice> AVCaptureSession::camera() const {
    veltra::MutexLock lock(mutex_);
    for (const auto& input : inputs_) {
        // Inputs of other kinds are passed over. The answer ignores whether the session runs;
        // attachCamera applies that condition.
        if (auto device = std::dynamic_pointer_cast<AVCaptureDeviceInput>(input))
            return device->device();
    }
    return nullptr;
}

// The camera sees for the session only while it runs with the configuration committed.
void AVCaptureSession::attachCamera() {
    auto wanted = camera();
    std::shared_ptr<AVCaptureDevice> previous;
    {
        veltra::MutexLock lock(mutex_);
        if (!running_ || configurationDepth_ > 0)
            wanted = nullptr;
        // The device appends a session without looking for duplicates, so attaching again would
        // deliver each frame twice.
        if (wanted == attachedCamera_)
            return;
        // Recorded before attach is called: a device with a scene may film its first frame inside
        // attach, and cameraDidCapture drops frames from any camera other than attachedCamera_.
        previous = std::exchange(attachedCamera_, wanted);
    }
    // Done without the lock, because that first frame comes back into this session on the same
    // thread and takes mutex_. The old camera is let go before the new one joins.
    if (previous)
        previous->detach(this);
    if (wanted)
        wanted->attach(shared_from_this());
}

void AVCaptureSession::addPreviewLayer(const std::shared_ptr<AVCaptureVideoPreviewLayer>& layer) {
    veltra::MutexLock lock(mutex_);
    previewLayers_.push_back(layer);
}

void AVCaptureSession::removePreviewLayer(const AVCaptureVideoPreviewLayer* layer) {
    veltra::MutexLock lock(mutex_);
    // Entries whose layer is already gone are cleared along with the one named.
    std::erase_if(previewLayers_, [layer](const auto& weak) {
        auto strong = weak.lock();
        return !strong || strong.get() == layer;
    });
}

void AVCaptureSession::cameraDidCapture(
    const AVCaptureDevice& camera, std::shared_ptr<const UIImage> frame,
    std::optional<std::vector<std::shared_ptr<const AVMetadataObject>>> batch) {
    std::shared_ptr<AVCaptureInput> input;
    std::vector<std::shared_ptr<AVCaptureMetadataOutput>> outputs;
    std::vector<std::weak_ptr<AVCaptureVideoPreviewLayer>> previews;
    {
        veltra::MutexLock lock(mutex_);
        // A device calls from a copy of its session list, so a frame can still arrive just after
        // the session has detached or switched cameras.
        if (attachedCamera_.get() != &camera)
            return;
        for (const auto& candidate : inputs_) {
            if (auto device = std::dynamic_pointer_cast<AVCaptureDeviceInput>(candidate);
                device && device->device().get() == &camera)
                input = candidate;
        }
        for (const auto& output : outputs_) {
            if (auto metadata = std::dynamic_pointer_cast<AVCaptureMetadataOutput>(output))
                outputs.push_back(std::move(metadata));
        }
        // The layers are copied as weak pointers, so a queued frame does not keep a removed layer
        // alive.
        previews = previewLayers_;
    }
    if (batch) {
        // A batch skips the capture queue and the type filter, so it may be reported before a
        // frame captured earlier. Each output gets its own copy.
        for (const auto& output : outputs)
            output->deliver(*batch, false, std::make_shared<AVCaptureConnection>(input, output));
        return;
    }
    // Codes are read on the capture queue; the frame shows before its objects are reported, both
    // on the main queue.
    captureQueue_->async([input = std::move(input), outputs = std::move(outputs),
                          previews = std::move(previews), frame = std::move(frame)] {
        if (!frame)
            return;
        // Previews and frame are copied into the block, since the frame is still needed below for
        // reading.
        DispatchQueue::main()->async([previews, frame] {
            for (const auto& weak : previews) {
                if (auto layer = weak.lock())
                    layer->display(frame);
            }
        });
        // Read once for all outputs, each of which then filters its own copy: from a picture with
        // a QR code and an EAN-13 code, an output that asked only for QR reports just that one.
        const auto objects = MachineReadableCodes::read(*frame);
        for (const auto& output : outputs)
            output->deliver(objects, true, std::make_shared<AVCaptureConnection>(input, output));
    });
}
