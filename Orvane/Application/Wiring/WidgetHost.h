#pragma once
// The widget host of the screens: builds a case response's root widget on the scheduler that
// owns the screens' widgets. A caller on another thread waits for the widget a bounded time on
// the process clock; a caller already on that scheduler builds at once, since waiting there for
// work queued behind itself could never end.

#include <functional>
#include <memory>

#include "Orvane/Engine/Contract/Widget.h"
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

  private:
    ExecutorPtr scheduler_;
    Clock::Duration waitLimit_;
};

}  // namespace orvane
