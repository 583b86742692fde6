/*
 * Turns each state of the list widget into display rows and notices of what changed, and builds a
 * row's swipe buttons. `make` subscribes, and the states then go through `handle`, which compares
 * the item ids with the ones it kept to tell new rows from a mere change of loading. The display
 * rows and the weak item pointers are rebuilt together, so one row index fits both; `rowItem` and
 * the swipe code depend on that.
 */
#include "VeltraMobileClient/VeltraMobileClient/Lists/OrvaneListModel.h"

#include "Orvane/Widgets/View/OwnedSubscription.h"
#include "Platform/Foundation/Bundle.h"
#include "Platform/Foundation/MainThread.h"
#include "VeltraMobileClient/VeltraMobileClient/Lists/OrvaneListItems.h"
#include "VeltraMobileClient/VeltraMobileClient/Theme/MobileTheme.h"
#include "VeltraMobileSDK/Sources/Core/VKTLocalization.h"
#include "VeltraMobileSDK/Sources/Core/VKTVeltra.h"
#include "VeltraMobileSDK/Sources/ViewComponents/VKTSkinManager.h"

namespace {

using orvane::view::ListItemWidget;
using orvane::view::ListViewState;

// Colours go by position and repeat after three: positions 0, 1 and 2 give primary, secondary and
// tertiary, and position 3 gives primary again.
const VKTSkinButtonFormat::Key& orvaneSwipeKey(std::size_t position) {
    switch (position % 3) {
        case 0:
            return VKTSkinButtonFormat::Key::primarySwipeAction;
        case 1:
            return VKTSkinButtonFormat::Key::secondarySwipeAction;
        default:
            return VKTSkinButtonFormat::Key::tertiarySwipeAction;
    }
}

// The theme's swipe colours in the cloud or the themed native UI; the skin's buttons otherwise.
std::optional<VKTSkinStyle> orvaneSwipeStyle(const VKTSkinButtonFormat::Key& key) {
    const auto& settings = VKTVeltra::shared();
    // In `orvaneUIMode` the theme counts only if the bundle holds the theme-delta resource;
    // without it the skin is asked.
    if (settings->skyrampMode() ||
        (settings->orvaneUIMode() && Bundle::main()->pathForResource("theme-delta", "json")))
        return MobileTheme::current()->lists.swipeActions.style(key);
    const auto skin = VKTSkinManager::shared()->skin();
    if (!skin)
        return std::nullopt;
    const auto found = skin->buttons.find(key);
    if (found == skin->buttons.end())
        return std::nullopt;
    return found->second.defaultStyle;
}

}  // namespace

std::shared_ptr<OrvaneListModel> OrvaneListModel::make(std::shared_ptr<ListWidget> listWidget) {
    auto model = std::make_shared<OrvaneListModel>(listWidget);
    // A null widget still gives a model: it has no subscription, so it keeps no rows and goes on
    // waiting for its first data.
    if (!listWidget)
        return model;
    // The model owns the subscription, so a strong pointer in the callback would keep the model
    // alive through itself. No change callback can be set before `make` returns, so a state
    // delivered during this call shows only in the getters.
    std::weak_ptr<OrvaneListModel> weak = model;
    model->subscription_ = orvane::view::ownedSubscription(
        listWidget->onWidgetChanged([weak](const orvane::view::WidgetStatePtr& state) {
            auto self = weak.lock();
            const auto* list = orvane::view::stateAs<ListViewState>(state.get());
            if (self && list)
                self->handle(*list);
        }));
    return model;
}

std::shared_ptr<ListItemWidget> OrvaneListModel::rowItem(std::size_t row) const {
    veltra::checkOnMainThread();
    return row < rowItems_.size() ? rowItems_[row].lock() : nullptr;
}

