// The audio recorder: its controls' geometry, the screen's state machine, a take recorded,
// paused, resumed and stopped at its limit on the process clock, and the operation that shows it.

#include <gtest/gtest.h>

#include <cmath>

#include "Platform/AVFoundation/AVAudioPlayer.h"
#include "Platform/AVFoundation/MediaCoding.h"
#include "Platform/Permissions/AVAudioSession.h"
#include "Platform/UIKit/UIScreen.h"
#include "VeltraMobileSDK/Sources/DevicePlugins/AudioRecorderController.h"
#include "VeltraMobileSDK/Sources/DevicePlugins/AudioRecorderControls.h"
#include "VeltraMobileSDK/Sources/DevicePlugins/AudioRecorderOperation.h"
#include "VeltraMobileSDK/Tests/DevicePlugins/MediaTestSupport.h"

namespace {

namespace fs = std::filesystem;
using State = AudioRecorderController::State;

class Outcome : public AudioRecorderControllerDelegate {
  public:
    void audioRecorderControllerDidFinishRecordingWithURL(AudioRecorderController& controller,
                                                          const fs::path& url) override {
        used = url;
        controller.dismiss(true);
    }
    void audioRecorderControllerDidCancelRecording(AudioRecorderController& controller) override {
        ++cancels;
        controller.discardRecording();
        controller.dismiss(true);
    }
    std::optional<fs::path> used;
    int cancels = 0;
};

class AudioRecorderTest : public MediaOperationTest {
  protected:
    AudioRecorderTest() { AVAudioSession::sharedInstance().reset(); }

    std::shared_ptr<AudioRecorderController> showRecorder(double maximumDuration) {
        auto screen = std::make_shared<AudioRecorderController>();
        screen->setDelegate(outcome);
        screen->setMaximumDuration(maximumDuration);
        root->present(screen, false);
        EXPECT_TRUE(pumpMainQueueUntil([&] { return !screen->isBeingPresented(); }));
        return screen;
    }
    // Moves the clock on in display ticks, letting each run.
    void advance(double seconds) {
        for (double done = 0; done < seconds; done += 0.5) {
            clock().advance(std::chrono::milliseconds(500));
            drainMainQueue();
        }
    }
    struct Look {
        bool recordEnabled;
        bool recording;
        bool playEnabled;
        bool playing;
        bool doneEnabled;
        std::string doneTitle;
        bool operator==(const Look&) const = default;
    };
    static Look look(const AudioRecorderController& screen) {
        return {screen.recordButton()->isEnabled(), screen.recordButton()->isRecording(),
                screen.playButton()->isEnabled(),   screen.playButton()->isPlaying(),
                screen.doneButton()->isEnabled(),   screen.doneButton()->title().value_or("")};
    }

    std::shared_ptr<Outcome> outcome = std::make_shared<Outcome>();
};

}  // namespace

TEST(AudioRecorderGeometry, ThePlotDrawsOneColumnAPixelFromItsCentre) {
    EXPECT_DOUBLE_EQ(audioRecorderPlotLevel(0), 1);
    EXPECT_DOUBLE_EQ(audioRecorderPlotLevel(6), 1);
    EXPECT_NEAR(audioRecorderPlotLevel(-20), 0.1, 1e-12);
    std::deque<double> values(1000, 0.5);
    values.back() = 0;
    const auto threeX = audioRecorderPlotLines(values, {300, 100}, 3);
    ASSERT_EQ(threeX.size(), 900u);
    EXPECT_DOUBLE_EQ(threeX.front().x, 0.5);
    EXPECT_NEAR(threeX[1].x - threeX[0].x, 1.0 / 3, 1e-12);
    EXPECT_DOUBLE_EQ(threeX.front().y0, 75.5);
    EXPECT_DOUBLE_EQ(threeX.front().y1, 25.5);
    // A silent column is still one pixel long on each side.
    EXPECT_NEAR(threeX.back().y0 - threeX.back().y1, 2.0 / 3, 1e-12);
    const auto twoX = audioRecorderPlotLines({1.0}, {300, 100}, 2);
    ASSERT_EQ(twoX.size(), 1u);
    EXPECT_DOUBLE_EQ(twoX[0].x, 0.25);
    EXPECT_TRUE(audioRecorderPlotLines({}, {300, 100}, 3).empty());
    EXPECT_TRUE(audioRecorderPlotLines({1}, {0.2, 100}, 3).empty());
}

