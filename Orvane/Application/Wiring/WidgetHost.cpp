#include "Orvane/Application/Wiring/WidgetHost.h"

#include <condition_variable>
#include <mutex>

#include "Orvane/Host/OrvaneException.h"
#include "Platform/Foundation/Timers.h"

namespace orvane {
namespace {

struct Pending {
    std::mutex mutex;
    std::condition_variable changed;
    bool built = false;
    bool timedOut = false;
    WidgetPtr widget;
    std::exception_ptr failure;
};

}  // namespace

WidgetPtr WidgetHost::widget(std::function<WidgetPtr()> build) const {
    if (scheduler_->isCurrent())
        return build();

    auto pending = std::make_shared<Pending>();
    // The timer goes first: a virtual clock can only end a wait whose deadline is armed.
    const TimerScheduler::Token timer =
        TimerScheduler::shared().schedule(Clock::deadlineAfter(waitLimit_), [pending] {
            std::lock_guard lock(pending->mutex);
            pending->timedOut = true;
            pending->changed.notify_all();
        });
    scheduler_->post([pending, build = std::move(build)] {
        WidgetPtr widget;
        std::exception_ptr failure;
        try {
            widget = build();
        } catch (...) {
            failure = std::current_exception();
        }
        std::lock_guard lock(pending->mutex);
        pending->widget = std::move(widget);
        pending->failure = failure;
        pending->built = true;
        pending->changed.notify_all();
    });

    std::unique_lock lock(pending->mutex);
    pending->changed.wait(lock, [&] { return pending->built || pending->timedOut; });
    const bool built = pending->built;
    lock.unlock();
    TimerScheduler::shared().cancel(timer);
    if (!built)
        throw OrvaneException::IllegalState("Timed out waiting for the widget host", nullptr);
    if (pending->failure)
        std::rethrow_exception(pending->failure);
    return pending->widget;
}

}  // namespace orvane
