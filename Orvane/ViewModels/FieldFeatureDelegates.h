#pragma once
// The delegates of three field kinds with a feature of their own: an address shown on one line
// keeps that line in step with its fields; a location stores the coordinates chosen for it; an
// operator field fetches its operator's profile once (again after a failed fetch).

#include <memory>
#include <vector>

#include "Orvane/Runtime/AsyncMutex.h"
#include "Orvane/Runtime/Subscription.h"
#include "Orvane/ViewModels/ContainerDelegates.h"
#include "Orvane/ViewModels/DelegateJobs.h"

namespace orvane::view {

class AddressViewModelDelegate final
    : public ContainerViewModelDelegate,
      public std::enable_shared_from_this<AddressViewModelDelegate> {
  public:
    bool canHandle(const Intent& intent) const override;
    Task<void> handle(std::shared_ptr<WidgetViewModel> viewModel, IntentPtr intent,
                      StateUpdate update) override;
    // Follows the fields' changes and computes the line once.
    void initialize(const std::shared_ptr<WidgetViewModel>& viewModel) override;

  protected:
    // The fields changed: the ones followed are replaced.
    void onChildrenUpdated(const std::shared_ptr<WidgetViewModel>& viewModel) override;

  private:
    // Only for the one-line layout: every later change of a field recomputes the line.
    void subscribeForChildrenChanges(const std::shared_ptr<WidgetViewModel>& viewModel);
    static void updateSingleValue(WidgetViewModel& viewModel, const StateUpdate& update);

    std::vector<Subscription> subscriptions_;
};

class LocationViewModelDelegate final : public WidgetViewModelDelegate {
  public:
    bool canHandle(const Intent& intent) const override;
    Task<void> handle(std::shared_ptr<WidgetViewModel> viewModel, IntentPtr intent,
                      StateUpdate update) override;
};

class OperatorFieldViewModelDelegate final
    : public WidgetViewModelDelegate,
      public std::enable_shared_from_this<OperatorFieldViewModelDelegate> {
  public:
    bool canHandle(const Intent& intent) const override;
    Task<void> handle(std::shared_ptr<WidgetViewModel> viewModel, IntentPtr intent,
                      StateUpdate update) override;

  private:
    static Task<void> fetch(std::shared_ptr<WidgetViewModel> viewModel,
                            std::shared_ptr<OperatorFieldViewModelDelegate> self,
                            StateUpdate update);

    std::shared_ptr<AsyncMutex> mutex_ = std::make_shared<AsyncMutex>();
    // The fetch that ran or runs; none before one and after one failed.
    std::shared_ptr<Job> job_;
};

}  // namespace orvane::view
