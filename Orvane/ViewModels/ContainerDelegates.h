#pragma once
// The delegates of containers: keeping a container's children in step with a refreshed tree and
// collecting the errors of the fields below it (each passed on to its own parent), and loading the
// content of a deferred section.

#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "Orvane/Runtime/Job.h"
#include "Orvane/ViewModels/WidgetViewModel.h"

namespace orvane::view {

class ContainerViewModelDelegate : public WidgetViewModelDelegate {
  public:
    bool canHandle(const Intent& intent) const override;
    Task<void> handle(std::shared_ptr<WidgetViewModel> viewModel, IntentPtr intent,
                      StateUpdate update) override;

  protected:
    // After the children changed.
    virtual void onChildrenUpdated(const std::shared_ptr<WidgetViewModel>&) {}
};

// Fetches a deferred section's view and makes its root the section's one child. A new fetch
// cancels one still running; content that is replaced is destroyed.
class DeferLoadViewModelDelegate final
    : public WidgetViewModelDelegate,
      public std::enable_shared_from_this<DeferLoadViewModelDelegate> {
  public:
    using FailureListener = std::function<void(const ErrorPtr&)>;

    bool canHandle(const Intent& intent) const override;
    Task<void> handle(std::shared_ptr<WidgetViewModel> viewModel, IntentPtr intent,
                      StateUpdate update) override;

    // Calls `listener` on the main thread when a fetch fails, until the returned id is removed.
    std::uint64_t addFailureListener(FailureListener listener);
    void removeFailureListener(std::uint64_t id);

  private:
    static Task<void> fetch(std::shared_ptr<WidgetViewModel> viewModel,
                            std::shared_ptr<DeferLoadViewModelDelegate> self, StateUpdate update);
    void failed(const ErrorPtr& error);

    std::shared_ptr<Job> job_;
    std::uint64_t nextListener_ = 0;
    std::vector<std::pair<std::uint64_t, FailureListener>> listeners_;
};

// Replaces the section's children with `children` and marks its content loaded; the former
// children that are not kept are destroyed.
void setLoadedChildren(WidgetViewModel& viewModel, std::vector<WidgetPtr> children,
                       const StateUpdate& update);

}  // namespace orvane::view
