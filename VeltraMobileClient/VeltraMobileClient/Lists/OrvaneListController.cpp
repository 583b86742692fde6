/*
 * Runs the list screen as a loop between the table and the model. A pull, a keystroke or the last
 * row coming up records a pending update on the model and then calls the list widget; the model's
 * callback brings the outcome back to handle, which starts or ends the matching indicator.
 * stopLoading is the common end of a load: it settles the error view, the empty view and the
 * spinners together. The controller must be owned by a shared_ptr, since its setup hands itself
 * out as data source, delegate and search updater.
 */
#include "VeltraMobileClient/VeltraMobileClient/Lists/OrvaneListController.h"

#include "Platform/Foundation/MainThread.h"
#include "Platform/UIKit/NSLayoutConstraint.h"
#include "Platform/UIKit/UINavigationController.h"
#include "Platform/UIKit/UITabBar.h"
#include "VeltraMobileClient/VeltraMobileClient/Form/FormViewController.h"
#include "VeltraMobileClient/VeltraMobileClient/Lists/DefaultListCellView.h"
#include "VeltraMobileClient/VeltraMobileClient/Lists/ListScreens.h"
#include "VeltraMobileClient/VeltraMobileClient/Navigation/CollapsingBarController.h"
#include "VeltraMobileClient/VeltraMobileClient/Navigation/PlaceholderViewController.h"
#include "VeltraMobileClient/VeltraMobileClient/Theme/MobileTheme.h"
#include "VeltraMobileClient/VeltraMobileClient/UI/ErrorViewPresenter.h"

namespace {

using Update = OrvaneListModel::Update;

// The reuse identifier of a layout. viewDidLoad registers cells under these strings and
// cellForRowAt dequeues by them, so both must go through this function; a layout other than
// titleAndSubtitleWithImage falls to the second string.
const char* orvaneListIdentifier(CellLayout layout) {
    return layout == CellLayout::titleAndSubtitleWithImage ? "titleAndSubtitleWithImage"
                                                           : "titleWithImage";
}

// Takes a child controller out in the order UIKit containment asks for: announce the move to no
// parent, remove the view, then leave the parent. The caller must hold its own reference to the
// child, as the parent drops its one here.
void orvaneListDetach(const std::shared_ptr<UIViewController>& child) {
    child->willMove(nullptr);
    // Asking for view() would load a view that was never needed, just to remove it.
    if (child->isViewLoaded())
        child->view()->removeFromSuperview();
    child->removeFromParent();
}

// The error view's "Try again": the list loads again, as a pull to refresh does.
class RetryListLoad final : public orvane::Clickable {
  public:
    // The list is held weakly: the list owns the error presenter that is given this object, so a
    // strong reference back could keep the list alive for good. A click after the list has gone
    // does nothing.
    explicit RetryListLoad(std::weak_ptr<OrvaneListController> list) : list_(std::move(list)) {}
    void click() override {
        if (auto list = list_.lock())
            list->refreshItems();
    }

  private:
    std::weak_ptr<OrvaneListController> list_;
};

}  // namespace

// The table is held weakly, so the indicator does not prolong its life; footer and spinner are
// owned here and are reused for each page.
LoadMoreIndicator::LoadMoreIndicator(std::weak_ptr<UITableView> tableView)
    : tableView_(std::move(tableView)),
      footerView_(UIView::make()),
      spinner_(UIActivityIndicatorView::make()) {
    veltra::checkOnMainThread();
    // Only the height counts here: a table view stretches its footer to its own width, and the
    // spinner is centred by constraints, so a width of 0 does no harm.
    footerView_->setFrame(CGRect::make(0, 0, 0, 44));
    // Without this the autoresizing mask would add constraints of its own that conflict with the
    // centring ones. The spinner must also be in the footer before they are activated, because
    // constraints need a common ancestor.
    spinner_->setTranslatesAutoresizingMaskIntoConstraints(false);
    footerView_->addSubview(spinner_);
    NSLayoutConstraint::activate({
        spinner_->centerXAnchor().constraintEqualTo(footerView_->centerXAnchor()),
        spinner_->centerYAnchor().constraintEqualTo(footerView_->centerYAnchor()),
    });
}

void LoadMoreIndicator::start() {
    veltra::checkOnMainThread();
    if (auto table = tableView_.lock())
        table->setTableFooterView(footerView_);
    spinner_->startAnimating();
}

// Taking the footer off gives its 44 points back to the content. Calling this when nothing was
// started is fine, so stopLoading does so after every kind of load.
void LoadMoreIndicator::stop() {
    veltra::checkOnMainThread();
    spinner_->stopAnimating();
    if (auto table = tableView_.lock())
        table->setTableFooterView(nullptr);
}

