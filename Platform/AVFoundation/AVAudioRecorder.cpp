/*
 * Turns elapsed clock time into encoded sound without capturing anything in between. The state
 * together with accumulated_ and runningSince_ gives the seconds recorded, and catchUp makes up
 * the difference between those seconds and samplesWritten_ by reading AudioInput and feeding the
 * writer. Pausing, stopping, metering and destruction all go through catchUp, so the file is
 * complete up to that moment. A writer exists from prepareToRecord until the file is finished or
 * deleted, and each newly opened file starts its counters from zero.
 */
#include "Platform/AVFoundation/AVAudioRecorder.h"

#include <algorithm>
#include <cmath>
#include <system_error>

#include "Platform/AVFoundation/AVError.h"
#include "Platform/AVFoundation/AudioInput.h"
#include "Platform/AVFoundation/MediaCoding.h"
#include "Platform/Foundation/Dispatch.h"
#include "Platform/Foundation/MainThread.h"
#include "Platform/Foundation/Precondition.h"

namespace {

// A pointer any_cast matches the stored type exactly, so each numeric type is tried in turn. A
// missing key and a value of another type, such as a string or a float, both give nullopt, and
// make then uses its default.
std::optional<double> settingNumber(const UserInfo& settings, const char* key) {
    const auto found = settings.find(key);
    if (found == settings.end())
        return std::nullopt;
    const std::any& value = found->second;
    if (const auto* v = std::any_cast<double>(&value))
        return *v;
    if (const auto* v = std::any_cast<int>(&value))
        return *v;
    if (const auto* v = std::any_cast<std::int64_t>(&value))
        return static_cast<double>(*v);
    if (const auto* v = std::any_cast<std::uint32_t>(&value))
        return *v;
    return std::nullopt;
}

// Decibels of a level, -160 for silence, as the platform's meters read.
float recorderDecibels(double level) {
    // Written as a negation so that NaN also counts as silence and never reaches log10.
    if (!(level > 0))
        return -160;
    // Clamped at both ends: 0.5 gives about -6, anything above 1 gives 0, and 1e-9 would give -180
    // but is held at -160.
    return static_cast<float>(std::max(-160.0, 20 * std::log10(std::min(level, 1.0))));
}

// The meters look at about the last second at most.
constexpr std::size_t kMeteringWindowSeconds = 1;

}  // namespace

std::shared_ptr<AVAudioRecorder> AVAudioRecorder::make(std::filesystem::path url,
                                                       const UserInfo& settings) {
    const auto format = settingNumber(settings, AVFormatIDKey).value_or(kAudioFormatMPEG4AAC);
    if (static_cast<std::uint32_t>(format) != kAudioFormatMPEG4AAC)
        throw Error(
            NSOSStatusErrorDomain, 1718449215,  // 'fmt?'
            {{NSLocalizedDescriptionKey, std::string("The audio format is not supported.")}});
    const double sampleRate = settingNumber(settings, AVSampleRateKey).value_or(44100);
    const double channels = settingNumber(settings, AVNumberOfChannelsKey).value_or(1);
    // The negated ranges turn NaN away as well. Fractions that pass are cut off below, so 1.5
    // channels become 1.
    if (!(sampleRate >= 8000 && sampleRate <= 96000) || !(channels >= 1 && channels <= 2))
        throw Error(
            NSOSStatusErrorDomain, 1718449215,
            {{NSLocalizedDescriptionKey, std::string("The audio settings are not supported.")}});
    // The parent directory must already exist. A bare file name has an empty parent path and is
    // refused too.
    if (url.empty() || !std::filesystem::is_directory(url.parent_path()))
        throw Error(
            NSOSStatusErrorDomain, 2003334207,  // 'wht?'
            {{NSLocalizedDescriptionKey, std::string("The recording cannot be written there.")}});
    return std::make_shared<AVAudioRecorder>(std::move(url), static_cast<int>(sampleRate),
                                             static_cast<int>(channels));
}

AVAudioRecorder::AVAudioRecorder(std::filesystem::path url, int sampleRate, int channels)
    : url_(std::move(url)), sampleRate_(sampleRate), channels_(channels) {}

