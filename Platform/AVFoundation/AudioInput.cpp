/*
 * Answers with the signal that was set, or else with a 220 Hz tone.
 */
#include "Platform/AVFoundation/AudioInput.h"

#include <cmath>

#include "Platform/Foundation/Mutex.h"
#include "Platform/Foundation/NoDestructor.h"

AudioInput& AudioInput::shared() {
    static NoDestructor<AudioInput> input;
    return *input;
}

float AudioInput::sample(double seconds) const {
    Signal signal;
    {
        // Copied under the lock and called outside it, so a slow signal does not hold up
        // setSignal().
        veltra::MutexLock lock(mutex_);
        signal = signal_;
    }
    if (signal)
        return signal(seconds);
    // Peaks at 0.5 after half a second and falls to 0.05 after one and a half.
    const double loudness = 0.05 + 0.45 * (0.5 + 0.5 * std::sin(M_PI * seconds));
    return static_cast<float>(loudness * std::sin(2 * M_PI * 220 * seconds));
}

void AudioInput::setSignal(Signal signal) {
    veltra::MutexLock lock(mutex_);
    signal_ = std::move(signal);
}
