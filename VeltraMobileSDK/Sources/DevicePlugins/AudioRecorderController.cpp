/*
 * Drives the recorder screen as a state machine. Button clicks and the recorder's and player's
 * finish callbacks request a new state through setState, which checks the pair of old and new
 * state and runs the matching step. The steps switch the recorder, the player and the ticker, and
 * enable just the buttons whose transitions are allowed next, so the interface itself keeps
 * invalid requests away. While sound runs, the ticker feeds the time label and the plot from
 * whichever of recorder and player is active. Both work on one file path, which is set when the
 * view loads, before the first reset.
 */
#include "VeltraMobileSDK/Sources/DevicePlugins/AudioRecorderController.h"

#include <fmt/format.h>

#include <chrono>
#include <system_error>

#include "Platform/AVFoundation/AVError.h"
#include "Platform/Foundation/ApplicationHome.h"
#include "Platform/Foundation/Clock.h"
#include "Platform/Foundation/Dispatch.h"
#include "Platform/Foundation/MainThread.h"
#include "Platform/Permissions/AVAudioSession.h"
#include "Platform/UIKit/UIAlertController.h"
#include "Platform/UIKit/UIFont.h"
#include "VeltraMobileSDK/Sources/Core/VKTLocalization.h"
#include "VeltraMobileSDK/Sources/Core/VKTLog.h"
#include "VeltraMobileSDK/Sources/Core/VKTPrecondition.h"
#include "VeltraMobileSDK/Sources/Core/VKTTimer.h"
#include "VeltraMobileSDK/Sources/DevicePlugins/AudioRecorderControls.h"

namespace {

// Red marks the plot while recording, blue during playback; reset and preparePlayback switch
// between them.
const UIColor plotRed = UIColor::rgba(1, 0.23, 0.19);
const UIColor plotBlue = UIColor::rgba(0.04, 0.52, 1);

// The callbacks may bring no error object; the unknown AV error then supplies the text, so the log
// line still says something.
std::string describe(const ErrorPtr& error) {
    const ErrorPtr shown = error ? error : makeAVError(AVErrorCode::unknown);
    return shown->localizedDescription();
}

}  // namespace

// Because stop checks the thread, the last reference to a ticker has to be released on the main
// thread.
AudioRecorderTicker::~AudioRecorderTicker() {
    stop();
}

void AudioRecorderTicker::start() {
    veltra::checkOnMainThread();
    // The ticker owns the timer and the timer owns this block, so a strong reference here would be
    // a cycle that keeps both alive. The delegate is looked up on each tick, and a tick without
    // one does nothing.
    std::weak_ptr<AudioRecorderTicker> weak = weak_from_this();
    timer_ = VKTTimer::make(std::chrono::milliseconds(16), std::chrono::nanoseconds(100), true,
                            DispatchQueue::main(), [weak](VKTTimer&) {
                                auto self = weak.lock();
                                auto delegate = self ? self->delegate() : nullptr;
                                if (delegate)
                                    delegate->audioRecorderTickerDidTick(*self);
                            });
    timer_->start();
}

void AudioRecorderTicker::stop() {
    veltra::checkOnMainThread();
    // Before the first start there is no timer, and stop does nothing; reset relies on this when
    // the view loads. An invalidated timer isn't reused, since start makes a new one.
    if (timer_)
        timer_->invalidate();
}

// The screen: the time on top, the plot in the middle, the buttons at the bottom.
class AudioRecorderController::RecorderView final : public UIView {
  public:
    RecorderView(std::shared_ptr<AudioRecorderTimeLabel> label,
                 std::shared_ptr<AudioRecorderPlot> plot, std::shared_ptr<UIView> done,
                 std::shared_ptr<UIView> record, std::shared_ptr<UIView> play)
        : label_(std::move(label)),
          plot_(std::move(plot)),
          done_(std::move(done)),
          record_(std::move(record)),
          play_(std::move(play)) {}

    std::string kind() const override { return "AudioRecorderView"; }

    void install() {
        setBackgroundColor(UIColor::white(0.1));
        // A braced list in a range loop needs a single element type, hence the casts of the label
        // and the plot to UIView.
        for (const auto& view : {std::static_pointer_cast<UIView>(label_),
                                 std::static_pointer_cast<UIView>(plot_), done_, record_, play_})
            addSubview(view);
    }

