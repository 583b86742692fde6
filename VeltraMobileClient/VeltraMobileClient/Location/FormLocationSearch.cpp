/*
 * Runs the address search behind a search bar: suggestions while typing, then a lookup of the
 * chosen one. Text field events go into search, which feeds a completer; its results fill the
 * table, and an empty or error view is centred on an overlay above it. The table and overlay are
 * visible just while the bar is being edited. A choice reaches the delegate in two steps, first
 * the address and later a placemark or an error. The keyboard handler moves the content clear of
 * the keyboard, and the network monitor restarts the query once the device is online.
 */
#include "VeltraMobileClient/VeltraMobileClient/Location/FormLocationSearch.h"

#include "Platform/Foundation/Dispatch.h"
#include "Platform/Foundation/MainThread.h"
#include "Platform/Foundation/Precondition.h"
#include "Platform/UIKit/NSAttributedString.h"
#include "Platform/UIKit/NSLayoutConstraint.h"
#include "Platform/UIKit/UISearchBar.h"
#include "VeltraMobileClient/VeltraMobileClient/Lists/ListScreens.h"
#include "VeltraMobileClient/VeltraMobileClient/Location/LocationMap.h"
#include "VeltraMobileClient/VeltraMobileClient/Theme/MobileTheme.h"
#include "VeltraMobileClient/VeltraMobileClient/Theme/ViewLayout.h"
#include "VeltraMobileClient/VeltraMobileClient/UI/KeyboardHandler.h"
#include "VeltraMobileClient/VeltraMobileClient/UI/SearchBarTheme.h"
#include "VeltraMobileSDK/Sources/Core/VKTLocalization.h"

namespace {

constexpr double formLocationSearchFade = 0.35;
constexpr CGFloat formLocationSearchRowHeight = 60;

}  // namespace

// The labels are pinned from the top down with nothing tied to the bottom edge, so they cannot set
// the row height; heightForRow supplies a fixed one.
FormLocationSearchCell::FormLocationSearchCell(Style style, std::string reuseIdentifier)
    : UITableViewCell(style, std::move(reuseIdentifier)),
      titleLabel_(UILabel::make()),
      detailLabel_(UILabel::make()) {
    veltra::checkOnMainThread();
    const auto& result = MobileTheme::current()->location.searchResult;
    titleLabel_->setFont(result.titleFont);
    titleLabel_->setTextColor(result.titleColor);
    detailLabel_->setFont(result.detailFont);
    detailLabel_->setTextColor(result.detailColor);
    setBackgroundColor(result.backgroundColor);
    auto& content = *contentView();
    ::addSubview(content, titleLabel_, {}, {},
                 {Constraint::equal(NSLayoutAttribute::leading, 16),
                  Constraint::equal(NSLayoutAttribute::trailing, -16),
                  Constraint::equal(NSLayoutAttribute::top, 10)});
    ::addSubview(content, detailLabel_, {}, {},
                 {Constraint::equal(NSLayoutAttribute::leading, 16),
                  Constraint::equal(NSLayoutAttribute::trailing, -16),
                  Constraint::equal(NSLayoutAttribute::top,
                                    anchorOf(*titleLabel_, NSLayoutAttribute::bottom), 2)});
}

// Two steps, because setUp hands out weak and shared pointers to the object, and these do not work
// inside a constructor.
std::shared_ptr<FormLocationSearch> FormLocationSearch::make(MKCoordinateRegion region) {
    auto search = std::make_shared<FormLocationSearch>(region);
    search->setUp();
    return search;
}

FormLocationSearch::FormLocationSearch(MKCoordinateRegion region)
    : searchBar_(UISearchBar::make()),
      tableView_(UITableView::make()),
      region_(region),
      overlay_(UIView::make()) {}

