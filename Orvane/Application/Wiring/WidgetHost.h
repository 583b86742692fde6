#pragma once
// The widget host of the screens: builds a case response's root widget on the scheduler that
// owns the screens' widgets. A caller on another thread waits for the widget a bounded time on
// the process clock; a caller already on that scheduler builds at once, since waiting there for
// work queued behind itself could never end. It also keeps the value graph of each root it built
// while the root lives, for the refreshes merged into it.

#include <functional>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

#include "Orvane/Engine/Contract/Widget.h"
#include "Orvane/Engine/Widget/ValueDependencies.h"
#include "Orvane/Runtime/Executor.h"
#include "Platform/Foundation/Clock.h"

namespace orvane {

class WidgetHost {
  public:
    static constexpr Clock::Duration kDefaultWaitLimit = std::chrono::seconds(30);

    explicit WidgetHost(ExecutorPtr scheduler, Clock::Duration waitLimit = kDefaultWaitLimit)
        : scheduler_(std::move(scheduler)), waitLimit_(waitLimit) {}

    const ExecutorPtr& scheduler() const { return scheduler_; }

    // The widget `build` makes on the scheduler. Rethrows its failure; OrvaneException
    // IllegalState when it is not done within the wait limit.
    WidgetPtr widget(std::function<WidgetPtr()> build) const;

    // The graph of `root` from now on (replacing an earlier one).
    void remember(const WidgetPtr& root, view::ValueDependencies dependencies) const;
    // The graph remembered for `root`; an empty one when none is.
    view::ValueDependencies dependencies(const WidgetPtr& root) const;

  private:
    ExecutorPtr scheduler_;
    Clock::Duration waitLimit_;
    mutable std::mutex mutex_;
    mutable std::vector<std::pair<std::weak_ptr<view::Widget>, view::ValueDependencies>> graphs_;
};

}  // namespace orvane
