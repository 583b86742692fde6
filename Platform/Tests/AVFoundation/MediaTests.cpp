// Movies and recordings: tracks, exports with presets, the recorder and the player on the clock,
// and the audio session.

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <thread>

#include "Platform/AVFoundation/AVAsset.h"
#include "Platform/AVFoundation/AVAssetExportSession.h"
#include "Platform/AVFoundation/AVAudioPlayer.h"
#include "Platform/AVFoundation/AVAudioRecorder.h"
#include "Platform/AVFoundation/AVError.h"
#include "Platform/AVFoundation/AudioInput.h"
#include "Platform/AVFoundation/MediaCoding.h"
#include "Platform/Foundation/Dispatch.h"
#include "Platform/Permissions/AVAudioSession.h"
#include "TestSupport/TestMedia.h"
#include "TestSupport/TestSupport.h"

namespace {

namespace fs = std::filesystem;

// Gives each test a temporary directory of its own, with helpers that write a movie into it and
// run an export to its end.
class MediaTest : public VeltraTest {
  protected:
    // The extension in the name is part of the path handed to the writer, and callers use both
    // .mov and .mp4.
    fs::path movie(const std::string& name, TestMedia::Movie settings) {
        const auto path = folder.path() / name;
        TestMedia::writeMovie(path, settings);
        return path;
    }

    // Exports and waits for the export's thread.
    std::shared_ptr<AVAssetExportSession> exportMovie(const fs::path& source,
                                                      const std::string& preset,
                                                      const fs::path& output) {
        auto session = AVAssetExportSession::make(AVAsset::make(source), preset);
        // A preset that is not offered for the movie gives a null session. Fatal assertions need a
        // function returning void, so the failure is recorded here and null returned; callers must
        // check before using the result.
        EXPECT_TRUE(session) << preset;
        if (!session)
            return nullptr;
        session->setOutputFileType(AVFileTypeQuickTimeMovie);
        session->setOutputURL(output);
        // The handler captures the latch and the thread id by reference, so the wait has to come
        // before this function returns. The id is stored before the count goes down, which makes
        // it readable after the wait.
        TestLatch done(1);
        std::thread::id handlerThread;
        session->exportAsynchronously([&] {
            handlerThread = std::this_thread::get_id();
            done.countDown();
        });
        EXPECT_TRUE(done.wait());
        // The completion handler runs on another thread than the caller's, so waiting on the latch
        // works without pumping the main queue.
        EXPECT_NE(handlerThread, std::this_thread::get_id());
        return session;
    }

    TemporaryDirectory folder{"media"};
};

// Keeps the outcome of each finished recording and each encoding error, so a test can check both
// that the end came once and that no error came with it.
class Recording : public AVAudioRecorderDelegate {
  public:
    void audioRecorderDidFinishRecording(AVAudioRecorder&, bool successfully) override {
        finished.push_back(successfully);
    }
    void audioRecorderEncodeErrorDidOccur(AVAudioRecorder&, ErrorPtr error) override {
        errors.push_back(error);
    }
    std::vector<bool> finished;
    std::vector<ErrorPtr> errors;
};

// Keeps only the finish callbacks; a decoding error leaves no trace here.
class Playing : public AVAudioPlayerDelegate {
  public:
    void audioPlayerDidFinishPlaying(AVAudioPlayer&, bool successfully) override {
        finished.push_back(successfully);
    }
    void audioPlayerDecodeErrorDidOccur(AVAudioPlayer&, ErrorPtr) override {}
    std::vector<bool> finished;
};

// Mono AAC at 22050 Hz. The recorder test compares the decoded file with this rate and channel
// count, so the two must change together.
UserInfo aacSettings() {
    return {{AVFormatIDKey, kAudioFormatMPEG4AAC},
            {AVSampleRateKey, 22050.0},
            {AVNumberOfChannelsKey, 1},
            {AVEncoderAudioQualityKey, AVAudioQualityMedium}};
}

}  // namespace

