#pragma once
// The view stacks as the application controller uses them: adding a screen (which never switches
// the visible stack), removing the top of a stack, switching the visible stack, and finding
// screens. The form binder answers to FORM_VIEW_ID; the shell binder is in no stack.

#include <functional>
#include <memory>

#include "Orvane/Application/Controller/BindersStateHolder.h"

namespace orvane {

class BindersManager {
  public:
    BindersManager(StackBinderFactory& factory, std::shared_ptr<LifecycleSubject> lifecycle,
                   ExecutorPtr mainExecutor = orvane::mainExecutor());

    const std::shared_ptr<ApplicationShellStackBinder>& applicationShell() const {
        return holder_->applicationShell();
    }
    const std::shared_ptr<FormStackBinder>& form() const { return holder_->form(); }
    std::shared_ptr<const BinderState> state() const { return holder_->state(); }

    // IllegalArgumentException "Missing view".
    BinderPtr find(const ViewId& viewId) const;
    // IllegalStateException "Missing visible view".
    BinderPtr visible() const;

    // Calls `producer` at once, on the calling thread, and adds its binder under `viewId`.
    void add(const ViewId& viewId, bool visible, const std::function<BinderPtr()>& producer);
    // A view id in no stack is only logged.
    void remove(const ViewId& viewId);
    void changeVisibleStack(NavigationItemId navigationId);

  private:
    std::shared_ptr<BindersStateHolder> holder_;
};

}  // namespace orvane
