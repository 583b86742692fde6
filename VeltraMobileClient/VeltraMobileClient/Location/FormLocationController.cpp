#include "VeltraMobileClient/VeltraMobileClient/Location/FormLocationController.h"

#include "Platform/UIKit/UISearchBar.h"
#include "VeltraMobileClient/VeltraMobileClient/Theme/MobileTheme.h"
#include "VeltraMobileClient/VeltraMobileClient/Theme/ViewLayout.h"
#include "VeltraMobileClient/VeltraMobileClient/UI/SearchBarTheme.h"
#include "VeltraMobileSDK/Sources/Core/VKTLocalization.h"

std::shared_ptr<FormLocationController> FormLocationController::make(
    std::string address, std::optional<CLLocationCoordinate2D> coordinates) {
    return std::make_shared<FormLocationController>(std::move(address), coordinates);
}

FormLocationController::FormLocationController(std::string address,
                                               std::optional<CLLocationCoordinate2D> coordinates)
    : map_(LocationMap::make(true)),
      searchBar_(UISearchBar::make()),
      address_(std::move(address)),
      coordinates_(coordinates) {
    applySearchTheme(*searchBar_);
    searchBar_->setPlaceholder(VKTLocalizedString("Search"));
    searchBar_->searchTextField()->setText(address_);
    searchBar_->searchTextField()->setAccessibilityIdentifier("vka_form_location_search");
}

void FormLocationController::viewDidLoad() {
    UIViewController::viewDidLoad();
    auto& root = *view();
    root.setBackgroundColor(UIColor::whiteColor());
    ::addSubview(
        root, searchBar_, {}, 44, {},
        {
            searchBar_->topAnchor().constraintEqualTo(root.safeAreaLayoutGuide().topAnchor(), 14),
            searchBar_->leadingAnchor().constraintEqualTo(root.leadingAnchor(), 8),
            searchBar_->trailingAnchor().constraintEqualTo(root.trailingAnchor(), -8),
        });
    ::addSubview(root, map_->mapView(), {}, {},
                 {Constraint::equal(NSLayoutAttribute::top,
                                    anchorOf(*searchBar_, NSLayoutAttribute::bottom), 8),
                  Constraint::equal(NSLayoutAttribute::leading),
                  Constraint::equal(NSLayoutAttribute::trailing),
                  Constraint::equal(NSLayoutAttribute::bottom)});
    if (coordinates_)
        map_->showAnnotation(address_, *coordinates_, false);
    map_->setDelegate(std::static_pointer_cast<FormLocationController>(shared_from_this()));
}

void FormLocationController::viewWillAppear(bool animated) {
    UIViewController::viewWillAppear(animated);
    map_->currentLocationButton()->refreshFromAuthorization();
}

bool FormLocationController::isSearchBarEditing() const {
    return searchBar_->searchTextField()->isFirstResponder();
}

void FormLocationController::searchButtonClicked() {
    searchBar_->searchTextField()->resignFirstResponder();
    address_ = searchBar_->searchTextField()->text();
    coordinates_.reset();
    map_->clearAnnotations();
}

void FormLocationController::locationMapDidSelectAddress(LocationMap&, const std::string& address) {
    address_ = address;
    coordinates_.reset();
    searchBar_->searchTextField()->setText(address);
}

void FormLocationController::locationMapDidSelectPlacemark(LocationMap&,
                                                           const CLPlacemark& placemark) {
    coordinates_ =
        placemark.location ? std::optional(placemark.location->coordinate) : std::nullopt;
}
