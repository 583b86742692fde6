#pragma once
// The least time a person takes between two taps or keys on the program's screen: the engine
// drops a request that repeats the one before it within its window, as a double tap would, so a
// test that taps again sooner than a person would loses its second tap on a machine fast enough.

#include <chrono>

#include "Orvane/Engine/DuplicateWindow.h"

// The window, and a margin for the two processes reading their clocks at different moments.
inline constexpr std::chrono::milliseconds personsPause =
    orvane::kDuplicateWindow + std::chrono::milliseconds(10);
