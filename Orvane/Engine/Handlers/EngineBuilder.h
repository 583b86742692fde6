#pragma once
// Makes the engines of the three screen kinds, each with its handler, error handler and initial
// state. One builder serves every engine of an application.

#include <memory>

#include "Orvane/Engine/Contract/ScreenKinds.h"
#include "Orvane/Engine/Engine.h"

namespace orvane {

class ScreenContext;

using ApplicationShellEngine =
    EngineImpl<ApplicationShellState, ApplicationShellEffect, ApplicationShellTask>;
using FormEngine = EngineImpl<FormState, FormEffect, FormTask>;
using ComposedEngine = EngineImpl<ComposedState, ComposedEffect, ComposedTask>;

class EngineBuilder {
  public:
    EngineBuilder(std::shared_ptr<ScreenContext> context,
                  std::shared_ptr<ApplicationTaskSink> applicationTaskSink)
        : context_(std::move(context)), applicationTaskSink_(std::move(applicationTaskSink)) {}

    // Empty, its back action asking to confirm leaving.
    std::shared_ptr<ApplicationShellEngine> application() const;
    // Empty, its back action closing without a question.
    std::shared_ptr<FormEngine> form() const;
    // Empty with the empty header; a pushed screen's back action takes it off its stack.
    std::shared_ptr<ComposedEngine> composed(const ViewId& viewId) const;

  private:
    std::shared_ptr<ScreenContext> context_;
    std::shared_ptr<ApplicationTaskSink> applicationTaskSink_;
};

}  // namespace orvane
