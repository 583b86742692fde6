#pragma once
// Gets one audio recording for the documents flow: once the microphone may be used, presents the
// recorder screen (AudioRecorderController.h) as a sheet and ends with the recording's file when
// the user uses it, or without a result when the user leaves (cancel, swipe), whose recording is
// then deleted. A refused microphone produces the settings alert.

#include <atomic>
#include <filesystem>
#include <memory>
#include <mutex>
#include <vector>

#include "Platform/Foundation/Mutex.h"
#include "VeltraMobileSDK/Sources/Core/VKTResultOperation.h"
#include "VeltraMobileSDK/Sources/DevicePlugins/AudioRecorderController.h"

class AudioRecorderOperation : public VKTResultOperation<std::vector<std::filesystem::path>>,
                               public AudioRecorderControllerDelegate,
                               public UIAdaptivePresentationControllerDelegate {
  public:
    static constexpr const char* operationName = "Audio Recorder";

    explicit AudioRecorderOperation(std::weak_ptr<UIViewController> context);
    ~AudioRecorderOperation() override;

    double maximumDuration() const { return maximumDuration_; }
    void setMaximumDuration(double seconds) { maximumDuration_ = seconds; }
    // The screen while shown.
    std::shared_ptr<AudioRecorderController> controller() const;

    void audioRecorderControllerDidFinishRecordingWithURL(
        AudioRecorderController& controller, const std::filesystem::path& url) override;
    void audioRecorderControllerDidCancelRecording(AudioRecorderController& controller) override;
    void presentationControllerDidDismiss(UIPresentationController& controller) override;

  protected:
    void execute() override;
    void finished(const std::vector<ErrorPtr>& errors) override;

  private:
    std::shared_ptr<AudioRecorderOperation> recorder() {
        return std::static_pointer_cast<AudioRecorderOperation>(shared_from_this());
    }

    const std::weak_ptr<UIViewController> context_;
    std::atomic<double> maximumDuration_{0};
    mutable veltra::Mutex mutex_;
    std::shared_ptr<AudioRecorderController> controller_ GUARDED_BY(mutex_);
};
