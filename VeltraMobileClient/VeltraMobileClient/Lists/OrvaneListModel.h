#pragma once
// Between the engine's list view widget and its screen: the widget's items as display rows, the
// row layout, what kind of change each widget state brought (the first data, new items, loading
// over, or the echo of the screen's own filter, load-more or refresh request) and the swipe
// buttons of a row from the item's engine actions, and why the last load failed. Main thread only.

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "Orvane/Host/OrvaneException.h"
#include "Orvane/Runtime/Subscription.h"
#include "Orvane/Widgets/Model/Widget.h"
#include "Platform/UIKit/UITableView.h"
#include "VeltraMobileClient/VeltraMobileClient/Lists/ListComponentConfiguration.h"
#include "VeltraMobileClient/VeltraMobileClient/Lists/ListItemSource.h"
#include "VeltraMobileClient/VeltraMobileClient/Lists/ListScreens.h"

class OrvaneListModel : public std::enable_shared_from_this<OrvaneListModel> {
  public:
    enum class Update {
        didLoadInitialData,
        didChangeItems,
        didStopLoading,
        filtering,
        loadingMore,
        refreshing
    };
    using ListWidget = orvane::view::ListViewWidget;

    // Follows the widget's states from now on (the current one at once).
    static std::shared_ptr<OrvaneListModel> make(std::shared_ptr<ListWidget> listWidget);
    explicit OrvaneListModel(std::shared_ptr<ListWidget> listWidget)
        : listWidget_(std::move(listWidget)) {}

    const std::vector<ListItemContent>& items() const { return items_; }
    bool isFiltered() const { return isFiltered_; }
    void setFiltered(bool filtered) { isFiltered_ = filtered; }
    bool isWaitingForInitialData() const { return isWaitingForInitialData_; }
    // Why the widget's last load or refresh failed, until one succeeds; null after a success.
    const orvane::OrvaneExceptionPtr& loadError() const { return loadError_; }
    CellLayout cellLayout() const { return cellLayout_; }
    bool reserveSpaceForEmptyImage() const { return reserveSpaceForEmptyImage_; }
    void setModelDidChange(std::function<void(Update)> callback) {
        modelDidChange_ = std::move(callback);
    }
    const std::shared_ptr<ListWidget>& listWidget() const { return listWidget_; }
    const std::vector<orvane::view::IdRef>& itemsIds() const { return itemsIds_; }
    std::optional<Update> pendingUpdate() const { return pendingUpdate_; }
    void setPendingUpdate(std::optional<Update> update) { pendingUpdate_ = update; }
    // The list item a row was built from (items that give no row have none); null beyond the
    // rows.
    std::shared_ptr<orvane::view::ListItemWidget> rowItem(std::size_t row) const;

    // The buttons of a row the table shows, from the item's trailing (right) or leading (left)
    // actions; none for a row the table does not show or the widget does not hold.
    std::optional<UISwipeActionsConfiguration> swipeActionsConfiguration(UITableView& tableView,
                                                                         IndexPath path,
                                                                         bool trailing);
    // The swipe buttons of a list item, in order.
    static std::vector<ListSwipeAction> swipeActions(
        const std::shared_ptr<orvane::view::ListItemWidget>& item, bool trailing);

  private:
    void handle(const orvane::view::ListViewState& state);

    std::vector<ListItemContent> items_;
    bool isFiltered_ = false;
    bool isWaitingForInitialData_ = true;
    orvane::OrvaneExceptionPtr loadError_;
    CellLayout cellLayout_ = CellLayout::titleAndSubtitleWithImage;
    bool reserveSpaceForEmptyImage_ = false;
    std::function<void(Update)> modelDidChange_;
    std::shared_ptr<ListWidget> listWidget_;
    std::vector<orvane::view::IdRef> itemsIds_;
    std::vector<std::weak_ptr<orvane::view::ListItemWidget>> rowItems_;
    std::optional<Update> pendingUpdate_;
    orvane::Subscription subscription_;
};
