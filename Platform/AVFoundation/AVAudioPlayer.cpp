/*
 * Keeps the playback state of decoded samples: position, end of playback and meter levels. While
 * playing, the position is the stored offset plus the clock time since the last start or seek;
 * pausing folds that time back into the offset. A main-queue timer ends playback and tells the
 * delegate, so each start or seek during playback must reschedule it. The state has no lock and
 * belongs to the main thread.
 */
#include "Platform/AVFoundation/AVAudioPlayer.h"

#include <algorithm>
#include <cmath>

#include "Platform/AVFoundation/MediaCoding.h"
#include "Platform/Foundation/Dispatch.h"
#include "Platform/Foundation/MainThread.h"
#include "Platform/Foundation/Precondition.h"

namespace {

// Converts a linear level to decibels between -160 and 0: 0.5 gives about -6, and levels above 1
// give 0. The negated test also sends NaN to -160.
float playerDecibels(double level) {
    if (!(level > 0))
        return -160;
    return static_cast<float>(std::max(-160.0, 20 * std::log10(std::min(level, 1.0))));
}

void requirePlayerThread() {
    veltra::checkOnMainThread();
}

}  // namespace

std::shared_ptr<AVAudioPlayer> AVAudioPlayer::make(const std::filesystem::path& url) {
    auto decoded = MediaCoding::decodeAudio(url);
    // A file that cannot be decoded makes this throw the decoder's error rather than return null.
    if (!decoded)
        throw *decoded.error();
    auto& audio = decoded.value();
    return std::make_shared<AVAudioPlayer>(audio.sampleRate, audio.channels,
                                           std::move(audio.samples));
}

// Rate and channel count are at least 1 because duration() divides by both.
AVAudioPlayer::AVAudioPlayer(int sampleRate, int channels, std::vector<float> samples)
    : sampleRate_(std::max(1, sampleRate)),
      channels_(std::max(1, channels)),
      samples_(std::move(samples)) {}

AVAudioPlayer::~AVAudioPlayer() {
    if (end_)
        end_->cancel();
}

double AVAudioPlayer::duration() const {
    veltra::checkOnMainThread();
    return static_cast<double>(samples_.size()) / channels_ / sampleRate_;
}

double AVAudioPlayer::currentTime() const {
    veltra::checkOnMainThread();
    double seconds = position_;
    if (since_)
        seconds += std::chrono::duration<double>(Clock::current()->now() - *since_).count();
    return std::min(seconds, duration());
}

void AVAudioPlayer::setCurrentTime(double seconds) {
    veltra::checkOnMainThread();
    // NaN is replaced first because clamp would let it through.
    position_ = std::clamp(std::isnan(seconds) ? 0.0 : seconds, 0.0, duration());
    meteredUpTo_ = position_;
    if (since_) {
        // The offset now holds the new position, so time is counted afresh from here and the end
        // timer moves with it.
        since_ = Clock::current()->now();
        scheduleEnd();
    }
}

bool AVAudioPlayer::play() {
    veltra::checkOnMainThread();
    requirePlayerThread();
    if (since_)
        return true;
    // Starting at the end plays from the beginning again.
    if (position_ >= duration())
        position_ = 0;
    since_ = Clock::current()->now();
    meteredUpTo_ = position_;
    scheduleEnd();
    return true;
}

void AVAudioPlayer::scheduleEnd() {
    if (end_)
        end_->cancel();
    const auto remaining = std::chrono::duration_cast<Clock::Duration>(
        std::chrono::duration<double>(std::max(0.0, duration() - currentTime())));
    // The pending timer must not keep the player alive, so it holds a weak reference.
    std::weak_ptr<AVAudioPlayer> weak = weak_from_this();
    end_ = DispatchQueue::main()->asyncAfter(remaining, [weak] {
        auto self = weak.lock();
        if (!self || !self->since_)
            return;
        // State is reset before the delegate runs, so the delegate can call play() and start over
        // from 0.
        self->since_.reset();
        self->position_ = 0;
        if (auto delegate = self->delegate())
            delegate->audioPlayerDidFinishPlaying(*self, true);
    });
}

void AVAudioPlayer::pause() {
    veltra::checkOnMainThread();
    requirePlayerThread();
    if (!since_)
        return;
    // Must come before since_ is cleared, or the time played since the last start would be lost.
    position_ = currentTime();
    since_.reset();
    if (end_) {
        end_->cancel();
        end_.reset();
    }
}

void AVAudioPlayer::stop() {
    veltra::checkOnMainThread();
    // The position is kept, so a later play() resumes here.
    pause();
}

void AVAudioPlayer::updateMeters() {
    veltra::checkOnMainThread();
    if (!meteringEnabled_)
        return;
    const double now = currentTime();
    // The window runs from the last metered time to now, in whole frames. At 8000 Hz stereo, 0.25
    // s to 0.5 s covers samples 4000 to 7999. The min yields an empty window when the position has
    // jumped back to 0.
    const auto first =
        static_cast<std::size_t>(std::floor(std::min(meteredUpTo_, now) * sampleRate_)) * channels_;
    const auto last = std::min(samples_.size(),
                               static_cast<std::size_t>(std::floor(now * sampleRate_)) * channels_);
    meteredUpTo_ = now;
    // With no new samples the previous levels stand.
    if (last <= first)
        return;
    double sum = 0, peak = 0;
    for (std::size_t i = first; i < last; ++i) {
        sum += static_cast<double>(samples_[i]) * samples_[i];
        peak = std::max(peak, std::abs(static_cast<double>(samples_[i])));
    }
    // Samples of all channels are measured together, so each valid channel reports the same
    // levels.
    averagePower_ = playerDecibels(std::sqrt(sum / static_cast<double>(last - first)));
    peakPower_ = playerDecibels(peak);
}

float AVAudioPlayer::averagePowerForChannel(int channel) const {
    veltra::checkOnMainThread();
    return meteringEnabled_ && channel >= 0 && channel < channels_ ? averagePower_ : -160;
}

float AVAudioPlayer::peakPowerForChannel(int channel) const {
    veltra::checkOnMainThread();
    return meteringEnabled_ && channel >= 0 && channel < channels_ ? peakPower_ : -160;
}
