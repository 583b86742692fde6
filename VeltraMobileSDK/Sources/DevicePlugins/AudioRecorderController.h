#pragma once
// The audio recorder screen: the user records one clip (pausing and going on, at most
// maximumDuration seconds in all), listens to it, records again or hands it over. It records into
// one "REC_<milliseconds>.m4a" file of the temporary directory, shows the elapsed time and a
// scrolling level plot, and ends by telling its delegate the file or that the user left; a left
// recording is deleted. Main thread only.

#include <filesystem>
#include <memory>
#include <optional>

#include "Platform/AVFoundation/AVAudioPlayer.h"
#include "Platform/AVFoundation/AVAudioRecorder.h"
#include "Platform/UIKit/UIViewController.h"

class AudioRecorderController;
class AudioRecorderDoneButton;
class AudioRecorderPlayButton;
class AudioRecorderPlot;
class AudioRecorderRecordButton;
class AudioRecorderTimeLabel;
class UIAlertController;
class VKTTimer;

class AudioRecorderControllerDelegate {
  public:
    virtual ~AudioRecorderControllerDelegate() = default;
    // Called with the screen still shown; the delegate dismisses it.
    virtual void audioRecorderControllerDidFinishRecordingWithURL(
        AudioRecorderController& controller, const std::filesystem::path& url) = 0;
    virtual void audioRecorderControllerDidCancelRecording(AudioRecorderController& controller) = 0;
};

class AudioRecorderTicker;

class AudioRecorderTickerDelegate {
  public:
    virtual ~AudioRecorderTickerDelegate() = default;
    virtual void audioRecorderTickerDidTick(AudioRecorderTicker& ticker) = 0;
};

// The display timer: 16 ms, on the main queue, on the process clock.
class AudioRecorderTicker : public std::enable_shared_from_this<AudioRecorderTicker> {
  public:
    ~AudioRecorderTicker();
    void start();
    void stop();
    std::shared_ptr<AudioRecorderTickerDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<AudioRecorderTickerDelegate> delegate) {
        delegate_ = std::move(delegate);
    }

  private:
    std::shared_ptr<VKTTimer> timer_;
    std::weak_ptr<AudioRecorderTickerDelegate> delegate_;
};

class AudioRecorderController : public UIViewController,
                                public AVAudioRecorderDelegate,
                                public AVAudioPlayerDelegate,
                                public AudioRecorderTickerDelegate {
  public:
    enum class State {
        initial = 0,
        recording = 1,
        recordingPaused = 2,
        recordingFinished = 3,
        playing = 4,
        playingPaused = 5,
        playingFinished = 6,
    };

    static constexpr const char* recordIdentifier = "AudioRecorderRecordButton";
    static constexpr const char* playIdentifier = "AudioRecorderPlayButton";
    static constexpr const char* doneIdentifier = "AudioRecorderDoneButton";

    AudioRecorderController();
    ~AudioRecorderController() override;

    std::shared_ptr<AudioRecorderControllerDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<AudioRecorderControllerDelegate> delegate) {
        delegate_ = std::move(delegate);
    }
    double maximumDuration() const { return maximumDuration_; }
    void setMaximumDuration(double seconds) { maximumDuration_ = seconds; }

    State state() const { return state_; }
    // Runs the step of the pair (old state, new state); any other pair is a programming error that
    // stops the process.
    void setState(State state);

    const std::optional<std::filesystem::path>& fileURL() const { return fileURL_; }
    const std::shared_ptr<AVAudioRecorder>& recorder() const { return recorder_; }
    const std::shared_ptr<AVAudioPlayer>& player() const { return player_; }
    const std::shared_ptr<AudioRecorderPlot>& plot() const { return plot_; }
    const std::shared_ptr<AudioRecorderTimeLabel>& currentTimeLabel() const {
        return currentTimeLabel_;
    }
    const std::shared_ptr<AudioRecorderPlayButton>& playButton() const { return playButton_; }
    const std::shared_ptr<AudioRecorderRecordButton>& recordButton() const { return recordButton_; }
    const std::shared_ptr<AudioRecorderDoneButton>& doneButton() const { return doneButton_; }

    void recordButtonClicked();
    void playButtonClicked();
    void doneButtonClicked();

    // A screen taken down without a choice: its recording goes.
    void discardRecording();

    UIStatusBarStyle preferredStatusBarStyle() override { return UIStatusBarStyle::lightContent; }

    void audioRecorderDidFinishRecording(AVAudioRecorder& recorder, bool successfully) override;
    void audioRecorderEncodeErrorDidOccur(AVAudioRecorder& recorder, ErrorPtr error) override;
    void audioPlayerDidFinishPlaying(AVAudioPlayer& player, bool successfully) override;
    void audioPlayerDecodeErrorDidOccur(AVAudioPlayer& player, ErrorPtr error) override;
    void audioRecorderTickerDidTick(AudioRecorderTicker& ticker) override;

  protected:
    void loadView() override;
    void viewDidLoad() override;

  private:
    class RecorderView;
    std::shared_ptr<AudioRecorderController> controller() {
        return std::static_pointer_cast<AudioRecorderController>(shared_from_this());
    }
    void reset();
    void record();
    void pauseRecording();
    void preparePlayback();
    void play();
    void pausePlayback();
    void presentAlert(std::shared_ptr<UIAlertController> alert);

    std::shared_ptr<AudioRecorderPlot> plot_;
    std::shared_ptr<AudioRecorderTimeLabel> currentTimeLabel_;
    std::shared_ptr<AudioRecorderPlayButton> playButton_;
    std::shared_ptr<AudioRecorderRecordButton> recordButton_;
    std::shared_ptr<AudioRecorderDoneButton> doneButton_;
    std::optional<std::filesystem::path> fileURL_;
    std::shared_ptr<AVAudioRecorder> recorder_;
    std::shared_ptr<AVAudioPlayer> player_;
    std::shared_ptr<AudioRecorderTicker> ticker_ = std::make_shared<AudioRecorderTicker>();
    std::weak_ptr<AudioRecorderControllerDelegate> delegate_;
    double maximumDuration_ = 0;
    State state_ = State::initial;
    bool used_ = false;
};
