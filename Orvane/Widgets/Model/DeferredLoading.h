#pragma once
// Loading deferred sections: a screen shows a tab only once its deferred sections hold their
// content. `load` asks each section to fetch and reports once: when all of them are loaded, or
// when a fetch fails (a later load tries again).

#include <functional>
#include <memory>
#include <vector>

#include "Orvane/Widgets/Model/Widget.h"

namespace orvane::view {

// Called on the main thread; so are the callbacks. `onComplete` runs once when every widget of
// `widgets` has reported its content loaded (a widget listed twice must report twice); the first
// failing fetch of one of them ends the load instead, through `onFailure`. Either way every
// subscription of the load ends. An empty list fetches nothing and never reports.
void load(const std::vector<std::shared_ptr<DeferLoadWidget>>& widgets,
          std::function<void()> onComplete,
          std::function<void(const ErrorPtr&)> onFailure = nullptr);

}  // namespace orvane::view
