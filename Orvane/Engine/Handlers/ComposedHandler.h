#pragma once
// The logic of composed screens (a page, a case, the search): it loads the screen's content for
// its first task, publishes the loaded state, runs the case action due once the case is open,
// and reloads the screen on request.

#include <memory>

#include "Orvane/Engine/Contract/ScreenKinds.h"
#include "Orvane/Engine/Engine.h"

namespace orvane {

class ComposedHandler final : public Handler<ComposedState, ComposedEffect, ComposedTask> {
  public:
    using Host = StateViewModelHost<ComposedState, ComposedEffect, ComposedTask>;
    using Request = HandlerRequest<ComposedTask>;

    static const std::shared_ptr<ComposedHandler>& shared();

    void handle(const std::shared_ptr<Host>& host, const Request& request) override;

  private:
    static void initialize(const std::shared_ptr<Host>& host, const ComposedTaskInitialize& task,
                           const Request& request);
    static void reload(const std::shared_ptr<Host>& host);
};

}  // namespace orvane