std::shared_ptr<CollapsingBarController> installCollapsingBars(
    const std::shared_ptr<UIViewController>& screen,
    const std::shared_ptr<UIScrollView>& scrollView, const std::shared_ptr<UIView>& extensionView,
    bool contractsUpwards) {
    const auto navigation = screen ? screen->navigationController() : nullptr;
    if (!navigation || !navigation->tabBarController())
        return nullptr;
    auto bars = CollapsingBarController::make(screen, scrollView);
    if (extensionView)
        bars->setExtensionView(extensionView, contractsUpwards);
    // A copy of the list, since detaching a child changes the screen's own children while the loop
    // runs.
    const auto children = screen->children();
    for (const auto& child : children)
        if (std::dynamic_pointer_cast<CollapsingBarController>(child) &&
            child->parentViewController())
            orvaneListDetach(child);
    if (auto embedding = std::dynamic_pointer_cast<VKTViewController>(screen))
        embedding->embedChildViewController(bars);
    else
        screen->addChild(bars);
    // The bars follow the scroll view's pan; their own view lies over the screen and must leave
    // its touches to the content.
    bars->view()->setUserInteractionEnabled(false);
    return bars;
}

// The result answers the scroll view's question whether it may scroll to the top. The extension
// container is optional and is animated only when the bars have one.
bool expandCollapsingBarsToScrollToTop(const std::shared_ptr<CollapsingBarController>& bars) {
    if (!bars)
        return false;
    bars->tabBarContainer().animate(false);
    if (const auto& extension = bars->extensionContainer())
        extension->animate(false);
    return true;
}

// The model's callback is set here and not in the constructor, because a weak pointer to the
// controller exists only once a shared_ptr owns it. The callback holds that weak pointer: the
// controller owns the model, so a strong one would close a cycle.
std::shared_ptr<OrvaneListController> OrvaneListController::make(
    std::shared_ptr<OrvaneListModel> model) {
    auto controller = std::make_shared<OrvaneListController>(model);
    if (model) {
        std::weak_ptr<OrvaneListController> weak = controller;
        model->setModelDidChange([weak](Update update) {
            if (auto self = weak.lock())
                self->handle(update);
        });
    }
    return controller;
}

OrvaneListController::OrvaneListController(std::shared_ptr<OrvaneListModel> model)
    : model_(std::move(model)),
      tableView_(UITableView::make()),
      refreshControl_(UIRefreshControl::make()) {}

// The model can outlive the controller through other owners, so its callback is taken back.
OrvaneListController::~OrvaneListController() {
    veltra::checkOnMainThread();
    if (model_)
        model_->setModelDidChange(nullptr);
}

void OrvaneListController::installSearchController(UINavigationItem& item) {
    auto self = std::static_pointer_cast<OrvaneListController>(shared_from_this());
    // Each keystroke filters through the widget.
    setUpSearchController(item, self);
}

// The order matters: the table gets its data source, row heights and cells before the first
// reload, and the indicators are made once the root view exists. They stay null until then, which
// is why handle and stopLoading test them.
void OrvaneListController::viewDidLoad() {
    OrvaneViewController::viewDidLoad();
    auto self = std::static_pointer_cast<OrvaneListController>(shared_from_this());
    // A containing screen shows the bar for both; in a navigation stack the list's own item is
    // the one on screen.
    const auto parent = parentViewController();
    if (parent && !std::dynamic_pointer_cast<UINavigationController>(parent))
        installSearchController(*parent->navigationItem());
    else
        installSearchController(*navigationItem());

    tableView_->setSeparatorInset({});
    tableView_->setDataSource(self);
    tableView_->setDelegate(self);
    tableView_->setRowHeight(UITableViewAutomaticDimension);
    // Rows are measured from their cells as they come into view, so a reload of a long list
    // costs what its visible rows cost; until then a row counts at the platform's row height.
    tableView_->setEstimatedRowHeight(44);
    // Both identifiers are registered up front, because the model's layout decides at dequeue time
    // which one is asked for. Each layout thus reuses cells from a pool of its own.
    for (const auto layout : {CellLayout::titleWithImage, CellLayout::titleAndSubtitleWithImage})
        tableView_->registerCell(
            [](std::string identifier) { return DefaultListCellView::make(std::move(identifier)); },
            orvaneListIdentifier(layout));
    const auto& root = view();
    pinListTable(*root, tableView_);
    refreshControl_->addTarget(self, "refreshItems", UIControlEvent::valueChanged,
                               [weak = std::weak_ptr(self)](UIControl&) {
                                   if (auto list = weak.lock())
                                       list->refreshItems();
                               });
    tableView_->setRefreshControl(refreshControl_);
    filterIndicator_ = std::make_unique<FormActivityIndicator>(root);
    loadMoreIndicator_ = std::make_unique<LoadMoreIndicator>(tableView_);
    // Kept as a weak reference: the screen's list of children owns the bars. Outside a tab bar's
    // navigation stack it stays empty, and collapsingBarController() then gives null.
    collapsingBarController_ = installCollapsingBars(self, tableView_);
    if (model_ && model_->isWaitingForInitialData() &&
        (!placeholder_ || !placeholder_->parentViewController())) {
        placeholder_ = PlaceholderViewController::make();
        embedChildViewController(placeholder_);
    }
    tableView_->reloadData();
    // Data that came before the screen had a view shows as the screen's first state.
    if (model_ && !model_->isWaitingForInitialData())
        stopLoading();
}

