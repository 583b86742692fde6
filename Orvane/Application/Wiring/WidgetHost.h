#pragma once
// How the screen engines get the widget tree of a case response: BuildView goes to the screen's
// widget host, and the root of the tree it then opens comes back. The response parser of the form
// service waits for it, blocking, a bounded time on the process clock (never on the main thread,
// where the host builds); the composed screens await it. A build that fails ends the wait at once
// with its failure.

#include <memory>

#include "Orvane/Engine/Contract/Widget.h"
#include "Orvane/Engine/ViewId.h"
#include "Orvane/Model/Response/CaseResponse.h"
#include "Orvane/Runtime/Task.h"
#include "Platform/Foundation/Clock.h"

namespace orvane {

namespace view {
class WidgetHostViewModel;
}

class WidgetHost {
  public:
    static constexpr Clock::Duration kDefaultWaitLimit = std::chrono::seconds(30);

    explicit WidgetHost(Clock::Duration waitLimit = kDefaultWaitLimit) : waitLimit_(waitLimit) {}

    // The root of the tree `host` opens for `response`. Rethrows the build's failure;
    // OrvaneException IllegalState when none comes within the wait limit, and
    // IllegalStateException on the main thread.
    WidgetPtr widget(const std::shared_ptr<view::WidgetHostViewModel>& host, const ViewId& viewId,
                     Ref<ZTCaseResponse> response) const;
    // The same without blocking a thread.
    static Task<WidgetPtr> build(std::shared_ptr<view::WidgetHostViewModel> host, ViewId viewId,
                                 Ref<ZTCaseResponse> response);

  private:
    Clock::Duration waitLimit_;
};

}  // namespace orvane