TEST_F(MediaTest, AssetsListTheirTracksWithTheirFourCharacterCodes) {
    // The last setting adds a sound track; the HEVC movie leaves it out.
    const auto h264 = movie("h264.mov", {TestMedia::VideoCodec::h264, 320, 240, 5, true});
    const auto hevc = movie("hevc.mov", {TestMedia::VideoCodec::hevc, 320, 240, 5});
    // The temporary stream closes at the end of the statement, so the text is on disk before an
    // asset opens it.
    std::ofstream(folder.path() / "notes.txt") << "no movie";

    const auto first = AVAsset::make(h264);
    // The counts are fatal checks because the first element is read right after.
    ASSERT_EQ(first->tracksWithMediaType(AVMediaTypeVideo).size(), 1u);
    EXPECT_EQ(first->tracksWithMediaType(AVMediaTypeVideo)[0].formatDescriptions(),
              std::vector<std::string>{"avc1"});
    EXPECT_EQ(first->tracksWithMediaType(AVMediaTypeVideo)[0].naturalSize(), (CGSize{320, 240}));
    ASSERT_EQ(first->tracksWithMediaType(AVMediaTypeAudio).size(), 1u);
    EXPECT_EQ(first->tracksWithMediaType(AVMediaTypeAudio)[0].formatDescriptions(),
              std::vector<std::string>{"mp4a"});
    // Five frames at 30 a second last 0.167 s; the tolerance is about one and a half frames.
    EXPECT_NEAR(first->duration(), 5 / 30.0, 0.05);
    EXPECT_EQ(AVAsset::make(hevc)->tracksWithMediaType(AVMediaTypeVideo)[0].formatDescriptions(),
              std::vector<std::string>{"hvc1"});
    // A file that is no movie still gives an asset, but one without tracks; from that follow an
    // empty preset list and a null export session.
    EXPECT_TRUE(AVAsset::make(folder.path() / "notes.txt")->tracks().empty());
    EXPECT_TRUE(
        AVAssetExportSession::exportPresets(*AVAsset::make(folder.path() / "notes.txt")).empty());
    EXPECT_FALSE(AVAssetExportSession::make(AVAsset::make(folder.path() / "notes.txt"),
                                            AVAssetExportPresetHighestQuality));
}

TEST_F(MediaTest, SizePresetsFitThePictureAndAreOfferedOnlyForLargeEnoughMovies) {
    const auto wide = movie("wide.mp4", {TestMedia::VideoCodec::h264, 1920, 1080, 4, true});
    const auto small = movie("small.mov", {TestMedia::VideoCodec::h264, 320, 240, 4});
    const auto offered = AVAssetExportSession::exportPresets(*AVAsset::make(small));
    // The comparison covers the order as well as the content. A 320 × 240 movie is offered no
    // preset with a fixed size, and asking for one anyway gives null.
    EXPECT_EQ(offered, (std::vector<std::string>{AVAssetExportPresetPassthrough,
                                                 AVAssetExportPresetHighestQuality,
                                                 AVAssetExportPresetMediumQuality}));
    EXPECT_FALSE(AVAssetExportSession::make(AVAsset::make(small), AVAssetExportPreset1920x1080));

    struct Case {
        std::string preset;
        CGSize size;
    };
    // The picture keeps its proportions inside the preset's box. For 640 × 480 the scale is the
    // smaller of 640 / 1920 = 0.333 and 480 / 1080 = 0.444, so 1080 lines become 360, not 480. The
    // highest quality preset keeps the source size.
    for (const auto& entry : std::vector<Case>{{AVAssetExportPreset1280x720, {1280, 720}},
                                               {AVAssetExportPreset640x480, {640, 360}},
                                               {AVAssetExportPresetHighestQuality, {1920, 1080}}}) {
        SCOPED_TRACE(entry.preset);
        // Each preset writes to its own file, since an export onto an existing file fails.
        const auto output = folder.path() / (entry.preset + ".mov");
        const auto session = exportMovie(wide, entry.preset, output);
        ASSERT_TRUE(session);
        EXPECT_EQ(session->status(), AVAssetExportSession::Status::completed);
        EXPECT_EQ(session->error(), nullptr);
        const auto exported = AVAsset::make(output);
        const auto video = exported->tracksWithMediaType(AVMediaTypeVideo);
        ASSERT_EQ(video.size(), 1u);
        EXPECT_EQ(video[0].naturalSize(), entry.size);
        EXPECT_EQ(video[0].formatDescriptions(), std::vector<std::string>{"avc1"});
        EXPECT_EQ(exported->tracksWithMediaType(AVMediaTypeAudio).size(), 1u);
    }
}