// Shared by the pull gesture and the error view's retry. The pending update is recorded before the
// widget is called, so a change arriving during the call already finds it set.
void OrvaneListController::refreshItems() {
    veltra::checkOnMainThread();
    if (!model_)
        return;
    model_->setPendingUpdate(Update::refreshing);
    model_->listWidget()->refresh();
}

void OrvaneListController::willDisplayRow(std::size_t row) {
    veltra::checkOnMainThread();
    // Adding 1 to the row, rather than taking 1 from the size, keeps the unsigned arithmetic from
    // wrapping on an empty list. With 20 items, row 18 gives 19 < 20 and returns, while row 19
    // gives 20 < 20, which is false, and goes on to ask for more.
    if (!model_ || row + 1 < model_->items().size())
        return;
    const auto state = model_->listWidget()->state();
    // The last row can come up repeatedly while a page is on its way; the pending update keeps
    // those calls from asking for the same page again.
    if (!state || !state->moreItemsAvailable || model_->pendingUpdate() == Update::loadingMore)
        return;
    model_->setPendingUpdate(Update::loadingMore);
    model_->listWidget()->loadMore();
}

// Each update first takes the empty view away, so it does not stand behind a running load. Only
// the cases that go through stopLoading decide anew whether it comes back.
void OrvaneListController::handle(Update update) {
    veltra::checkOnMainThread();
    isEmptyViewVisible_ = false;
    tableView_->setBackgroundView(nullptr);
    switch (update) {
        case Update::didLoadInitialData:
            removePlaceholder();
            setNeedsStatusBarAppearanceUpdate();
            break;
        case Update::didChangeItems:
            // The rows are reloaded before stopLoading, so the table already matches the model
            // when the empty view and the spinners are settled.
            tableView_->reloadData();
            stopLoading();
            break;
        case Update::didStopLoading:
            stopLoading();
            break;
        case Update::filtering:
            if (filterIndicator_)
                filterIndicator_->show();
            break;
        case Update::loadingMore:
            if (loadMoreIndicator_)
                loadMoreIndicator_->start();
            break;
        // Nothing to start: the refresh control spins by itself when pulled, and stopLoading ends
        // it.
        case Update::refreshing:
            break;
    }
}

void OrvaneListController::removePlaceholder() {
    if (!placeholder_)
        return;
    orvaneListDetach(placeholder_);
    placeholder_.reset();
}

// Ends every kind of load at once, without asking which one was running. A failure goes to the
// error view; a success dismisses an error view still on screen, unless its dismissal is already
// scheduled. Without a model there is no failure and no item, so the empty view shows.
void OrvaneListController::stopLoading() {
    const auto failure = model_ ? model_->loadError() : nullptr;
    if (failure) {
        showLoadError(failure);
    } else if (const auto shown = errorViewPresenter_ ? errorViewPresenter_->errorView() : nullptr;
               shown && shown->superview() && !errorViewPresenter_->hasPendingDismissal()) {
        // A load that succeeded without the error view's retry (the engine reloaded the list).
        errorViewPresenter_->scheduleDismiss();
    }
    // "No items" only for a load that succeeded: a failed one has not seen the list.
    isEmptyViewVisible_ = !failure && (!model_ || model_->items().empty());
    // An empty list under a filter reads as no results, an empty list without one as no items. For
    // example, 0 rows after a search gives noResults, and 0 rows after a plain refresh gives
    // noItems.
    if (isEmptyViewVisible_)
        tableView_->setBackgroundView(EmptyListControllerView::withEmptyStateImage(
            model_ && model_->isFiltered() ? EmptyListControllerView::Kind::noResults
                                           : EmptyListControllerView::Kind::noItems));
    refreshControl_->endRefreshing();
    if (loadMoreIndicator_)
        loadMoreIndicator_->stop();
    if (filterIndicator_)
        filterIndicator_->hide();
}

