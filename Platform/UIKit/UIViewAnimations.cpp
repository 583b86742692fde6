/*
 * Keeps the animation state of all views in one place, which the UIView methods here share. A
 * block goes through animate(): it is logged, its body runs with its duration on a stack, and then
 * its completion takes one of three ways. Deferring comes before the clock, and both are ignored
 * while animations are disabled. Deferred completions wait for completePendingAnimations(), or are
 * dropped by clearRecordedAnimations().
 */
#include "Platform/UIKit/UIView.h"

#include <chrono>
#include <functional>
#include <utility>
#include <vector>

#include "Platform/Foundation/Dispatch.h"
#include "Platform/Foundation/MainThread.h"
#include "Platform/Foundation/NoDestructor.h"

// The views' animations: each block runs its changes at once and is recorded, and its completion
// is called at once, on the clock or when a test completes it.

namespace {

struct Animations {
    bool enabled = true;
    bool defersCompletions = false;
    bool completesOnClock = false;
    std::vector<UIViewAnimation> recorded;
    // The number is the animation's index in `recorded`, which stays right while the log grows,
    // where a pointer would not.
    std::vector<std::pair<std::size_t, std::function<void(bool)>>> pending;
    std::vector<double> running;  // durations of the animation blocks now running, innermost last
};

// Main thread only, as every view.
Animations& animations() {
    veltra::checkOnMainThread();
    static NoDestructor<Animations> state;
    return *state;
}

}  // namespace

void UIView::animate(double duration, const std::function<void()>& body,
                     std::function<void(bool finished)> completion) {
    animate(duration, 0, {}, body, std::move(completion));
}

void UIView::animate(double duration, double delay, UIViewAnimationOptions options,
                     const std::function<void()>& body,
                     std::function<void(bool finished)> completion) {
    auto& state = animations();
    // Set before the block is logged and run, so that the log shows 0 and
    // inheritedAnimationDuration() gives 0 inside the body, not null.
    if (!state.enabled) {
        // The changes take effect at once and the completion hears of it at once.
        duration = 0;
        delay = 0;
    }
    state.recorded.push_back({duration, delay, options, false});
    if (body) {
        // Nested blocks stack up: with 0.3 outside and 0.5 inside, the inner body inherits 0.5 and
        // the rest of the outer one 0.3 again.
        state.running.push_back(duration);
        body();
        animations().running.pop_back();
    }
    if (state.defersCompletions && state.enabled) {
        state.pending.emplace_back(state.recorded.size() - 1, std::move(completion));
        return;
    }
    if (state.completesOnClock && state.enabled) {
        const auto index = state.recorded.size() - 1;
        // A delay of 0.1 and a duration of 0.3 call it 0.4 seconds from now.
        DispatchQueue::main()->asyncAfter(std::chrono::duration_cast<Clock::Duration>(
                                              std::chrono::duration<double>(delay + duration)),
                                          [index, completion = std::move(completion)] {
                                              auto& current = animations();
                                              // The log may have been cleared in the meantime,
                                              // which can leave the index past its end; the
                                              // completion still runs.
                                              if (index < current.recorded.size())
                                                  current.recorded[index].completed = true;
                                              if (completion)
                                                  completion(true);
                                          });
        return;
    }
    state.recorded.back().completed = true;
    if (completion)
        completion(true);
}

std::optional<double> UIView::inheritedAnimationDuration() {
    const auto& running = animations().running;
    return running.empty() ? std::nullopt : std::optional<double>(running.back());
}

void UIView::setAnimationsEnabled(bool enabled) {
    animations().enabled = enabled;
}

bool UIView::areAnimationsEnabled() {
    return animations().enabled;
}

void UIView::setDefersAnimationCompletions(bool defers) {
    animations().defersCompletions = defers;
}

void UIView::setCompletesAnimationsOnClock(bool timed) {
    animations().completesOnClock = timed;
}

void UIView::completePendingAnimations(bool finished) {
    auto& state = animations();
    // Taken out first, so that a completion that starts another deferred animation adds to a fresh
    // list and not to the one being walked.
    auto pending = std::move(state.pending);
    state.pending.clear();
    for (auto& [index, completion] : pending) {
        if (index < state.recorded.size())
            state.recorded[index].completed = true;
        if (completion)
            completion(finished);
    }
}

std::vector<UIViewAnimation> UIView::recordedAnimations() {
    return animations().recorded;
}

// Both go together, as pending entries point into the log; the dropped completions are not called.
void UIView::clearRecordedAnimations() {
    animations().recorded.clear();
    animations().pending.clear();
}
