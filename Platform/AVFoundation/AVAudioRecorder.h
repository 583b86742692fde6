#pragma once
// Records the simulated microphone (AudioInput.h) into an AAC file (".m4a") on the process's
// clock: time recorded is time the clock moved while recording, and the sound of that time is
// encoded as the recording is paused, stopped or metered. A recording limited by
// recordForDuration stops when the clock reaches the limit and tells its delegate, as stop()
// does. Main thread only.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <vector>

#include "Platform/Foundation/Clock.h"
#include "Platform/Foundation/Error.h"

class AVAudioRecorder;
class DispatchWorkItem;
namespace MediaCoding {
class MediaWriter;
}

inline constexpr const char* AVFormatIDKey = "AVFormatIDKey";
inline constexpr const char* AVSampleRateKey = "AVSampleRateKey";
inline constexpr const char* AVNumberOfChannelsKey = "AVNumberOfChannelsKey";
inline constexpr const char* AVEncoderAudioQualityKey = "AVEncoderAudioQualityKey";
// Four-character codes of audio formats.
inline constexpr std::uint32_t kAudioFormatMPEG4AAC = 0x61616320;  // 'aac '
inline constexpr std::int64_t AVAudioQualityMedium = 0x40;

class AVAudioRecorderDelegate {
  public:
    virtual ~AVAudioRecorderDelegate() = default;
    virtual void audioRecorderDidFinishRecording(AVAudioRecorder& recorder, bool successfully) = 0;
    virtual void audioRecorderEncodeErrorDidOccur(AVAudioRecorder& recorder, ErrorPtr error) = 0;
};

class AVAudioRecorder : public std::enable_shared_from_this<AVAudioRecorder> {
  public:
    // Throws an Error for settings it cannot record with (only AAC is supported) or a file it
    // cannot write.
    static std::shared_ptr<AVAudioRecorder> make(std::filesystem::path url,
                                                 const UserInfo& settings);
    AVAudioRecorder(std::filesystem::path url, int sampleRate, int channels);
    ~AVAudioRecorder();

    const std::filesystem::path& url() const { return url_; }
    std::shared_ptr<AVAudioRecorderDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<AVAudioRecorderDelegate> delegate) {
        delegate_ = std::move(delegate);
    }
    bool isMeteringEnabled() const { return meteringEnabled_; }
    void setMeteringEnabled(bool enabled) { meteringEnabled_ = enabled; }

    // Creates the file (replacing one at the URL); false when it cannot be written.
    bool prepareToRecord();
    bool record();
    // Records `duration` seconds more, then stops as stop() does. False for a duration that is not
    // positive.
    bool recordForDuration(double duration);
    void pause();
    // Ends the file and tells the delegate.
    void stop();
    bool isRecording() const { return state_ == State::recording; }
    // Seconds recorded, while recording or paused; 0 once stopped.
    double currentTime() const;
    bool deleteRecording();

    // The level of what was recorded since the previous update, in decibels (-160 silent, 0 the
    // loudest); -160 without metering.
    void updateMeters();
    float averagePowerForChannel(int channel) const;
    float peakPowerForChannel(int channel) const;

  private:
    enum class State { idle, prepared, recording, paused, stopped };
    double recordedSeconds() const;
    // Encodes the sound of the time recorded and not yet written.
    void catchUp();
    void finishFile(bool successfully);
    void reportEncodeError(ErrorPtr error);

    std::filesystem::path url_;
    int sampleRate_;
    int channels_;
    std::weak_ptr<AVAudioRecorderDelegate> delegate_;
    bool meteringEnabled_ = false;
    State state_ = State::idle;
    std::unique_ptr<MediaCoding::MediaWriter> writer_;
    double accumulated_ = 0;  // seconds recorded before the running part
    std::optional<Clock::TimePoint> runningSince_;
    std::int64_t samplesWritten_ = 0;
    std::int64_t meteredUpTo_ = 0;
    std::vector<float> sinceMetering_;
    float averagePower_ = -160;
    float peakPower_ = -160;
    std::shared_ptr<DispatchWorkItem> limit_;
};
