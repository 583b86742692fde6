#pragma once
// Plays a sound file on the process's clock: the file is decoded (through FFmpeg) when the player
// is made, playing moves through it as the clock moves, and the delegate hears of the end when
// the clock reaches it. Meters read the decoded samples. Main thread only.

#include <filesystem>
#include <memory>
#include <optional>
#include <vector>

#include "Platform/Foundation/Clock.h"
#include "Platform/Foundation/Error.h"

class AVAudioPlayer;
class DispatchWorkItem;

class AVAudioPlayerDelegate {
  public:
    virtual ~AVAudioPlayerDelegate() = default;
    virtual void audioPlayerDidFinishPlaying(AVAudioPlayer& player, bool successfully) = 0;
    virtual void audioPlayerDecodeErrorDidOccur(AVAudioPlayer& player, ErrorPtr error) = 0;
};

class AVAudioPlayer : public std::enable_shared_from_this<AVAudioPlayer> {
  public:
    // Throws the decoder's Error for a file that holds no sound it can play.
    static std::shared_ptr<AVAudioPlayer> make(const std::filesystem::path& url);
    AVAudioPlayer(int sampleRate, int channels, std::vector<float> samples);
    ~AVAudioPlayer();

    std::shared_ptr<AVAudioPlayerDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<AVAudioPlayerDelegate> delegate) {
        delegate_ = std::move(delegate);
    }
    bool isMeteringEnabled() const { return meteringEnabled_; }
    void setMeteringEnabled(bool enabled) { meteringEnabled_ = enabled; }

    double duration() const;
    bool prepareToPlay() { return true; }
    bool play();
    void pause();
    // Stops where it is; play goes on from there.
    void stop();
    bool isPlaying() const { return since_.has_value(); }
    double currentTime() const;
    void setCurrentTime(double seconds);

    void updateMeters();
    float averagePowerForChannel(int channel) const;
    float peakPowerForChannel(int channel) const;

  private:
    void scheduleEnd();

    int sampleRate_;
    int channels_;
    std::vector<float> samples_;
    std::weak_ptr<AVAudioPlayerDelegate> delegate_;
    bool meteringEnabled_ = false;
    double position_ = 0;
    std::optional<Clock::TimePoint> since_;
    double meteredUpTo_ = 0;
    float averagePower_ = -160;
    float peakPower_ = -160;
    std::shared_ptr<DispatchWorkItem> end_;
};