void FormLocationSearch::setUp() {
    veltra::checkOnMainThread();
    const auto theme = MobileTheme::current();
    // This object owns the views and the keyboard handler that store the closures below, so a
    // strong pointer in them would form a cycle.
    std::weak_ptr<FormLocationSearch> weak = weak_from_this();

    applySearchTheme(*searchBar_);
    const auto& field = searchBar_->searchTextField();
    field->setAccessibilityIdentifier("vka_form_location_search");
    field->setAttributedPlaceholder(NSAttributedString(
        VKTLocalizedString("Search"),
        {{NSForegroundColorAttributeName, theme->search.input.placeholderColor}}));
    field->setDelegate(weak);
    searchBar_->setDelegate(weak);
    // Text changes arrive through this target, while the start and end of editing and the return
    // key arrive through the field's delegate methods.
    field->addTarget(weak, "searchBar:textDidChange:", UIControlEvent::editingChanged,
                     [weak](UIControl& control) {
                         auto self = weak.lock();
                         if (auto* text = dynamic_cast<UITextField*>(&control); self && text)
                             self->searchBarTextDidChange(text->text());
                     });

    tableView_->setAccessibilityIdentifier(tableAccessibilityName);
    tableView_->registerCell<FormLocationSearchCell>(cellReuseIdendifier);
    // An empty footer stops a short table from drawing separators for rows that do not exist.
    tableView_->setTableFooterView(UIView::make());
    tableView_->setSeparatorColor(theme->location.searchResult.separatorColor);
    tableView_->setBackgroundColor(theme->location.searchResult.backgroundColor);
    // Starts hidden over the map. UIKit passes touches through a fully transparent view, so the
    // map beneath stays usable.
    tableView_->setAlpha(0);
    // The overlay lies above the table; taking no touches lets taps and scrolling reach the rows.
    overlay_->setUserInteractionEnabled(false);
    overlay_->setAlpha(0);
    tableView_->setDataSource(weak);
    tableView_->setDelegate(weak);

    VKTNetworkMonitor::shared()->add(shared_from_this());
    keyboardHandler_ = KeyboardHandler::make([weak](CGFloat height) {
        if (auto self = weak.lock())
            self->keyboardHeightDidChange(height);
    });
}

// Typing on from "Ma" to "Mai" with restart false reuses the completer and keeps the old rows
// until new results come. With restart true, or with empty text, the completer is cancelled and
// the rows go at once; empty text stops there, other text starts a new completer.
void FormLocationSearch::search(const std::string& text, bool restart) {
    veltra::checkOnMainThread();
    if (text.empty() || restart) {
        if (searchCompleter_)
            searchCompleter_->cancel();
        searchCompleter_ = nullptr;
        searchResults_.clear();
        tableView_->reloadData();
        updateEmptyListView();
        if (text.empty())
            return;
    }
    // The region and the delegate are set before the query text, since setting the text is what
    // starts the completer.
    if (!searchCompleter_) {
        searchCompleter_ = MKLocalSearchCompleter::make();
        searchCompleter_->setRegion(region_);
        searchCompleter_->setDelegate(weak_from_this());
    }
    searchCompleter_->setQueryFragment(text);
}

// Shifts the view up by half the table's bottom inset, which holds the keyboard height: an inset
// of 300 gives -150. The constraint is returned so that keyboardHeightDidChange can move the view
// later.
std::shared_ptr<NSLayoutConstraint> FormLocationSearch::addCentred(
    const std::shared_ptr<UIView>& view) {
    auto centerY = view->centerYAnchor().constraintEqualTo(
        overlay_->centerYAnchor(), -0.5 * tableView_->contentInset().bottom);
    ::addSubview(*overlay_, view, {}, {},
                 {Constraint::equal(NSLayoutAttribute::centerX),
                  Constraint::equal(NSLayoutAttribute::width)},
                 {centerY});
    return centerY;
}

// Any previous view is dropped first, so at most one is on the overlay. The constraint pointer is
// cleared with it, as it belongs to the removed view.
void FormLocationSearch::updateEmptyListView() {
    veltra::checkOnMainThread();
    if (emptyListView_) {
        emptyListView_->removeFromSuperview();
        emptyListView_ = nullptr;
        emptyListViewCenterY_ = nullptr;
    }
    if (!searchResults_.empty())
        return;
    emptyListView_ = EmptyListControllerView::withEmptyStateImage(
        EmptyListControllerView::Kind::noSearchResults);
    emptyListViewCenterY_ = addCentred(emptyListView_);
}