TEST(AudioRecorderGeometry, TheTimeLabelShowsHoursMinutesAndSeconds) {
    const std::pair<double, const char*> cases[] = {
        {0, "00:00:00"},     {3599, "00:59:59"}, {3600, "01:00:00"},        {3725.9, "01:02:05"},
        {90000, "01:00:00"}, {-4, "00:00:00"},   {std::nan(""), "00:00:00"}};
    for (const auto& [seconds, text] : cases)
        EXPECT_EQ(audioRecorderTimeText(seconds), text) << seconds;
    AudioRecorderTimeLabel label;
    EXPECT_EQ(label.text(), "00:00:00");
    label.setTime(61);
    EXPECT_EQ(label.text(), "00:01:01");
}

TEST(AudioRecorderGeometry, ButtonsShapesFollowTheirWidth) {
    using G = AudioRecorderButtonGeometry;
    EXPECT_EQ(G::recordShape(72), CGRect::make(9.2, 9.2, 53.6, 53.6));
    EXPECT_DOUBLE_EQ(G::recordShapeRadius(72), 26.8);
    EXPECT_EQ(G::stopShape(72), CGRect::make(26, 26, 20, 20));
    EXPECT_DOUBLE_EQ(G::stopShapeRadius(72), 5);
    EXPECT_EQ(G::playShape(72, 72), (std::vector<CGPoint>{{24, 18}, {24, 54}, {54, 36}}));
    EXPECT_EQ(G::pauseLeftLine(72, 72), CGRect::make(25.2, 18, 7.2, 36));
    EXPECT_EQ(G::pauseRightLine(72, 72), CGRect::make(39.6, 18, 7.2, 36));

    auto record = AudioRecorderRecordButton::make(CGRect::make(0, 0, 72, 72));
    EXPECT_FALSE(record->isDimmed());
    record->setEnabled(false);
    EXPECT_TRUE(record->isDimmed());
    record->setEnabled(true);
    EXPECT_FALSE(record->isDimmed());
    auto done = AudioRecorderDoneButton::make();
    EXPECT_EQ(done->title(), "Cancel");
    done->setIsDone(true);
    EXPECT_EQ(done->title(), "Done");
    EXPECT_EQ(done->titleColor(UIControlState::disabled), UIColor::grayColor());
}

TEST(AudioRecorderGeometry, ThePlotKeepsAboutAScreenOfValues) {
    AudioRecorderPlot plot;
    const std::size_t limit = plot.maxValues();
    EXPECT_EQ(limit, static_cast<std::size_t>(std::max(UIScreen::mainScreenBounds().size.width,
                                                       UIScreen::mainScreenBounds().size.height) *
                                              UIScreen::mainScreenScale()));
    for (std::size_t i = 0; i < limit + 5; ++i)
        plot.addPowerLevel(i == 0 ? 0.0f : -20.0f);
    EXPECT_EQ(plot.values().size(), limit + 1);
    EXPECT_NEAR(plot.values().front(), 0.1, 1e-12) << "the oldest went first";
}