TEST_F(MediaTest, FailedExportsLeaveNothingBehindAndKeepWhatWasThere) {
    const auto source = movie("clip.mov", {TestMedia::VideoCodec::h264, 320, 240, 4});
    // The scripted error is used up by the next export; the pass-through export at the end of this
    // test completes.
    AVAssetExportSession::failNextExports(
        makeAVError(AVErrorCode::exportFailed, "The disk is full."));
    const auto output = folder.path() / "out.mov";
    auto failed = exportMovie(source, AVAssetExportPresetHighestQuality, output);
    EXPECT_EQ(failed->status(), AVAssetExportSession::Status::failed);
    EXPECT_EQ(failed->error()->localizedDescription(), "The disk is full.");
    // A failed export leaves no partial file at its destination.
    EXPECT_FALSE(fs::exists(output));

    // The second export has no scripted error left. It fails because the destination exists, and
    // the four bytes of "kept" must survive it.
    std::ofstream(output) << "kept";
    auto refused = exportMovie(source, AVAssetExportPresetHighestQuality, output);
    EXPECT_EQ(refused->status(), AVAssetExportSession::Status::failed);
    EXPECT_EQ(TestMedia::readFile(output).size(), 4u);

    // The pass-through preset copies.
    const auto copied = folder.path() / "copy.mov";
    EXPECT_EQ(exportMovie(source, AVAssetExportPresetPassthrough, copied)->status(),
              AVAssetExportSession::Status::completed);
    // Pass-through is compared byte for byte, so a rewritten container would fail here even if its
    // tracks were the same.
    EXPECT_EQ(TestMedia::readFile(copied), TestMedia::readFile(source));
}

TEST_F(MediaTest, TheRecorderRecordsTheMicrophoneOnTheClockAndStopsAtItsLimit) {
    const auto url = folder.path() / "REC_1.m4a";
    auto recorder = AVAudioRecorder::make(url, aacSettings());
    auto delegate = std::make_shared<Recording>();
    recorder->setDelegate(delegate);
    recorder->setMeteringEnabled(true);
    ASSERT_TRUE(recorder->prepareToRecord());
    ASSERT_TRUE(recorder->recordForDuration(30));
    // Recording time follows the test's clock, so ten seconds pass without waiting and the
    // position can be compared exactly.
    clock().advance(std::chrono::seconds(10));
    EXPECT_DOUBLE_EQ(recorder->currentTime(), 10);
    recorder->updateMeters();
    const float level = recorder->averagePowerForChannel(0);
    // Power is in decibels below full scale, where 0 is the loudest. The range shows that the
    // default microphone signal is neither near silence nor at the limit.
    EXPECT_GT(level, -40);
    EXPECT_LT(level, 0);
    recorder->pause();
    // Time spent paused does not count: after 100 more seconds the position is still 10.
    clock().advance(std::chrono::seconds(100));
    EXPECT_DOUBLE_EQ(recorder->currentTime(), 10);
    EXPECT_FALSE(recorder->isRecording());
    // The duration counts from this call, not from the start of the file. With 10 s recorded, 30 -
    // 10 = 20 s remain; passing 30 again would give a file of 40 s.
    ASSERT_TRUE(recorder->recordForDuration(30 - recorder->currentTime()));
    clock().advance(std::chrono::seconds(19));
    // After 19 of the 20 seconds, the drain lets a callback that came too early show itself; one
    // more second then reaches the limit.
    drainMainQueue();
    EXPECT_TRUE(delegate->finished.empty());
    clock().advance(std::chrono::seconds(1));
    ASSERT_TRUE(pumpMainQueueUntil([&] { return !delegate->finished.empty(); }));
    EXPECT_EQ(delegate->finished, std::vector<bool>{true});
    EXPECT_FALSE(recorder->isRecording());
    // The position falls back to 0 once the recording has ended, so its length has to be read from
    // the file.
    EXPECT_EQ(recorder->currentTime(), 0);
    EXPECT_TRUE(delegate->errors.empty());

    const auto recorded = MediaCoding::decodeAudio(url);
    ASSERT_TRUE(recorded);
    EXPECT_EQ(recorded.value().sampleRate, 22050);
    EXPECT_EQ(recorded.value().channels, 1);
    EXPECT_NEAR(recorded.value().duration(), 30, 0.1);
    const auto asset = AVAsset::make(url);
    EXPECT_EQ(asset->tracksWithMediaType(AVMediaTypeAudio)[0].formatDescriptions(),
              std::vector<std::string>{"mp4a"});

    // Both refusals come from making the recorder, before any recording: a format it does not
    // take, and a directory that does not exist.
    EXPECT_THROW(AVAudioRecorder::make(folder.path() / "x.m4a",
                                       {{AVFormatIDKey, std::uint32_t{0x6C70636D}}}),
                 Error);
    EXPECT_THROW(AVAudioRecorder::make(folder.path() / "missing" / "x.m4a", aacSettings()), Error);
}

