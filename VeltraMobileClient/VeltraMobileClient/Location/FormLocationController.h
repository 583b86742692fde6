#pragma once
// The location picker shown in the form's drawer: a search bar over the map. It only collects the
// choice, `address` and `coordinates`; the field row reads them when the drawer pops the screen.
// A typed address confirmed in the bar (or still being typed when the screen goes) carries no
// coordinates, nor does a chosen suggestion until its search answers; a point picked on the map
// carries its reverse-geocoded address and its coordinates. Main thread only.

#include <memory>
#include <optional>
#include <string>

#include "Platform/UIKit/UIViewController.h"
#include "VeltraMobileClient/VeltraMobileClient/Location/FormLocationSearch.h"
#include "VeltraMobileClient/VeltraMobileClient/Location/LocationMap.h"

class UISearchBar;

class FormLocationController final : public UIViewController,
                                     public LocationMapDelegate,
                                     public FormLocationSearchDelegate {
  public:
    static std::shared_ptr<FormLocationController> make(
        std::string address, std::optional<CLLocationCoordinate2D> coordinates);
    FormLocationController(std::string address, std::optional<CLLocationCoordinate2D> coordinates);

    const std::shared_ptr<LocationMap>& map() const { return map_; }
    const std::shared_ptr<FormLocationSearch>& search() const { return search_; }
    const std::shared_ptr<UISearchBar>& searchBar() const { return search_->searchBar(); }
    const std::string& address() const { return address_; }
    const std::optional<CLLocationCoordinate2D>& coordinates() const { return coordinates_; }

    // The bar's text becomes the address, without coordinates; the bar stops editing.
    void searchButtonClicked();
    bool isSearchBarEditing() const;

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;

    void locationMapDidSelectAddress(LocationMap& map, const std::string& address) override;
    void locationMapDidSelectPlacemark(LocationMap& map, const CLPlacemark& placemark) override;

    void formLocationSearchDidChooseAddress(FormLocationSearch& search,
                                            const std::string& address) override;
    void formLocationSearchDidFindPlacemark(FormLocationSearch& search,
                                            const CLPlacemark& placemark) override;
    void formLocationSearchDidFailWithError(FormLocationSearch& search,
                                            const ErrorPtr& error) override;

  private:
    std::shared_ptr<LocationMap> map_;
    std::shared_ptr<FormLocationSearch> search_;
    std::string address_;
    std::optional<CLLocationCoordinate2D> coordinates_;
};