// The presenter is made once and reused for later failures, while each failure gets a new retry
// object.
void OrvaneListController::showLoadError(const orvane::OrvaneExceptionPtr& error) {
    auto self = std::static_pointer_cast<OrvaneListController>(shared_from_this());
    if (!errorViewPresenter_)
        errorViewPresenter_ = ErrorViewPresenter::make(self);
    errorViewPresenter_->present(error, std::make_shared<RetryListLoad>(self));
}

std::size_t OrvaneListController::numberOfRowsInSection(UITableView&, std::size_t section) {
    veltra::checkOnMainThread();
    return model_ && section == 0 ? model_->items().size() : 0;
}

std::shared_ptr<UITableViewCell> OrvaneListController::cellForRowAt(UITableView& tableView,
                                                                    IndexPath path) {
    veltra::checkOnMainThread();
    // The path is checked against the model's present items, so a row asked for after the list has
    // shrunk gives no cell instead of reading past the end.
    if (!model_ || path.row >= model_->items().size())
        return nullptr;
    auto cell = tableView.dequeueReusableCell(orvaneListIdentifier(model_->cellLayout()));
    if (auto row = std::dynamic_pointer_cast<DefaultListCellView>(cell)) {
        row->configure(&model_->items()[path.row]);
        // Titles stay aligned with the rows that have icons.
        if (row->iconView()->isHidden() && model_->reserveSpaceForEmptyImage())
            row->iconView()->setHidden(false);
    }
    // The table makes the cells of all its rows when it reloads: each shows now.
    willDisplayRow(path.row);
    return cell;
}

CGFloat OrvaneListController::heightForRowAt(UITableView&, IndexPath) {
    veltra::checkOnMainThread();
    return UITableViewAutomaticDimension;
}

// The tap goes to the item the model names for the row, not to the widget's item at the same
// index: OrvaneListItems::listItems leaves out items it cannot show. If item 1 of three is left
// out, row 1 stands for item 2. The cell is deselected whether or not an item was found.
void OrvaneListController::didSelectRowAt(UITableView& tableView, IndexPath path) {
    veltra::checkOnMainThread();
    if (model_)
        if (const auto item = model_->rowItem(path.row))
            item->click();
    if (auto cell = tableView.cellForRowAt(path))
        cell->setSelected(false);
}

std::optional<UISwipeActionsConfiguration> OrvaneListController::swipeActionsConfiguration(
    UITableView& tableView, IndexPath path, bool trailing) {
    veltra::checkOnMainThread();
    return model_ ? model_->swipeActionsConfiguration(tableView, path, trailing) : std::nullopt;
}

// The filtered flag is set before the widget is called, so that stopLoading picks the right empty
// view for the answer. A controller that is not a SearchController has no search bar to read, and
// the text stays empty.
void OrvaneListController::updateSearchResults(UISearchController& controller) {
    veltra::checkOnMainThread();
    if (!model_)
        return;
    std::string text;
    if (auto* search = dynamic_cast<SearchController*>(&controller))
        text = search->searchBar()->searchTextField()->text();
    model_->setFiltered(true);
    model_->setPendingUpdate(Update::filtering);
    model_->listWidget()->filter(std::move(text));
}

void OrvaneListController::willPresentSearchController(SearchController& controller) {
    veltra::checkOnMainThread();
    controller.searchBar()->setBackgroundColor(
        MobileTheme::current()->search.activeBarInHeaderBGColor);
}

// The flag is cleared before the widget filters again, so an empty answer then counts as a list
// with no items rather than a search with no results. The bar's colour is reset even without a
// model.
void OrvaneListController::didDismissSearchController(SearchController& controller) {
    veltra::checkOnMainThread();
    if (model_) {
        model_->setFiltered(false);
        model_->listWidget()->filter("");
    }
    controller.searchBar()->setBackgroundColor(UIColor::clearColor());
}

bool OrvaneListController::scrollViewShouldScrollToTop(UIScrollView&) {
    veltra::checkOnMainThread();
    return expandCollapsingBarsToScrollToTop(collapsingBarController());
}

CGFloat OrvaneListController::bottomInset() const {
    veltra::checkOnMainThread();
    return tableView_->contentInset().bottom;
}

// Changes the bottom edge only: the other three insets are read first and written back as they
// were.
void OrvaneListController::setBottomInset(CGFloat inset) {
    veltra::checkOnMainThread();
    auto insets = tableView_->contentInset();
    insets.bottom = inset;
    tableView_->setContentInset(insets);
}
