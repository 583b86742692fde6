#pragma once
// The device's microphone, simulated: the sound it hears as a function of the recording's time in
// seconds, -1 to 1. By default a voice-like tone whose loudness rises and falls every two seconds;
// tests and scenarios set another. Thread-safe.

#include <functional>
#include <mutex>
#include "Platform/Foundation/Mutex.h"

class AudioInput {
  public:
    using Signal = std::function<float(double seconds)>;

    static AudioInput& shared();

    float sample(double seconds) const;
    // Null brings the default back.
    void setSignal(Signal signal);

  private:
    mutable veltra::Mutex mutex_;
    Signal signal_ GUARDED_BY(mutex_);
};