AVAudioRecorder::~AVAudioRecorder() {
    if (limit_)
        limit_->cancel();
    // A recorder let go while it records keeps what it recorded, as a stop would.
    if (writer_) {
        // Sound since the last catch-up exists only as elapsed time, so it has to be encoded
        // before the writer finishes. When paused or merely prepared there is nothing left to add.
        catchUp();
        (void)writer_->finish();
    }
}

bool AVAudioRecorder::prepareToRecord() {
    veltra::checkOnMainThread();
    // A file already open is kept; opening again would replace what it holds. Only an idle or
    // stopped recorder goes on.
    if (state_ == State::recording || state_ == State::paused || state_ == State::prepared)
        return true;
    auto writer = MediaCoding::MediaWriter::open(
        url_, std::nullopt, MediaCoding::MediaWriter::Audio{sampleRate_, channels_, 32000});
    if (!writer)
        return false;
    writer_ = std::move(writer.value());
    // These count from the start of the file. With samplesWritten_ left over from a longer
    // recording, catchUp would write nothing until the new one outgrew it.
    accumulated_ = 0;
    samplesWritten_ = 0;
    meteredUpTo_ = 0;
    sinceMetering_.clear();
    state_ = State::prepared;
    return true;
}

bool AVAudioRecorder::record() {
    veltra::checkOnMainThread();
    if (state_ == State::recording)
        return true;
    // A paused recorder skips this and goes on in the same file, with accumulated_ holding the
    // earlier seconds.
    if ((state_ == State::idle || state_ == State::stopped) && !prepareToRecord())
        return false;
    state_ = State::recording;
    runningSince_ = Clock::current()->now();
    return true;
}

bool AVAudioRecorder::recordForDuration(double duration) {
    veltra::checkOnMainThread();
    // Rejects NaN as well as zero and negatives, before record() can open a file. On a recorder
    // that is already running, record() changes nothing and the limit counts from now: after 3
    // seconds, a duration of 5 stops it at 8.
    if (!(duration > 0) || !record())
        return false;
    if (limit_)
        limit_->cancel();
    // The cap of one day keeps the conversion to clock ticks in range, even for an infinite
    // duration.
    const auto delay = std::chrono::duration_cast<Clock::Duration>(
        std::chrono::duration<double>(std::min(duration, 24.0 * 3600)));
    // The recorder owns limit_, so a strong reference in its closure would form a cycle and keep
    // the recorder alive until the limit ran.
    std::weak_ptr<AVAudioRecorder> weak = weak_from_this();
    limit_ = DispatchQueue::main()->asyncAfter(delay, [weak] {
        if (auto self = weak.lock(); self && self->state_ == State::recording)
            self->stop();
    });
    return true;
}

// Finished stretches plus the running one: 2 seconds before a pause and 1.5 since resuming give
// 3.5.
double AVAudioRecorder::recordedSeconds() const {
    double seconds = accumulated_;
    if (state_ == State::recording && runningSince_)
        seconds += std::chrono::duration<double>(Clock::current()->now() - *runningSince_).count();
    return seconds;
}

double AVAudioRecorder::currentTime() const {
    veltra::checkOnMainThread();
    return state_ == State::recording || state_ == State::paused ? recordedSeconds() : 0;
}

void AVAudioRecorder::catchUp() {
    if (!writer_)
        return;
    // The target comes from the total time, not from increments, so rounding does not add up over
    // many calls. At 44100 Hz, 0.5 seconds is frame 22050; with 22000 written, 50 are added.
    // samplesWritten_ counts frames, whatever the number of channels.
    const auto target = static_cast<std::int64_t>(std::floor(recordedSeconds() * sampleRate_));
    if (target <= samplesWritten_)
        return;
    std::vector<float> samples;
    samples.reserve(static_cast<std::size_t>((target - samplesWritten_) * channels_));
    for (std::int64_t i = samplesWritten_; i < target; ++i) {
        // Each frame is read at its own position in the recording, so the sound does not depend on
        // how often catchUp runs. The same value goes to every channel, interleaved.
        const float value = AudioInput::shared().sample(static_cast<double>(i) / sampleRate_);
        for (int c = 0; c < channels_; ++c)
            samples.push_back(value);
    }
    samplesWritten_ = target;
    // In floats, not frames: 44100 Hz stereo gives 88200. Only the tail of a long catch-up is
    // copied, then the front is trimmed, so the buffer ends no larger than this.
    const std::size_t window = kMeteringWindowSeconds * sampleRate_ * channels_;
    sinceMetering_.insert(
        sinceMetering_.end(),
        samples.end() - static_cast<std::ptrdiff_t>(std::min(window, samples.size())),
        samples.end());
    if (sinceMetering_.size() > window)
        sinceMetering_.erase(sinceMetering_.begin(),
                             sinceMetering_.end() - static_cast<std::ptrdiff_t>(window));
    if (auto error = writer_->addAudioSamples(samples))
        reportEncodeError(std::move(error));
}

