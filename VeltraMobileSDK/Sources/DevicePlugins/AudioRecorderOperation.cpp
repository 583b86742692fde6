/*
 * Runs the recorder screen as an asynchronous operation and turns each way of leaving it into one
 * finish. execute moves to the main queue, presents the screen and makes this object the delegate
 * of both the screen and its presentation controller. The delegate callbacks then end the
 * operation, with a URL or without a result. The mutex guards only the controller pointer.
 */
#include "VeltraMobileSDK/Sources/DevicePlugins/AudioRecorderOperation.h"

#include "Platform/Foundation/Dispatch.h"
#include "Platform/Foundation/Mutex.h"
#include "VeltraMobileSDK/Sources/Core/ReleaseOnMainThread.h"
#include "VeltraMobileSDK/Sources/Core/VKTAlertOperation.h"
#include "VeltraMobileSDK/Sources/Core/VKTOperationConditions.h"
#include "VeltraMobileSDK/Sources/Core/VKTPermissionConditions.h"
#include "VeltraMobileSDK/Sources/DevicePlugins/MediaOperationSupport.h"

AudioRecorderOperation::AudioRecorderOperation(std::weak_ptr<UIViewController> context)
    : context_(std::move(context)) {
    setName(operationName);
    addCondition(std::make_shared<VKTMutuallyExclusive<UIViewController>>());
    addCondition(std::make_shared<VKTMicrophoneCondition>());
}

AudioRecorderOperation::~AudioRecorderOperation() {
    // The last reference to the operation may go on a background thread, so the screen is handed
    // over rather than destroyed with the members.
    releaseOnMainThread(std::move(controller_));
}

std::shared_ptr<AudioRecorderController> AudioRecorderOperation::controller() const {
    veltra::MutexLock lock(mutex_);
    return controller_;
}

void AudioRecorderOperation::execute() {
    // The strong capture keeps the operation alive until the block has run.
    DispatchQueue::main()->async([self = recorder()] {
        auto context = self->context_.lock();
        if (!context) {
            logContextGone("AudioRecorderOperation");
            self->finish();
            return;
        }
        auto screen = std::make_shared<AudioRecorderController>();
        screen->setDelegate(self);
        screen->setMaximumDuration(self->maximumDuration_);
        screen->presentationController()->setDelegate(self);
        {
            // The lock covers just the assignment and is released before presenting, since
            // controller() takes the same mutex.
            veltra::MutexLock lock(self->mutex_);
            self->controller_ = screen;
        }
        context->present(screen, true);
    });
}

void AudioRecorderOperation::audioRecorderControllerDidFinishRecordingWithURL(
    AudioRecorderController& controller, const std::filesystem::path& url) {
    // Finishing waits for the dismissal to complete, so the operation lasts as long as its screen
    // is up.
    controller.dismiss(true, [self = recorder(), url] {
        self->finish(
            Result<std::vector<std::filesystem::path>>(std::vector<std::filesystem::path>{url}));
    });
}

void AudioRecorderOperation::audioRecorderControllerDidCancelRecording(
    AudioRecorderController& controller) {
    controller.discardRecording();
    controller.dismiss(true, [self = recorder()] { self->finish(); });
}

void AudioRecorderOperation::presentationControllerDidDismiss(UIPresentationController&) {
    if (auto screen = controller())
        screen->discardRecording();
    // The sheet is already gone here, so there is no dismissal to wait for.
    finish();
}

void AudioRecorderOperation::finished(const std::vector<ErrorPtr>& errors) {
    VKTResultOperation::finished(errors);
    produceSettingsAlert(*this, errors,
                         [] { return VKTAlertOperation::microphoneAccessDisabled(); });
}
