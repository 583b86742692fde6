#pragma once
// The map of the location fields: a map view with a floating current-location button, where a
// long press or the button picks a point, reverse-geocoded into an address and shown as the one
// marker; an error view covers the map while the map, the network or geocoding fails. The button
// and the error view belong to it. Main thread only.

#include <memory>
#include <optional>
#include <string>

#include "Platform/MapKit/MKMapView.h"
#include "Platform/UIKit/UIControl.h"
#include "Platform/UIKit/UIGestureRecognizer.h"
#include "VeltraMobileClient/VeltraMobileClient/Location/LocationUtils.h"
#include "VeltraMobileSDK/Sources/HTTP/VKTNetworkMonitor.h"

class LocationMap;

class CurrentLocationButton final : public UIButton {
  public:
    enum class Status { enabled, disabled, focused };
    static constexpr const char* accessibilityName = "vka_form_current_location_button";

    static std::shared_ptr<CurrentLocationButton> make();
    CurrentLocationButton();
    std::string kind() const override { return "CurrentLocationButton"; }

    Status status = Status::enabled;
    // Draws the image of `status`; callers set the status first.
    void updateImage();
    void layoutSubviews() override;
    // `disabled` while location permission is refused, else `enabled`.
    void refreshFromAuthorization();
};

class LocationErrorView final : public UIView {
  public:
    static std::shared_ptr<LocationErrorView> make(ErrorPtr error);
    explicit LocationErrorView(ErrorPtr error);
    std::string kind() const override { return "LocationErrorView"; }

    const ErrorPtr& error() const { return error_; }
    // The no-network text for a lost connection or CoreLocation's network error, else the
    // general one.
    static std::string message(const ErrorPtr& error);

  private:
    ErrorPtr error_;
};

class LocationMapDelegate {
  public:
    virtual ~LocationMapDelegate() = default;
    virtual void locationMapDidSelectAddress(LocationMap& map, const std::string& address) = 0;
    virtual void locationMapDidSelectPlacemark(LocationMap& map, const CLPlacemark& placemark) = 0;
};

class LocationMap final : public MKMapViewDelegate,
                          public UIGestureRecognizerDelegate,
                          public VKTNetworkStatusChangeListener,
                          public std::enable_shared_from_this<LocationMap> {
  public:
    static constexpr const char* mapAccessibilityName = "vka_location_map";
    // The bottom inset keeps the button above the home indicator of the full-height picker.
    static std::shared_ptr<LocationMap> make(bool addsBottomSafeAreaInset);
    // The network monitor holds its listeners weakly: a released map drops out by itself.
    explicit LocationMap(bool addsBottomSafeAreaInset);

    const std::shared_ptr<MKMapView>& mapView() const { return mapView_; }
    const std::shared_ptr<CurrentLocationButton>& currentLocationButton() const {
        return currentLocationButton_;
    }
    const std::shared_ptr<LocationUtils>& utils() const { return utils_; }
    const std::shared_ptr<LocationErrorView>& errorView() const { return errorView_; }
    std::shared_ptr<LocationMapDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<LocationMapDelegate> delegate) {
        delegate_ = std::move(delegate);
    }
    // The region before the first marker; kept for the map's life.
    const std::optional<MKCoordinateRegion>& defaultRegion() const { return defaultRegion_; }

    bool isEditable = true;
    void applyEditability();

    void showAnnotation(const std::optional<std::string>& title, CLLocationCoordinate2D coordinate,
                        bool animated);
    void clearAnnotations();
    void showPlacemark(const CLPlacemark& placemark, const std::string& address);
    // The placemark as the one marker, animated, without telling the delegate.
    void showPlacemarkAnnotation(const CLPlacemark& placemark);
    // Only when none is shown.
    void showErrorView(const ErrorPtr& error);
    void removeErrorView();

    // The button, a long press at a point of the map view, and the end of a drag.
    void selectCurrentLocation();
    void selectLocation(CGPoint point);
    void didDragMap();

    void mapViewDidFinishLoadingMap(MKMapView& mapView) override;
    void mapViewDidFailLoadingMap(MKMapView& mapView, const ErrorPtr& error) override;
    bool gestureRecognizerShouldRecognizeSimultaneously(UIGestureRecognizer&,
                                                        UIGestureRecognizer&) override {
        return true;
    }
    // Any thread: the network monitor calls on its own queue.
    void networkStatusChanged(VKTNetworkStatusChangeEvent event) override;

  private:
    void setUp(bool addsBottomSafeAreaInset);
    // The error view for a failure, the placemark for a success; whether it succeeded.
    bool showGeocodeResult(const LocationUtils::GeocodeResult& result);
    void storeDefaultRegion();

    std::shared_ptr<MKMapView> mapView_ = MKMapView::make();
    std::weak_ptr<LocationMapDelegate> delegate_;
    std::optional<MKCoordinateRegion> defaultRegion_;
    std::shared_ptr<CurrentLocationButton> currentLocationButton_;
    std::shared_ptr<LocationUtils> utils_;
    std::shared_ptr<LocationErrorView> errorView_;
};