    // Worked example for a 390 x 844 view with safe insets 47 at the top and 34 at the bottom: the
    // label spans y 87 to 135, the button row 706 to 778, and the plot starts at 159 with height
    // 778 - 72 - 32 - 159 = 515, ending 32 above the buttons. Across, the done button covers x 24
    // to 120, the record button 159 to 231 and the play button 278 to 350.
    void layoutSubviews() override {
        UIView::layoutSubviews();
        const CGSize size = bounds().size;
        const UIEdgeInsets safe = safeAreaInsets();
        label_->setFrame(CGRect::make(0, safe.top + 40, size.width, 48));
        const CGFloat bottom = size.height - safe.bottom - 32;
        constexpr CGFloat side = 72;
        // In a view too short for the fixed parts, or one without a size yet, the difference is
        // negative; the plot then gets height 0.
        plot_->setFrame(CGRect::make(0, safe.top + 112, size.width,
                                     std::max<CGFloat>(0, bottom - side - 32 - (safe.top + 112))));
        record_->setFrame(CGRect::make((size.width - side) / 2, bottom - side, side, side));
        play_->setFrame(CGRect::make(size.width - 40 - side, bottom - side, side, side));
        done_->setFrame(CGRect::make(24, bottom - side, 96, side));
    }

  private:
    std::shared_ptr<AudioRecorderTimeLabel> label_;
    std::shared_ptr<AudioRecorderPlot> plot_;
    std::shared_ptr<UIView> done_;
    std::shared_ptr<UIView> record_;
    std::shared_ptr<UIView> play_;
};

AudioRecorderController::AudioRecorderController() = default;

// The timer block holds the ticker, not this controller, so ticking is ended here explicitly. This
// also ties the controller's destruction to the main thread.
AudioRecorderController::~AudioRecorderController() {
    ticker_->stop();
}

void AudioRecorderController::loadView() {
    plot_ = std::make_shared<AudioRecorderPlot>();
    currentTimeLabel_ = std::make_shared<AudioRecorderTimeLabel>();
    currentTimeLabel_->setFont(UIFont::systemFont(40, UIFontWeight::light));
    currentTimeLabel_->setTextColor(UIColor::whiteColor());
    currentTimeLabel_->setTextAlignment(NSTextAlignment::center);
    playButton_ = AudioRecorderPlayButton::make();
    playButton_->setAccessibilityIdentifier(playIdentifier);
    recordButton_ = AudioRecorderRecordButton::make();
    recordButton_->setAccessibilityIdentifier(recordIdentifier);
    doneButton_ = AudioRecorderDoneButton::make();
    doneButton_->setAccessibilityIdentifier(doneIdentifier);
    doneButton_->setTitleColor(UIColor::whiteColor());
    // controller() uses shared_from_this, so the controller must already be owned by a shared_ptr
    // when its view loads. The handlers keep it weakly, because it owns the buttons that own the
    // handlers.
    std::weak_ptr<AudioRecorderController> weak = controller();
    // Wraps a member function as a button handler that does nothing once the controller is gone.
    auto action = [weak](void (AudioRecorderController::*clicked)()) {
        return [weak, clicked](UIControl&) {
            if (auto self = weak.lock())
                (self.get()->*clicked)();
        };
    };
    recordButton_->addTarget(weak, "recordButtonClicked", UIControlEvent::touchUpInside,
                             action(&AudioRecorderController::recordButtonClicked));
    playButton_->addTarget(weak, "playButtonClicked", UIControlEvent::touchUpInside,
                           action(&AudioRecorderController::playButtonClicked));
    doneButton_->addTarget(weak, "doneButtonClicked", UIControlEvent::touchUpInside,
                           action(&AudioRecorderController::doneButtonClicked));
    auto view = std::make_shared<RecorderView>(currentTimeLabel_, plot_, doneButton_, recordButton_,
                                               playButton_);
    view->install();
    setView(std::move(view));
}

