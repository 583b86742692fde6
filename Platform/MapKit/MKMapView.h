#pragma once
// A map view. No tiles are fetched here: the map is drawn as a grid of latitude and longitude
// lines over a land colour, with a pin and its title for each annotation, so that pictures of a
// screen show where a marker stands. A region maps linearly onto the view's bounds. Loading
// reports to the delegate when the view joins a window; the simulated device can make loading
// fail (a map service out of reach). Main thread only.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Platform/CoreLocation/CLGeocoder.h"
#include "Platform/CoreLocation/CLLocation.h"
#include "Platform/Foundation/Error.h"
#include "Platform/UIKit/UIView.h"

class MKMapView;
class UILabel;

struct MKCoordinateSpan {
    CLLocationDegrees latitudeDelta = 0;
    CLLocationDegrees longitudeDelta = 0;
    bool operator==(const MKCoordinateSpan&) const = default;
};

struct MKCoordinateRegion {
    CLLocationCoordinate2D center{};
    MKCoordinateSpan span{};
    bool operator==(const MKCoordinateRegion&) const = default;
};

// What a map marks: a point with an optional title.
class MKAnnotation {
  public:
    virtual ~MKAnnotation() = default;
    virtual CLLocationCoordinate2D coordinate() const = 0;
    virtual std::optional<std::string> title() const = 0;
};

class MKPointAnnotation final : public MKAnnotation {
  public:
    MKPointAnnotation(std::optional<std::string> title, CLLocationCoordinate2D coordinate)
        : title_(std::move(title)), coordinate_(coordinate) {}
    CLLocationCoordinate2D coordinate() const override { return coordinate_; }
    std::optional<std::string> title() const override { return title_; }

  private:
    std::optional<std::string> title_;
    CLLocationCoordinate2D coordinate_;
};

// A geocoded place as an annotation: titled with its name, at its location.
class MKPlacemark final : public MKAnnotation {
  public:
    explicit MKPlacemark(CLPlacemark placemark) : placemark_(std::move(placemark)) {}
    const CLPlacemark& placemark() const { return placemark_; }
    CLLocationCoordinate2D coordinate() const override {
        return placemark_.location ? placemark_.location->coordinate : CLLocationCoordinate2D{};
    }
    std::optional<std::string> title() const override { return placemark_.name; }

  private:
    CLPlacemark placemark_;
};

class MKMapViewDelegate {
  public:
    virtual ~MKMapViewDelegate() = default;
    virtual void mapViewDidFinishLoadingMap(MKMapView& mapView) { (void)mapView; }
    virtual void mapViewDidFailLoadingMap(MKMapView& mapView, const ErrorPtr& error) {
        (void)mapView, (void)error;
    }
};

class MKMapView : public UIView {
  public:
    static std::shared_ptr<MKMapView> make(CGRect frame = CGRectZero) {
        return std::make_shared<MKMapView>(frame);
    }
    explicit MKMapView(CGRect frame = CGRectZero);
    std::string kind() const override { return "MKMapView"; }

    // The whole world until set.
    static MKCoordinateRegion worldRegion() { return {{0, 0}, {170, 360}}; }
    // How near showing annotations zooms.
    static constexpr MKCoordinateSpan annotationSpan{0.01, 0.01};

    std::shared_ptr<MKMapViewDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<MKMapViewDelegate> delegate) { delegate_ = std::move(delegate); }

    const MKCoordinateRegion& region() const { return region_; }
    void setRegion(MKCoordinateRegion region, bool animated);

    const std::vector<std::shared_ptr<MKAnnotation>>& annotations() const { return annotations_; }
    void addAnnotation(std::shared_ptr<MKAnnotation> annotation);
    void removeAnnotations(const std::vector<std::shared_ptr<MKAnnotation>>& annotations);
    // Adds them and moves the region to frame them.
    void showAnnotations(const std::vector<std::shared_ptr<MKAnnotation>>& annotations,
                         bool animated);
    // How the last change of region went.
    bool lastRegionChangeWasAnimated() const { return lastAnimated_; }

    bool isZoomEnabled() const { return zoomEnabled_; }
    void setZoomEnabled(bool enabled) { zoomEnabled_ = enabled; }
    bool isScrollEnabled() const { return scrollEnabled_; }
    void setScrollEnabled(bool enabled) { scrollEnabled_ = enabled; }
    bool isPitchEnabled() const { return pitchEnabled_; }
    void setPitchEnabled(bool enabled) { pitchEnabled_ = enabled; }

    // Between a point of the view and a coordinate of the current region.
    CLLocationCoordinate2D convertToCoordinate(CGPoint point) const;
    CGPoint convertToPoint(CLLocationCoordinate2D coordinate) const;

    // The simulated map service: while an error is set, every map fails to load with it.
    static void setLoadingError(ErrorPtr error);
    // Loads again, as the platform does when the network returns or the region moves.
    void reloadMap();

    void draw(CGRect rect) override;
    void layoutSubviews() override;
    void didMoveToWindow() override;

  private:
    void placeTitles();

    std::weak_ptr<MKMapViewDelegate> delegate_;
    MKCoordinateRegion region_ = worldRegion();
    std::vector<std::shared_ptr<MKAnnotation>> annotations_;
    std::vector<std::shared_ptr<UILabel>> titleLabels_;
    bool zoomEnabled_ = true;
    bool scrollEnabled_ = true;
    bool pitchEnabled_ = true;
    bool lastAnimated_ = false;
};