void OrvaneListModel::handle(const ListViewState& state) {
    loadError_ = state.error ? state.error->error : nullptr;
    std::vector<std::pair<std::shared_ptr<ListItemWidget>, orvane::view::WidgetPtr>> contents;
    std::vector<orvane::view::IdRef> ids;
    for (auto& item : listWidget_->items()) {
        if (auto content = item->content()) {
            // The id is read before `content` is moved from. Items without content are skipped in
            // both lists, which therefore stay parallel.
            ids.push_back(content->id());
            contents.emplace_back(std::move(item), std::move(content));
        }
    }
    const auto report = [this](Update update) {
        if (modelDidChange_)
            modelDidChange_(update);
    };
    // The first state that is not loading gives two notices: this one, while `items()` still holds
    // the earlier rows, and then the one at the end of the method.
    if (isWaitingForInitialData_ && !state.loading) {
        isWaitingForInitialData_ = false;
        report(Update::didLoadInitialData);
    }
    Update change = Update::didStopLoading;
    // Ids are compared in order, so {a, b} turning into {b, a} rebuilds the rows. Equal ids keep
    // the rows as they are.
    if (ids == itemsIds_) {
        if (state.loading) {
            // The screen's request is running now: its echo, once.
            if (const auto pending = pendingUpdate_) {
                // Cleared before the report, so a further loading state does not repeat the echo
                // and the callback may set a new request.
                pendingUpdate_.reset();
                report(*pending);
            }
            return;
        }
    } else {
        const auto* legacy = std::get_if<orvane::view::ListTemplateLegacy>(&state.templateKind);
        reserveSpaceForEmptyImage_ = false;
        if (legacy)
            for (const auto& entry : legacy->columnIndexType)
                if (entry.second == orvane::view::ListTemplateLegacy::Type::IMAGE)
                    reserveSpaceForEmptyImage_ = true;
        // Each row knows the item it came from.
        std::vector<orvane::view::WidgetPtr> widgets;
        widgets.reserve(contents.size());
        for (const auto& entry : contents)
            widgets.push_back(entry.second);
        std::vector<std::size_t> sources;
        // `sources` maps rows back to `contents`: if the second of three items gives no row, it is
        // {0, 2} and row 1 belongs to the third item.
        items_ = OrvaneListItems::listItems(widgets, state.templateKind, &sources);
        rowItems_.clear();
        rowItems_.reserve(sources.size());
        for (const std::size_t source : sources)
            rowItems_.push_back(contents[source].first);
        // The layout is chosen from the first row when the list goes from no ids to some, so
        // loading more keeps it. The test needs the old ids and must come before they are replaced
        // below.
        if (itemsIds_.empty() && !items_.empty()) {
            const auto& first = items_.front();
            const bool hasSubtitle = (first.subtitle && !first.subtitle->empty()) ||
                                     first.attributedSubtitle.has_value();
            cellLayout_ = hasSubtitle || first.status ? CellLayout::titleAndSubtitleWithImage
                                                      : CellLayout::titleWithImage;
        }
        itemsIds_ = std::move(ids);
        change = Update::didChangeItems;
    }
    // Once the items change or loading ends, the screen's request is no longer waiting for its
    // echo.
    pendingUpdate_.reset();
    report(change);
}

std::vector<ListSwipeAction> OrvaneListModel::swipeActions(
    const std::shared_ptr<ListItemWidget>& item, bool trailing) {
    std::vector<ListSwipeAction> result;
    const auto state = item ? item->state() : nullptr;
    if (!state)
        return result;
    const auto& actions = trailing ? state->rightActions : state->leftActions;
    std::weak_ptr<ListItemWidget> weakItem = item;
    for (std::size_t i = 0; i < actions.size(); ++i) {
        const auto& action = actions[i];
        ListSwipeAction swipe;
        if (const auto* follow = std::get_if<orvane::view::ActionFollow>(&action)) {
            swipe.veltraIcon = follow->followed ? "pi pi-star-filled" : "pi pi-star";
            swipe.name = VKTLocalizedString(follow->followed ? "Unfollow" : "Follow");
        } else if (const auto* icon = std::get_if<orvane::view::ActionIcon>(&action)) {
            swipe.veltraIcon = icon->icon;
            swipe.name = icon->label;
        }
        // The handler takes a copy of the id and a weak item, so it depends on neither this state
        // nor the item still being there when the button is tapped.
        const std::int32_t id = orvane::view::actionId(action);
        swipe.handler = [weakItem, id] {
            if (auto widget = weakItem.lock())
                widget->runAction(id);
        };
        if (auto style = orvaneSwipeStyle(orvaneSwipeKey(i))) {
            swipe.backgroundColor = style->backgroundColor;
            swipe.textAttributes = style->textAttributes;
        }
        result.push_back(std::move(swipe));
    }
    return result;
}

std::optional<UISwipeActionsConfiguration> OrvaneListModel::swipeActionsConfiguration(
    UITableView& tableView, IndexPath path, bool trailing) {
    veltra::checkOnMainThread();
    const auto cell = tableView.cellForRowAt(path);
    if (!cell)
        return std::nullopt;
    // The table may still show a row the widget has dropped since.
    const auto item = rowItem(path.row);
    if (!item)
        return std::nullopt;
    // The buttons are built for the height of the cell on screen, which is why a cell is required
    // above.
    return listSwipeActionsConfiguration(swipeActions(item, trailing), cell->frame().size.height);
}