void AudioRecorderController::viewDidLoad() {
    UIViewController::viewDidLoad();
    auto& session = AVAudioSession::sharedInstance();
    // A failing session is only logged, and the screen still comes up.
    try {
        session.setCategory(AVAudioSessionCategoryPlayAndRecord, AVAudioSessionModeDefault,
                            AVAudioSession::defaultToSpeaker);
        session.setActive(true, 0);
    } catch (const Error& error) {
        VKTLogError([&] {
            return std::string("An error occurred while configuring the audio session: ") +
                   error.localizedDescription() + ".";
        });
    }
    const double milliseconds =
        std::chrono::duration<double, std::milli>(Clock::current()->date().time_since_epoch())
            .count();
    // The time is printed without decimals, giving a name such as "REC_1700000000000.m4a". It is
    // fixed once per loaded view, so recording again reuses the same path.
    fileURL_ = ApplicationHome::temporaryDirectory() / fmt::format("REC_{:.0f}.m4a", milliseconds);
    ticker_->setDelegate(controller());
    // Has to come last: reset dereferences fileURL_ and changes the controls made in loadView.
    setState(State::initial);
}

void AudioRecorderController::setState(State state) {
    veltra::checkOnMainThread();
    const State old = state_;
    // The new state is stored before its step runs. Stopping the recorder or player inside a step
    // can trigger a finish callback, and that callback must see the new state to ignore it. Each
    // allowed pair returns from the switch; a break leads to the failure at the end.
    state_ = state;
    switch (state) {
        case State::initial:
            // Accepted from any state, which is what lets "Record again" start over from a paused
            // or finished recording or playback.
            return reset();
        case State::recording:
            if (old == State::initial) {
                doneButton_->setIsDone(true);
                return record();
            }
            if (old == State::recordingPaused)
                return record();
            VKTPrecondition(old != State::recordingFinished,
                            "Cannot continue recording after the time limit is up.");
            break;
        case State::recordingPaused:
            if (old == State::recording)
                return pauseRecording();
            break;
        case State::recordingFinished:
            // The time limit is used up, so on top of the pause step the record button is
            // disabled; recording on from here would fail the precondition above.
            if (old == State::recording) {
                pauseRecording();
                recordButton_->setEnabled(false);
                return;
            }
            break;
        case State::playing:
            // The first playback after recording closes the recorder and opens the player. Later
            // ones come from playingPaused or playingFinished and keep that player.
            if (old == State::recordingPaused || old == State::recordingFinished) {
                preparePlayback();
                plot_->removeAllValues();
                return play();
            }
            if (old == State::playingPaused)
                return play();
            // The clip plays again from its start, so the old curve is cleared; resuming from
            // playingPaused keeps the curve and extends it.
            if (old == State::playingFinished) {
                plot_->removeAllValues();
                return play();
            }
            break;
        case State::playingPaused:
        // A pause by the user and the end of the clip need the same step; only the stored state
        // differs, and it decides whether the next play clears the plot.
        case State::playingFinished:
            if (old == State::playing)
                return pausePlayback();
            break;
    }
    VKTPreconditionFailure("Performing invalid state transition.");
}

void AudioRecorderController::reset() {
    // The player is released first, since the new recorder writes to the file it was reading.
    player_.reset();
    try {
        auto recorder = AVAudioRecorder::make(
            *fileURL_, UserInfo{{AVFormatIDKey, kAudioFormatMPEG4AAC},
                                {AVSampleRateKey, 22050.0},
                                {AVNumberOfChannelsKey, 1},
                                {AVEncoderAudioQualityKey, AVAudioQualityMedium}});
        // Without metering, the levels read on each tick would not be measured.
        recorder->setMeteringEnabled(true);
        recorder->setDelegate(controller());
        // Stored only once fully set up. When setting up fails, the error is logged and the rest
        // of the reset still runs; later steps check recorder_ for null before using it.
        recorder_ = std::move(recorder);
    } catch (const Error& error) {
        VKTLogError([&] {
            return std::string("An error occurred while configuring the audio recorder: ") +
                   error.localizedDescription() + ".";
        });
    }
    playButton_->setEnabled(false);
    playButton_->setIsPlaying(false);
    recordButton_->setEnabled(true);
    recordButton_->setIsRecording(false);
    doneButton_->setEnabled(true);
    doneButton_->setIsDone(false);
    currentTimeLabel_->setTime(0);
    plot_->setTintColor(plotRed);
    plot_->removeAllValues();
    ticker_->stop();
    if (recorder_)
        recorder_->prepareToRecord();
}

