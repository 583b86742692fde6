#pragma once
// The one implementation of a widget's view model. An intent goes to every delegate that accepts
// it, in list order, in one job of the view model's scope (started at once on the main thread);
// a failing delegate ends the job and its failure reaches onError, which reports it to the
// screen. Destroying the view model cancels its jobs and then destroys its children's.

#include <atomic>
#include <memory>
#include <optional>
#include <source_location>
#include <string>
#include <vector>

#include "Orvane/ViewModels/WidgetViewModel.h"
#include "Orvane/Widgets/View/ViewModelImpl.h"

namespace orvane::widgets {
struct WidgetTree;
}

namespace orvane::view {

// WidgetViewModel first: widgets reach the view model through it, and its table then sits in the
// same cache line as the state stream.
class WidgetViewModelImpl final : public WidgetViewModel, public ViewModelImpl<WidgetState> {
  public:
    WidgetViewModelImpl(Injector& injector, IdRef id, std::optional<IdRef> parentId,
                        State internalState, WidgetStatePtr initial,
                        std::vector<DelegatePtr> delegates, std::vector<WidgetPtr> children);

    // The view model of a tree node: its id, internal state, first state and delegates (made
    // anew), with `children` already built and `parentId`; then each delegate's initialize().
    static std::shared_ptr<WidgetViewModelImpl> fromTree(Injector& injector,
                                                         const widgets::WidgetTree& tree,
                                                         std::optional<IdRef> parentId,
                                                         std::vector<WidgetPtr> children);

    WidgetStatePtr state() const override { return ViewModelImpl::state(); }
    void readAhead(int step) const override;
    void update(WidgetStatePtr state) override;

    std::shared_ptr<const std::vector<WidgetPtr>> children() const override {
        return children_.load();
    }
    void setChildren(std::vector<WidgetPtr> children) override;
    WidgetPtr child(const IdRef& id) const override;
    std::vector<WidgetPtr> children(const std::vector<IdRef>& ids) const override;
    const std::optional<IdRef>& parentId() const override { return parentId_; }
    void setParentId(std::optional<IdRef> parentId) override;
    State& internalState() override;
    const State& internalState() const override { return internalState_; }

    std::shared_ptr<Job> launch(Task<void> task) override {
        return ViewModelImpl::launch(std::move(task));
    }
    std::shared_ptr<ViewModel> hostViewModel() const override;
    WidgetPtr rootWidget() const override;
    std::shared_ptr<DataPageCache> dataPageCache() const override;
    void clearDataPageCache() override;

    void onIntent(const IntentPtr& intent) override;
    void onError(const ErrorPtr& error) override;
    // Cancels this view model's jobs, then destroys the children's view models in order.
    void onDestroy() override;

    // The first delegate of type D, or null.
    template <class D>
    std::shared_ptr<D> delegate() const {
        for (const DelegatePtr& candidate : delegates_) {
            if (auto found = std::dynamic_pointer_cast<D>(candidate))
                return found;
        }
        return nullptr;
    }
    // "WidgetViewModel(id=7)"
    std::string toString() const;

  private:
    // The delegates' update: publishes while the view model lives.
    static StateUpdate updateOf(const std::shared_ptr<WidgetViewModelImpl>& self);
    static Task<void> runDelegates(std::shared_ptr<WidgetViewModelImpl> self, IntentPtr intent,
                                   std::vector<DelegatePtr> delegates);
    // Children, parent id and internal state are changed on the main thread only.
    void checkOnMain(std::source_location where = std::source_location::current()) const;
    // Stores the read-ahead hints of `children`, the list children_ holds next.
    void noteChildren(const std::vector<WidgetPtr>& children);
    // The first of `children` with `id`, looked for from `next` on, and `next` moved after it.
    static const WidgetPtr& childIn(const std::vector<WidgetPtr>& children, const IdRef& id,
                                    std::size_t& next);

    std::optional<IdRef> parentId_;
    State internalState_;
    const std::vector<DelegatePtr> delegates_;
    std::atomic<std::shared_ptr<const std::vector<WidgetPtr>>> children_;
    // Where children_'s list and its elements are, stored whenever it changes; only prefetched.
    std::atomic<const void*> childrenHint_{nullptr};
    std::atomic<const void*> childrenDataHint_{nullptr};
    // Where child() starts looking: after the child it found last.
    mutable std::atomic<std::size_t> childHint_{0};
    const WidgetKind kind_;
    const bool useDataPageCache_ = true;
};

// The widgets of `tree`, built bottom up: each node's children first (with the node's id as their
// parent), then its view model (fromTree), then its widget.
WidgetPtr buildWidgetTree(Injector& injector, const widgets::WidgetTree& tree,
                          std::optional<IdRef> parentId = std::nullopt);

// A widget of one node (a header, the search screen), hosted by `hostId`, with the next id of the
// application, no parent, an empty internal state and `delegates`.
WidgetPtr makeStandaloneWidget(Injector& injector, const ViewId& hostId, WidgetStatePtr state,
                               std::vector<DelegatePtr> delegates = {});

}  // namespace orvane::view