void AVAudioRecorder::pause() {
    veltra::checkOnMainThread();
    if (state_ != State::recording)
        return;
    if (limit_) {
        limit_->cancel();
        limit_.reset();
    }
    // The order matters: recordedSeconds counts the running stretch only while the state is
    // recording and runningSince_ is set. Clearing either first would lose that stretch from both
    // the file and accumulated_.
    catchUp();
    accumulated_ = recordedSeconds();
    runningSince_.reset();
    state_ = State::paused;
}

void AVAudioRecorder::stop() {
    veltra::checkOnMainThread();
    if (state_ != State::recording && state_ != State::paused)
        return;
    if (limit_) {
        limit_->cancel();
        limit_.reset();
    }
    catchUp();
    accumulated_ = recordedSeconds();
    runningSince_.reset();
    // Set before the delegate is told, so a delegate that calls record() from its callback opens a
    // new file.
    state_ = State::stopped;
    finishFile(true);
}

// The writer is released before any callback. On failure the delegate hears the encode error
// first, then a finish that was not successful.
void AVAudioRecorder::finishFile(bool successfully) {
    ErrorPtr error = writer_ ? writer_->finish() : nullptr;
    writer_.reset();
    if (error)
        reportEncodeError(error);
    if (auto delegate = this->delegate())
        delegate->audioRecorderDidFinishRecording(*this, successfully && !error);
}

void AVAudioRecorder::reportEncodeError(ErrorPtr error) {
    if (auto delegate = this->delegate())
        delegate->audioRecorderEncodeErrorDidOccur(*this, std::move(error));
}

bool AVAudioRecorder::deleteRecording() {
    veltra::checkOnMainThread();
    // A paused recording can be deleted. The delegate is not told, and the result is false when
    // there was no file to remove.
    if (state_ == State::recording)
        return false;
    writer_.reset();
    std::error_code error;
    const bool removed = std::filesystem::remove(url_, error);
    state_ = State::idle;
    return removed && !error;
}

void AVAudioRecorder::updateMeters() {
    veltra::checkOnMainThread();
    if (!meteringEnabled_) {
        averagePower_ = peakPower_ = -160;
        return;
    }
    catchUp();
    // Values added since the previous update, over all channels. With nothing new the last levels
    // stay as they are.
    const auto fresh =
        static_cast<std::size_t>(std::max<std::int64_t>(0, samplesWritten_ - meteredUpTo_)) *
        static_cast<std::size_t>(channels_);
    meteredUpTo_ = samplesWritten_;
    if (fresh == 0 || sinceMetering_.empty())
        return;
    // After 3 seconds of mono at 44100 Hz, 132300 values are new but the buffer holds 44100, so
    // the last second is measured.
    const std::size_t count = std::min(fresh, sinceMetering_.size());
    double sum = 0, peak = 0;
    for (auto it = sinceMetering_.end() - static_cast<std::ptrdiff_t>(count);
         it != sinceMetering_.end(); ++it) {
        sum += static_cast<double>(*it) * *it;
        peak = std::max(peak, std::abs(static_cast<double>(*it)));
    }
    // The average is the root mean square: samples of 0.1 and -0.1 have a mean square of 0.01, a
    // root of 0.1, and read -20.
    averagePower_ = recorderDecibels(std::sqrt(sum / count));
    peakPower_ = recorderDecibels(peak);
}

// One level serves all channels, since catchUp writes them alike. An index out of range reads as
// silence.
float AVAudioRecorder::averagePowerForChannel(int channel) const {
    veltra::checkOnMainThread();
    return meteringEnabled_ && channel >= 0 && channel < channels_ ? averagePower_ : -160;
}

float AVAudioRecorder::peakPowerForChannel(int channel) const {
    veltra::checkOnMainThread();
    return meteringEnabled_ && channel >= 0 && channel < channels_ ? peakPower_ : -160;
}