void AudioRecorderController::record() {
    // Play and done stay disabled while recording, because recording to playing is not an allowed
    // transition and would stop the process.
    playButton_->setEnabled(false);
    recordButton_->setIsRecording(true);
    doneButton_->setEnabled(false);
    // The limit covers the whole clip, not one stretch: with a maximum of 60 seconds and 20
    // already recorded, resuming asks for 40 more.
    if (recorder_)
        recorder_->recordForDuration(maximumDuration_ - recorder_->currentTime());
    ticker_->start();
}

void AudioRecorderController::pauseRecording() {
    ticker_->stop();
    // Paused rather than stopped, so that a later record() goes on in the same file.
    if (recorder_)
        recorder_->pause();
    playButton_->setEnabled(true);
    recordButton_->setIsRecording(false);
    doneButton_->setEnabled(true);
}

void AudioRecorderController::preparePlayback() {
    // Stopping completes the file, which has to happen before the player opens it. With the
    // recorder released the clip can't be extended any more, so the record button stays disabled
    // until a reset.
    if (recorder_)
        recorder_->stop();
    recorder_.reset();
    recordButton_->setEnabled(false);
    try {
        auto player = AVAudioPlayer::make(*fileURL_);
        player->setMeteringEnabled(true);
        player->setDelegate(controller());
        player_ = std::move(player);
    } catch (const Error& error) {
        VKTLogError([&] {
            return std::string("An error occurred while configuring the audio player: ") +
                   error.localizedDescription() + ".";
        });
        // Without a player the screen still enters the playing state, but play() has nothing to
        // start and the ticks draw nothing.
        player_.reset();
    }
    plot_->setTintColor(plotBlue);
    plot_->removeAllValues();
    currentTimeLabel_->setTime(0);
}

void AudioRecorderController::play() {
    playButton_->setIsPlaying(true);
    // Leaving is possible only while nothing plays; pausePlayback enables the button again, at a
    // pause as well as at the end of the clip.
    doneButton_->setEnabled(false);
    if (player_)
        player_->play();
    ticker_->start();
}

void AudioRecorderController::pausePlayback() {
    ticker_->stop();
    if (player_)
        player_->pause();
    playButton_->setIsPlaying(false);
    doneButton_->setEnabled(true);
}

void AudioRecorderController::recordButtonClicked() {
    veltra::checkOnMainThread();
    // Any state other than recording asks for recording. The button is disabled once the limit is
    // reached or playback has begun, so in practice the request comes from initial or
    // recordingPaused.
    setState(state_ == State::recording ? State::recordingPaused : State::recording);
}

void AudioRecorderController::playButtonClicked() {
    veltra::checkOnMainThread();
    setState(state_ == State::playing ? State::playingPaused : State::playing);
}

void AudioRecorderController::presentAlert(std::shared_ptr<UIAlertController> alert) {
    auto presenter = std::static_pointer_cast<UIViewController>(shared_from_this());
    // UIKit presents from the topmost controller only, so the loop walks to the end of the chain
    // of presented screens, for instance when another alert is already up.
    while (auto presented = presenter->presentedViewController())
        presenter = presented;
    presenter->present(std::move(alert), true);
}