void FormLocationSearch::showErrorView(const ErrorPtr& error) {
    veltra::checkOnMainThread();
    // The first error stays until removeErrorView; later ones do not stack on top of it.
    if (errorView_)
        return;
    errorView_ = LocationErrorView::make(error);
    errorViewCenterY_ = addCentred(errorView_);
}

void FormLocationSearch::removeErrorView() {
    veltra::checkOnMainThread();
    if (!errorView_)
        return;
    errorView_->removeFromSuperview();
    errorView_ = nullptr;
    errorViewCenterY_ = nullptr;
}

void FormLocationSearch::keyboardHeightDidChange(CGFloat height) {
    veltra::checkOnMainThread();
    // Centres the views in the space above the keyboard. A height of 336 with a bottom safe area
    // of 34 gives -0.5 * 302 = -151.
    const CGFloat offset = -0.5 * (height - tableView_->safeAreaInsets().bottom);
    // Either pointer is null while its view is not shown.
    for (const auto& constraint : {errorViewCenterY_, emptyListViewCenterY_}) {
        if (constraint)
            constraint->setConstant(offset);
    }
    // Just the bottom is changed, so the last rows can scroll above the keyboard and the other
    // insets survive.
    auto inset = tableView_->contentInset();
    inset.bottom = height;
    tableView_->setContentInset(inset);
    auto indicators = tableView_->scrollIndicatorInsets();
    indicators.bottom = height;
    tableView_->setScrollIndicatorInsets(indicators);
    if (auto superview = tableView_->superview())
        superview->layoutIfNeeded();
}

// The rows and the table have to change together, or the table would ask cellForRow for rows that
// are gone.
void FormLocationSearch::clearResults() {
    searchResults_.clear();
    tableView_->reloadData();
}

void FormLocationSearch::searchBarTextDidBeginEditing() {
    veltra::checkOnMainThread();
    UIView::animate(formLocationSearchFade, [table = tableView_, overlay = overlay_] {
        table->setAlpha(1);
        overlay->setAlpha(1);
    });
    // Ending an edit empties the list, so a restart is needed to bring back suggestions for text
    // already in the bar.
    search(searchBar_->searchTextField()->text(), true);
    searchBar_->setShowsCancelButton(true, true);
    searchBar_->searchTextField()->layer().borderColor =
        MobileTheme::current()->search.input.focusedBorderColor;
}

void FormLocationSearch::searchBarTextDidChange(const std::string& text) {
    veltra::checkOnMainThread();
    search(text, false);
}

// The rows and the error view are removed after the fade, so they do not vanish while the table is
// still visible.
void FormLocationSearch::searchBarTextDidEndEditing() {
    veltra::checkOnMainThread();
    std::weak_ptr<FormLocationSearch> weak = weak_from_this();
    UIView::animate(
        formLocationSearchFade,
        [table = tableView_, overlay = overlay_] {
            table->setAlpha(0);
            overlay->setAlpha(0);
        },
        [weak](bool) {
            if (auto self = weak.lock()) {
                self->clearResults();
                self->removeErrorView();
            }
        });
    searchBar_->setShowsCancelButton(false, true);
    searchBar_->searchTextField()->layer().borderColor =
        MobileTheme::current()->search.input.borderColor;
}

void FormLocationSearch::searchBarSearchButtonClicked() {
    veltra::checkOnMainThread();
    // Keeps this object alive if the delegate lets go of it during the callbacks.
    auto keep = shared_from_this();
    // Editing ends before the delegate is told, so isSearchBarEditing is already false when it
    // reacts. The text remains in the field and is read afterwards.
    searchBar_->searchTextField()->resignFirstResponder();
    if (auto delegate = delegate_.lock())
        delegate->formLocationSearchDidChooseAddress(*this, searchBar_->searchTextField()->text());
}

// Cancel accepts the typed text just as the search button does; it does not bring back the earlier
// address.
void FormLocationSearch::searchBarCancelButtonClicked() {
    veltra::checkOnMainThread();
    searchBarSearchButtonClicked();
}