TEST_F(AudioRecorderTest, TheStateMachineMovesTheButtonsAsTheTableSays) {
    PermissionCenter::shared().setStatus(Permission::microphone, PermissionStatus::authorized);
    auto screen = showRecorder(600);
    EXPECT_EQ(AVAudioSession::sharedInstance().category(), AVAudioSessionCategoryPlayAndRecord);
    EXPECT_TRUE(AVAudioSession::sharedInstance().isActive());
    ASSERT_TRUE(screen->fileURL());
    EXPECT_TRUE(screen->fileURL()->filename().string().starts_with("REC_"));
    struct Step {
        void (AudioRecorderController::*tap)();
        State state;
        Look look;
    };
    const std::vector<Step> steps{
        {&AudioRecorderController::recordButtonClicked,
         State::recording,
         {true, true, false, false, false, "Done"}},
        {&AudioRecorderController::recordButtonClicked,
         State::recordingPaused,
         {true, false, true, false, true, "Done"}},
        {&AudioRecorderController::recordButtonClicked,
         State::recording,
         {true, true, false, false, false, "Done"}},
        {&AudioRecorderController::recordButtonClicked,
         State::recordingPaused,
         {true, false, true, false, true, "Done"}},
        {&AudioRecorderController::playButtonClicked,
         State::playing,
         {false, false, true, true, false, "Done"}},
        {&AudioRecorderController::playButtonClicked,
         State::playingPaused,
         {false, false, true, false, true, "Done"}},
        {&AudioRecorderController::playButtonClicked,
         State::playing,
         {false, false, true, true, false, "Done"}},
    };
    EXPECT_EQ(look(*screen), (Look{true, false, false, false, true, "Cancel"}));
    EXPECT_EQ(screen->currentTimeLabel()->text(), "00:00:00");
    for (const auto& step : steps) {
        (screen.get()->*step.tap)();
        advance(1);
        EXPECT_EQ(screen->state(), step.state);
        EXPECT_EQ(look(*screen), step.look) << static_cast<int>(step.state);
    }
    // Playing to the end: the clip is two seconds long.
    advance(3);
    EXPECT_EQ(screen->state(), State::playingFinished);
    EXPECT_EQ(look(*screen), (Look{false, false, true, false, true, "Done"}));
    screen->setState(State::initial);
    EXPECT_EQ(look(*screen), (Look{true, false, false, false, true, "Cancel"}));
}

TEST(AudioRecorderStateDeathTest, PairsOutsideTheTableStopTheProcess) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    struct Case {
        std::vector<State> path;
        const char* message;
    };
    const std::vector<Case> cases{
        {{State::playing}, "Performing invalid state transition."},
        {{State::recordingPaused}, "Performing invalid state transition."},
        {{State::recording, State::playing}, "Performing invalid state transition."},
        {{State::recording, State::recordingFinished, State::recording},
         "Cannot continue recording after the time limit is up."},
    };
    for (const auto& c : cases) {
        EXPECT_DEATH(
            {
                TemporaryHome home;
                auto screen = std::make_shared<AudioRecorderController>();
                screen->loadViewIfNeeded();
                for (auto state : c.path)
                    screen->setState(state);
            },
            c.message);
    }
}

TEST_F(AudioRecorderTest, ATakeStopsAtItsLimitAcrossPausesAndIsHandedOver) {
    PermissionCenter::shared().setStatus(Permission::microphone, PermissionStatus::authorized);
    auto screen = showRecorder(30);
    ASSERT_TRUE(tap(AudioRecorderController::recordIdentifier));
    advance(10);
    EXPECT_EQ(screen->currentTimeLabel()->text(), "00:00:10");
    EXPECT_FALSE(screen->plot()->values().empty());
    ASSERT_TRUE(tap(AudioRecorderController::recordIdentifier));
    EXPECT_EQ(screen->state(), State::recordingPaused);
    advance(60);
    ASSERT_TRUE(tap(AudioRecorderController::recordIdentifier));
    advance(19.5);
    EXPECT_EQ(screen->state(), State::recording);
    advance(1);
    auto alert = presented<UIAlertController>();
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->title(), "Audio Recording Stopped");
    EXPECT_EQ(alert->message(), "The maximum length for this audio recording has been reached.");
    EXPECT_EQ(screen->state(), State::recordingFinished);
    EXPECT_EQ(look(*screen), (Look{false, false, true, false, true, "Done"}));
    ASSERT_TRUE(tap("OK"));
    ASSERT_TRUE(pumpMainQueueUntil([&] { return !screen->presentedViewController(); }));

    ASSERT_TRUE(tap(AudioRecorderController::doneIdentifier));
    auto choice = presented<UIAlertController>();
    ASSERT_TRUE(choice);
    EXPECT_EQ(choice->message(), "Use recorded audio file or record again?");
    ASSERT_TRUE(tap("Use"));
    ASSERT_TRUE(nothingShown());
    ASSERT_TRUE(outcome->used);
    EXPECT_EQ(outcome->used, screen->fileURL());
    const auto recorded = MediaCoding::decodeAudio(*outcome->used);
    ASSERT_TRUE(recorded);
    EXPECT_EQ(recorded.value().sampleRate, 22050);
    EXPECT_NEAR(recorded.value().duration(), 30, 0.1);
}