void AudioRecorderController::doneButtonClicked() {
    veltra::checkOnMainThread();
    // Nothing has been recorded yet, so the button means cancel and no question is asked.
    if (state_ == State::initial) {
        if (auto delegate = this->delegate())
            delegate->audioRecorderControllerDidCancelRecording(*this);
        return;
    }
    // Completes the file before it can be handed over. The button is disabled while recording, so
    // the finish callback finds another state and doesn't report a reached limit. After playback
    // has begun, recorder_ is already null.
    if (recorder_)
        recorder_->stop();
    auto alert = UIAlertController::make(
        std::nullopt, VKTLocalizedString("Use recorded audio file or record again?"),
        UIAlertController::Style::alert);
    std::weak_ptr<AudioRecorderController> weak = controller();
    alert->addAction(UIAlertAction::make(VKTLocalizedString("Record again"),
                                         UIAlertAction::Style::destructive, [weak](const auto&) {
                                             if (auto self = weak.lock())
                                                 self->setState(State::initial);
                                         }));
    alert->addAction(UIAlertAction::make(
        VKTLocalizedString("Use"), UIAlertAction::Style::defaultStyle, [weak](const auto&) {
            auto self = weak.lock();
            auto delegate = self ? self->delegate() : nullptr;
            if (!delegate)
                return;
            // Set before the delegate is told, so that a discardRecording caused by its dismissing
            // the screen keeps the file. Without a delegate the flag stays false and the file can
            // still be discarded.
            self->used_ = true;
            delegate->audioRecorderControllerDidFinishRecordingWithURL(*self, *self->fileURL_);
        }));
    presentAlert(std::move(alert));
}

void AudioRecorderController::discardRecording() {
    veltra::checkOnMainThread();
    // A file handed to the delegate is no longer this screen's to delete, and before the view has
    // loaded there is no path.
    if (used_ || !fileURL_)
        return;
    ticker_->stop();
    if (recorder_)
        recorder_->stop();
    recorder_.reset();
    player_.reset();
    // The error code overload doesn't throw, so a file that was never created or is already gone
    // causes no trouble.
    std::error_code ignored;
    std::filesystem::remove(*fileURL_, ignored);
}

void AudioRecorderController::audioRecorderDidFinishRecording(AVAudioRecorder&, bool) {
    veltra::checkOnMainThread();
    // The recorder also reports a finish after an explicit stop, such as those in
    // doneButtonClicked and preparePlayback. Those arrive in other states and are ignored here.
    if (state_ != State::recording)
        return;
    setState(State::recordingFinished);
    auto alert = UIAlertController::make(
        VKTLocalizedString("Audio Recording Stopped"),
        VKTLocalizedString("The maximum length for this audio recording has been reached."),
        UIAlertController::Style::alert);
    alert->addAction(
        UIAlertAction::make(VKTLocalizedString("OK"), UIAlertAction::Style::defaultStyle));
    presentAlert(std::move(alert));
}

void AudioRecorderController::audioRecorderEncodeErrorDidOccur(AVAudioRecorder&, ErrorPtr error) {
    veltra::checkOnMainThread();
    // Logged only; the state and the controls stay as they are.
    VKTLogError([&] {
        return std::string("An error occurred while recording audio: ") + describe(error) + ".";
    });
}

void AudioRecorderController::audioPlayerDidFinishPlaying(AVAudioPlayer&, bool) {
    veltra::checkOnMainThread();
    // If the user pauses just as the clip ends, the state is already playingPaused, and going from
    // there to playingFinished would stop the process.
    if (state_ == State::playing)
        setState(State::playingFinished);
}

void AudioRecorderController::audioPlayerDecodeErrorDidOccur(AVAudioPlayer&, ErrorPtr error) {
    veltra::checkOnMainThread();
    VKTLogError([&] {
        return std::string("An error occurred while playing recorded audio: ") + describe(error);
    });
}

void AudioRecorderController::audioRecorderTickerDidTick(AudioRecorderTicker&) {
    veltra::checkOnMainThread();
    if (state_ == State::recording && recorder_ && recorder_->isRecording()) {
        // Ticks at or past the limit draw nothing, so with a limit of 60 seconds a reading of
        // 60.01 never reaches the label. A maximum of 0 turns this check off.
        if (maximumDuration_ > 0 && recorder_->currentTime() >= maximumDuration_)
            return;
        // The meters have to be refreshed before the level is read, or the plot would repeat an
        // old value. Channel 0 is the only one, as reset asks for a mono recording.
        recorder_->updateMeters();
        currentTimeLabel_->setTime(recorder_->currentTime());
        plot_->addPowerLevel(recorder_->averagePowerForChannel(0));
    } else if (state_ == State::playing && player_ && player_->isPlaying()) {
        player_->updateMeters();
        currentTimeLabel_->setTime(player_->currentTime());
        plot_->addPowerLevel(player_->averagePowerForChannel(0));
    }
}