void FormLocationSearch::textFieldDidBeginEditing(UITextField&) {
    veltra::checkOnMainThread();
    searchBarTextDidBeginEditing();
}

void FormLocationSearch::textFieldDidEndEditing(UITextField&) {
    veltra::checkOnMainThread();
    searchBarTextDidEndEditing();
}

bool FormLocationSearch::textFieldShouldReturn(UITextField&) {
    veltra::checkOnMainThread();
    searchBarSearchButtonClicked();
    // The return key has been dealt with, so the field's default handling is turned down.
    return false;
}

std::size_t FormLocationSearch::numberOfRows(UITableView&) {
    veltra::checkOnMainThread();
    return searchResults_.size();
}

// Relies on setUp having registered this cell class under the same identifier. at() throws for a
// row beyond the results.
std::shared_ptr<UITableViewCell> FormLocationSearch::cellForRow(UITableView& tableView,
                                                                std::size_t row) {
    veltra::checkOnMainThread();
    auto cell = std::dynamic_pointer_cast<FormLocationSearchCell>(
        tableView.dequeueReusableCell(cellReuseIdendifier));
    if (!cell)
        veltra::preconditionFailure("Can not dequeue reusable cell in FormLocationSearch");
    const auto& result = searchResults_.at(row);
    cell->titleLabel()->setText(result.title);
    cell->detailLabel()->setText(result.subtitle);
    return cell;
}

CGFloat FormLocationSearch::heightForRow(UITableView&, std::size_t) {
    veltra::checkOnMainThread();
    return formLocationSearchRowHeight;
}

// Reports the title at once, then looks up its position. The address is therefore usable even if
// the lookup fails or never answers.
void FormLocationSearch::didSelectRow(UITableView&, std::size_t row) {
    veltra::checkOnMainThread();
    if (row >= searchResults_.size())
        return;
    auto keep = shared_from_this();
    // A copy, because ending the edit leads to searchResults_ being cleared and a reference into
    // it would dangle.
    const auto completion = searchResults_[row];
    searchBar_->searchTextField()->resignFirstResponder();
    if (auto delegate = delegate_.lock())
        delegate->formLocationSearchDidChooseAddress(*this, completion.title);
    std::weak_ptr<FormLocationSearch> weak = weak_from_this();
    // The answer comes later, so both this object and its delegate are checked again. The first
    // item is used; an empty answer without an error reports nothing, and the address stays
    // without coordinates.
    MKLocalSearch::make(MKLocalSearchRequest(completion))
        ->start([weak](std::vector<MKMapItem> items, ErrorPtr error) {
            auto self = weak.lock();
            if (!self)
                return;
            auto delegate = self->delegate_.lock();
            if (!delegate)
                return;
            if (error)
                delegate->formLocationSearchDidFailWithError(*self, error);
            else if (!items.empty())
                delegate->formLocationSearchDidFindPlacemark(*self, items.front().placemark());
        });
}

// An answer shows that the completer works again, so an earlier error view goes. With no matches
// the empty view takes the place of the rows.
void FormLocationSearch::completerDidUpdateResults(MKLocalSearchCompleter& completer) {
    veltra::checkOnMainThread();
    removeErrorView();
    searchResults_ = completer.results();
    tableView_->reloadData();
    updateEmptyListView();
}

void FormLocationSearch::completerDidFailWithError(MKLocalSearchCompleter&, const ErrorPtr& error) {
    veltra::checkOnMainThread();
    // Old suggestions would not match the text that failed, so they go before the error is shown.
    clearResults();
    showErrorView(error);
}

void FormLocationSearch::networkStatusChanged(VKTNetworkStatusChangeEvent event) {
    // The network monitor calls on its own queue: this moves to the main queue.
    if (event != VKTNetworkStatusChangeEvent::online)
        return;
    // The weak pointer lets the object go away before the main queue gets to the block.
    std::weak_ptr<FormLocationSearch> weak = weak_from_this();
    DispatchQueue::main()->async([weak] {
        if (auto self = weak.lock()) {
            self->removeErrorView();
            // A restart makes a new completer, so the current text is queried again without the
            // user having to type.
            self->search(self->searchBar_->searchTextField()->text(), true);
        }
    });
}