TEST_F(AudioRecorderTest, RecordingAgainKeepsTheFileAndLeavingDeletesIt) {
    PermissionCenter::shared().setStatus(Permission::microphone, PermissionStatus::authorized);
    auto screen = showRecorder(600);
    screen->recordButtonClicked();
    advance(4);
    screen->recordButtonClicked();
    screen->doneButtonClicked();
    ASSERT_TRUE(presented<UIAlertController>()->tapAction("Record again"));
    ASSERT_TRUE(pumpMainQueueUntil([&] { return !screen->presentedViewController(); }));
    EXPECT_EQ(screen->state(), State::initial);
    EXPECT_EQ(look(*screen), (Look{true, false, false, false, true, "Cancel"}));
    const auto file = *screen->fileURL();
    ASSERT_TRUE(tap(AudioRecorderController::doneIdentifier));
    ASSERT_TRUE(nothingShown());
    EXPECT_EQ(outcome->cancels, 1);
    EXPECT_FALSE(fs::exists(file));
}

TEST_F(AudioRecorderTest, TheOperationHandsOverTheUsedFileOrNothing) {
    PermissionCenter::shared().setStatus(Permission::microphone, PermissionStatus::authorized);
    auto operation = std::make_shared<AudioRecorderOperation>(root);
    operation->setMaximumDuration(5);
    queue->addOperation(operation);
    auto screen = presented<AudioRecorderController>();
    ASSERT_TRUE(screen);
    EXPECT_EQ(screen->maximumDuration(), 5);
    screen->recordButtonClicked();
    advance(6);
    presented<UIAlertController>()->tapAction("OK");
    ASSERT_TRUE(pumpMainQueueUntil([&] { return !screen->presentedViewController(); }));
    screen->doneButtonClicked();
    presented<UIAlertController>()->tapAction("Use");
    ASSERT_TRUE(finished(*operation));
    ASSERT_TRUE(operation->result() && operation->result()->isSuccess());
    EXPECT_EQ(operation->result()->value(), std::vector<fs::path>{*screen->fileURL()});

    // A swipe takes the screen down: no result, no file.
    auto swiped = std::make_shared<AudioRecorderOperation>(root);
    swiped->setMaximumDuration(5);
    queue->addOperation(swiped);
    auto second = presented<AudioRecorderController>();
    second->recordButtonClicked();
    advance(1);
    second->recordButtonClicked();
    ASSERT_TRUE(second->presentationController()->dismissBySwipe());
    ASSERT_TRUE(finished(*swiped));
    EXPECT_FALSE(swiped->result());
    EXPECT_FALSE(fs::exists(*second->fileURL()));

    // Without the microphone nothing shows and the settings alert is offered.
    PermissionCenter::shared().setStatus(Permission::microphone, PermissionStatus::denied);
    auto refused = std::make_shared<AudioRecorderOperation>(root);
    queue->addOperation(refused);
    ASSERT_TRUE(finished(*refused));
    EXPECT_FALSE(refused->result());
    auto settings = presented<UIAlertController>();
    ASSERT_TRUE(settings);
    EXPECT_EQ(settings->title(), "Microphone Access Disabled");
    settings->tapAction("Cancel");
}
