#pragma once
// The host's maker of native screens: one new view per binder the engine creates.

#include <memory>

#include "Orvane/Engine/ViewId.h"

namespace orvane {

class ApplicationShellView;
class ComposedView;
class FormView;

class ViewFactory {
  public:
    virtual ~ViewFactory() = default;

    // Called on the main thread.
    virtual std::shared_ptr<ApplicationShellView> applicationShellView() = 0;
    virtual std::shared_ptr<ComposedView> composedView(const ViewId& id) = 0;
    virtual std::shared_ptr<FormView> formView() = 0;
};

}  // namespace orvane
