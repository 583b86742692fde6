#include "Orvane/Application/Wiring/WidgetHost.h"

#include <algorithm>
#include <condition_variable>
#include <iterator>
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

void WidgetHost::remember(const WidgetPtr& root, view::ValueDependencies dependencies) const {
    std::vector<std::pair<std::weak_ptr<view::Widget>, view::ValueDependencies>> gone;
    std::lock_guard lock(mutex_);
    // Graphs of trees that are gone are destroyed after the lock is released.
    auto expired = std::stable_partition(graphs_.begin(), graphs_.end(),
                                         [](const auto& entry) { return !entry.first.expired(); });
    std::move(expired, graphs_.end(), std::back_inserter(gone));
    graphs_.erase(expired, graphs_.end());
    for (auto& [widget, graph] : graphs_) {
        if (widget.lock() == root) {
            std::swap(graph, dependencies);
            return;
        }
    }
    graphs_.emplace_back(root, std::move(dependencies));
}

view::ValueDependencies WidgetHost::dependencies(const WidgetPtr& root) const {
    std::lock_guard lock(mutex_);
    for (const auto& [widget, graph] : graphs_) {
        if (widget.lock() == root)
            return graph;
    }
    return {};
}

}  // namespace orvane
