#pragma once
// The delegate of list views: it fills the list with list items from its data page, refreshes it,
// filters it by typed text (on the server when the data view can, else among the items it holds,
// after a pause), loads the next page, and starts creating a case of the list's case type. At most
// one load runs, in the view model's scope, so a list that goes away stops loading.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Orvane/ViewModels/DelegateJobs.h"
#include "Orvane/ViewModels/SwipeAction.h"

namespace orvane::view {

class ListViewModelDelegate final : public WidgetViewModelDelegate,
                                    public std::enable_shared_from_this<ListViewModelDelegate> {
  public:
    using SwipeAction = orvane::SwipeAction;

    ListViewModelDelegate(std::optional<std::string> className,
                          std::vector<SwipeAction> leftActions = {},
                          std::vector<SwipeAction> rightActions = {})
        : className_(std::move(className)),
          leftActions_(std::move(leftActions)),
          rightActions_(std::move(rightActions)) {}

    bool canHandle(const Intent& intent) const override;
    Task<void> handle(std::shared_ptr<WidgetViewModel> viewModel, IntentPtr intent,
                      StateUpdate update) override;

    const std::optional<std::string>& className() const { return className_; }
    const std::vector<SwipeAction>& leftActions() const { return leftActions_; }
    const std::vector<SwipeAction>& rightActions() const { return rightActions_; }

  private:
    using Self = std::shared_ptr<ListViewModelDelegate>;
    using Model = std::shared_ptr<WidgetViewModel>;

    static Task<void> filter(Model viewModel, Self self, std::string text, StateUpdate update);
    void loadMore(const Model& viewModel, const StateUpdate& update);
    void refresh(const Model& viewModel, bool parameterChanged, const StateUpdate& update);
    // Items from the server: appended to the ones shown, or in their place.
    void load(const Model& viewModel, bool debounce, std::string filter,
              std::optional<std::int32_t> page, bool append, const StateUpdate& update);
    static Task<void> loading(Model viewModel, Self self, bool debounce, std::string filter,
                              std::optional<std::int32_t> page, bool append, StateUpdate update);
    static Task<void> refreshing(Model viewModel, Self self, bool parameterChanged,
                                 StateUpdate update);
    // A page of list items from the data page.
    struct Fetched;
    // `firstPage`: the list starts over at page 1 (a refresh of a paging list, a parameter change).
    static Task<Fetched> fetchItems(Model viewModel, Self self, std::string filter,
                                    std::optional<std::int32_t> page, bool firstPage);
    static void filterLocally(WidgetViewModel& viewModel, const std::string& text,
                              const StateUpdate& update);
    // `loaded`: the items came from the server, which ends an earlier load's failure.
    static void setItems(WidgetViewModel& viewModel, std::vector<IdRef> items,
                         std::vector<WidgetPtr> children, bool moreAvailable,
                         const std::string& filter, std::optional<std::int32_t> page,
                         const StateUpdate& update, bool loaded);

    std::optional<std::string> className_;
    std::vector<SwipeAction> leftActions_;
    std::vector<SwipeAction> rightActions_;
    LatestJob job_;
};

}  // namespace orvane::view