TEST_F(MediaTest, ThePlayerPlaysTheRecordingOnTheClock) {
    const auto url = folder.path() / "tone.m4a";
    // The signal is a function of time in seconds, here a 440 Hz sine with a known amplitude, so
    // that the player's meter can be checked against a computed level.
    AudioInput::shared().setSignal(
        [](double t) { return static_cast<float>(0.5 * std::sin(2 * M_PI * 440 * t)); });
    {
        // The inner scope releases the recorder before the player opens the same file.
        auto recorder = AVAudioRecorder::make(url, aacSettings());
        ASSERT_TRUE(recorder->record());
        clock().advance(std::chrono::seconds(3));
        recorder->stop();
    }
    // The audio input is shared by the process, so the sine is taken out again as soon as it has
    // been recorded.
    AudioInput::shared().setSignal(nullptr);
    auto player = AVAudioPlayer::make(url);
    auto delegate = std::make_shared<Playing>();
    player->setDelegate(delegate);
    player->setMeteringEnabled(true);
    EXPECT_NEAR(player->duration(), 3, 0.1);
    ASSERT_TRUE(player->play());
    clock().advance(std::chrono::seconds(1));
    player->updateMeters();
    // A sine of amplitude 0.5 averages 0.35: about -9 dB.
    EXPECT_NEAR(player->averagePowerForChannel(0), -9, 1.5);
    EXPECT_DOUBLE_EQ(player->currentTime(), 1);
    player->pause();
    clock().advance(std::chrono::seconds(10));
    EXPECT_DOUBLE_EQ(player->currentTime(), 1);
    player->play();
    // One second was played before the pause, so about two remain and five seconds run past the
    // end. That triggers the finish callback, and the position returns to 0.
    clock().advance(std::chrono::seconds(5));
    ASSERT_TRUE(pumpMainQueueUntil([&] { return !delegate->finished.empty(); }));
    EXPECT_FALSE(player->isPlaying());
    EXPECT_EQ(player->currentTime(), 0);

    std::ofstream(folder.path() / "noise.m4a") << "not sound";
    // Unlike an asset, which opens such a file and lists no tracks, the player throws.
    EXPECT_THROW(AVAudioPlayer::make(folder.path() / "noise.m4a"), Error);
}

TEST_F(MediaTest, TheAudioSessionKeepsItsCategoryAndFailsAsScripted) {
    auto& session = AVAudioSession::sharedInstance();
    // The session is a singleton: the reset here drops what earlier code set, and the one at the
    // end keeps this test's category from reaching later ones.
    session.reset();
    session.setCategory(AVAudioSessionCategoryPlayAndRecord, AVAudioSessionModeDefault,
                        AVAudioSession::defaultToSpeaker);
    session.setActive(true);
    EXPECT_EQ(session.category(), AVAudioSessionCategoryPlayAndRecord);
    // The option set holds defaultToSpeaker alone, whose value is 8.
    EXPECT_EQ(session.categoryOptions(), 8u);
    EXPECT_TRUE(session.isActive());
    session.failSettingCategory(
        makeError("NSOSStatusErrorDomain", 560557684, "The session is busy."));
    EXPECT_THROW(session.setCategory(AVAudioSessionCategoryAmbient, AVAudioSessionModeDefault, 0),
                 Error);
    // A category change that throws leaves the previous category in place.
    EXPECT_EQ(session.category(), AVAudioSessionCategoryPlayAndRecord);
    session.reset();
    EXPECT_FALSE(session.isActive());
}
