/*
 * Keeps an address and its optional coordinates in step while the user chooses a place by typing,
 * by suggestion or on the map. The search object and the map both report back here as delegates.
 * Each new address first clears the coordinates, and a placemark that follows fills them in, so a
 * position left from an earlier address is not paired with a new one. The bar and the pins are
 * updated along the way.
 */
#include "VeltraMobileClient/VeltraMobileClient/Location/FormLocationController.h"

#include "Platform/Foundation/MainThread.h"
#include "Platform/UIKit/UISearchBar.h"
#include "VeltraMobileClient/VeltraMobileClient/Theme/MobileTheme.h"
#include "VeltraMobileClient/VeltraMobileClient/Theme/ViewLayout.h"

// The search delegate is set here because no shared pointer to the controller exists while its
// constructor runs.
std::shared_ptr<FormLocationController> FormLocationController::make(
    std::string address, std::optional<CLLocationCoordinate2D> coordinates) {
    auto controller = std::make_shared<FormLocationController>(std::move(address), coordinates);
    controller->search_->setDelegate(controller);
    return controller;
}

// map_ must stay declared before search_: members are initialised in declaration order, and the
// search takes its region from the map.
FormLocationController::FormLocationController(std::string address,
                                               std::optional<CLLocationCoordinate2D> coordinates)
    : map_(LocationMap::make(true)),
      search_(FormLocationSearch::make(map_->mapView()->region())),
      address_(std::move(address)),
      coordinates_(coordinates) {
    veltra::checkOnMainThread();
    searchBar()->searchTextField()->setText(address_);
}

void FormLocationController::viewDidLoad() {
    veltra::checkOnMainThread();
    UIViewController::viewDidLoad();
    auto& root = *view();
    root.setBackgroundColor(UIColor::whiteColor());
    // The bar starts 14 points under the safe area and is 44 high, so the views below it start at
    // 66 (14 + 44 + 8). They are stacked in list order: map, suggestions, overlay.
    const auto& bar = searchBar();
    ::addSubview(root, bar, {}, 44, {},
                 {
                     bar->topAnchor().constraintEqualTo(root.safeAreaLayoutGuide().topAnchor(), 14),
                     bar->leadingAnchor().constraintEqualTo(root.leadingAnchor(), 8),
                     bar->trailingAnchor().constraintEqualTo(root.trailingAnchor(), -8),
                 });
    // The suggestions lie over the map, in the same place.
    for (const std::shared_ptr<UIView>& view :
         {std::shared_ptr<UIView>(map_->mapView()), std::shared_ptr<UIView>(search_->tableView()),
          search_->overlay()})
        ::addSubview(root, view, {}, {},
                     {Constraint::equal(NSLayoutAttribute::top,
                                        anchorOf(*bar, NSLayoutAttribute::bottom), 8),
                      Constraint::equal(NSLayoutAttribute::leading),
                      Constraint::equal(NSLayoutAttribute::trailing),
                      Constraint::equal(NSLayoutAttribute::bottom)});
    // Shown before the delegate is set, so nothing the map reports during this call can alter the
    // address or coordinates passed in.
    if (coordinates_)
        map_->showAnnotation(address_, *coordinates_, false);
    map_->setDelegate(std::static_pointer_cast<FormLocationController>(shared_from_this()));
}

// Location permission can change while the screen is out of sight, so the button is refreshed on
// each appearance.
void FormLocationController::viewWillAppear(bool animated) {
    veltra::checkOnMainThread();
    UIViewController::viewWillAppear(animated);
    map_->currentLocationButton()->refreshFromAuthorization();
}

bool FormLocationController::isSearchBarEditing() const {
    veltra::checkOnMainThread();
    return searchBar()->searchTextField()->isFirstResponder();
}

// The search object ends the editing and calls formLocationSearchDidChooseAddress before this
// returns, so address() can be read straight afterwards.
void FormLocationController::searchButtonClicked() {
    veltra::checkOnMainThread();
    search_->searchBarSearchButtonClicked();
}

// Must arrive before the placemark of the same pick, since it clears the coordinates which that
// call sets.
void FormLocationController::locationMapDidSelectAddress(LocationMap&, const std::string& address) {
    veltra::checkOnMainThread();
    address_ = address;
    coordinates_.reset();
    searchBar()->searchTextField()->setText(address);
}

void FormLocationController::locationMapDidSelectPlacemark(LocationMap&,
                                                           const CLPlacemark& placemark) {
    veltra::checkOnMainThread();
    coordinates_ =
        placemark.location ? std::optional(placemark.location->coordinate) : std::nullopt;
}

void FormLocationController::formLocationSearchDidChooseAddress(FormLocationSearch&,
                                                                const std::string& address) {
    veltra::checkOnMainThread();
    address_ = address;
    coordinates_.reset();
    searchBar()->searchTextField()->setText(address);
    // The old pins mark the previous place, and the new address has no position yet.
    map_->clearAnnotations();
}

// Completes a chosen suggestion: the address stays as the suggestion's title and just the position
// is added.
void FormLocationController::formLocationSearchDidFindPlacemark(FormLocationSearch&,
                                                                const CLPlacemark& placemark) {
    veltra::checkOnMainThread();
    coordinates_ =
        placemark.location ? std::optional(placemark.location->coordinate) : std::nullopt;
    map_->showPlacemarkAnnotation(placemark);
}

// The chosen address stays, without coordinates.
void FormLocationController::formLocationSearchDidFailWithError(FormLocationSearch&,
                                                                const ErrorPtr& error) {
    veltra::checkOnMainThread();
    map_->showErrorView(error);
}
