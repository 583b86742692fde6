#include "Platform/MapKit/MKMapView.h"

#include <algorithm>
#include <cmath>

#include "Platform/Foundation/Dispatch.h"
#include "Platform/Foundation/MainThread.h"
#include "Platform/Foundation/Mutex.h"
#include "Platform/Foundation/NoDestructor.h"
#include "Platform/UIKit/UIControl.h"
#include "Platform/UIKit/UIFont.h"

namespace {

struct MapLoadingService {
    veltra::Mutex mutex;
    ErrorPtr error GUARDED_BY(mutex);
};

MapLoadingService& mapLoadingService() {
    static NoDestructor<MapLoadingService> service;
    return *service;
}

const UIColor mapLandColor = UIColor::rgba(0.93, 0.92, 0.87);
const UIColor mapGridColor = UIColor::rgba(0.78, 0.80, 0.84);
const UIColor mapPinColor = UIColor::rgba(0.86, 0.21, 0.18);
constexpr CGFloat mapPinRadius = 7;
constexpr int mapGridLines = 4;

// Grid spacing in degrees: a round step giving about `mapGridLines` lines across `span`.
double mapGridStep(double span) {
    if (!(span > 0))
        return 1;
    const double rough = span / mapGridLines;
    const double magnitude = std::pow(10, std::floor(std::log10(rough)));
    for (const double factor : {1.0, 2.0, 5.0}) {
        if (factor * magnitude >= rough)
            return factor * magnitude;
    }
    return 10 * magnitude;
}

}  // namespace

MKMapView::MKMapView(CGRect frame) : UIView(frame) {
    veltra::checkOnMainThread();
    setBackgroundColor(mapLandColor);
    layer().masksToBounds = true;
}

void MKMapView::setRegion(MKCoordinateRegion region, bool animated) {
    veltra::checkOnMainThread();
    region_ = region;
    lastAnimated_ = animated;
    setNeedsDisplay();
    setNeedsLayout();
}

void MKMapView::addAnnotation(std::shared_ptr<MKAnnotation> annotation) {
    veltra::checkOnMainThread();
    annotations_.push_back(std::move(annotation));
    auto label = UILabel::make();
    label->setFont(UIFont::systemFont(12, UIFontWeight::semibold));
    label->setTextColor(UIColor::rgba(0.2, 0.2, 0.25));
    label->setText(annotations_.back()->title());
    label->setTextAlignment(NSTextAlignment::center);
    addSubview(label);
    titleLabels_.push_back(std::move(label));
    setNeedsDisplay();
    setNeedsLayout();
}

void MKMapView::removeAnnotations(const std::vector<std::shared_ptr<MKAnnotation>>& annotations) {
    veltra::checkOnMainThread();
    for (const auto& annotation : annotations) {
        const auto it = std::find(annotations_.begin(), annotations_.end(), annotation);
        if (it == annotations_.end())
            continue;
        const auto index = it - annotations_.begin();
        titleLabels_[index]->removeFromSuperview();
        titleLabels_.erase(titleLabels_.begin() + index);
        annotations_.erase(it);
    }
    setNeedsDisplay();
}

void MKMapView::showAnnotations(const std::vector<std::shared_ptr<MKAnnotation>>& annotations,
                                bool animated) {
    veltra::checkOnMainThread();
    if (annotations.empty())
        return;
    double south = 90, north = -90, west = 180, east = -180;
    for (const auto& annotation : annotations) {
        addAnnotation(annotation);
        const auto c = annotation->coordinate();
        south = std::min(south, c.latitude);
        north = std::max(north, c.latitude);
        west = std::min(west, c.longitude);
        east = std::max(east, c.longitude);
    }
    setRegion({{(south + north) / 2, (west + east) / 2},
               {std::max(annotationSpan.latitudeDelta, (north - south) * 1.5),
                std::max(annotationSpan.longitudeDelta, (east - west) * 1.5)}},
              animated);
}

CLLocationCoordinate2D MKMapView::convertToCoordinate(CGPoint point) const {
    veltra::checkOnMainThread();
    const auto size = bounds().size;
    const double x = size.width > 0 ? point.x / size.width - 0.5 : 0;
    const double y = size.height > 0 ? point.y / size.height - 0.5 : 0;
    return {region_.center.latitude - y * region_.span.latitudeDelta,
            region_.center.longitude + x * region_.span.longitudeDelta};
}

CGPoint MKMapView::convertToPoint(CLLocationCoordinate2D coordinate) const {
    veltra::checkOnMainThread();
    const auto size = bounds().size;
    const double x =
        region_.span.longitudeDelta > 0
            ? (coordinate.longitude - region_.center.longitude) / region_.span.longitudeDelta
            : 0;
    const double y =
        region_.span.latitudeDelta > 0
            ? (region_.center.latitude - coordinate.latitude) / region_.span.latitudeDelta
            : 0;
    return {(x + 0.5) * size.width, (y + 0.5) * size.height};
}

void MKMapView::setLoadingError(ErrorPtr error) {
    auto& service = mapLoadingService();
    veltra::MutexLock lock(service.mutex);
    service.error = std::move(error);
}

void MKMapView::reloadMap() {
    veltra::checkOnMainThread();
    ErrorPtr error;
    {
        auto& service = mapLoadingService();
        veltra::MutexLock lock(service.mutex);
        error = service.error;
    }
    std::weak_ptr<MKMapView> weak = std::static_pointer_cast<MKMapView>(shared_from_this());
    DispatchQueue::main()->async([weak, error] {
        auto self = weak.lock();
        auto delegate = self ? self->delegate() : nullptr;
        if (!delegate)
            return;
        if (error)
            delegate->mapViewDidFailLoadingMap(*self, error);
        else
            delegate->mapViewDidFinishLoadingMap(*self);
    });
}

void MKMapView::didMoveToWindow() {
    veltra::checkOnMainThread();
    UIView::didMoveToWindow();
    if (window())
        reloadMap();
}

void MKMapView::draw(CGRect rect) {
    veltra::checkOnMainThread();
    std::vector<CAShapeLayer> shapes;
    const auto line = [&shapes](CGRect r) {
        shapes.push_back(CAShapeLayer{CGPath::rectangle(r), mapGridColor, std::nullopt, 0});
    };
    const double south = region_.center.latitude - region_.span.latitudeDelta / 2;
    const double west = region_.center.longitude - region_.span.longitudeDelta / 2;
    const double latitudeStep = mapGridStep(region_.span.latitudeDelta);
    const double longitudeStep = mapGridStep(region_.span.longitudeDelta);
    for (double latitude = std::ceil(south / latitudeStep) * latitudeStep;
         latitude <= south + region_.span.latitudeDelta; latitude += latitudeStep)
        line({{rect.origin.x, convertToPoint({latitude, west}).y - 0.5}, {rect.size.width, 1}});
    for (double longitude = std::ceil(west / longitudeStep) * longitudeStep;
         longitude <= west + region_.span.longitudeDelta; longitude += longitudeStep)
        line({{convertToPoint({south, longitude}).x - 0.5, rect.origin.y}, {1, rect.size.height}});
    for (const auto& annotation : annotations_) {
        const auto tip = convertToPoint(annotation->coordinate());
        const CGPoint centre{tip.x, tip.y - 2 * mapPinRadius};
        shapes.push_back(CAShapeLayer{CGPath::polygon({{centre.x - mapPinRadius * 0.7, centre.y},
                                                       {centre.x + mapPinRadius * 0.7, centre.y},
                                                       tip}),
                                      mapPinColor, std::nullopt, 0});
        shapes.push_back(
            CAShapeLayer{CGPath::oval({{centre.x - mapPinRadius, centre.y - mapPinRadius},
                                       {2 * mapPinRadius, 2 * mapPinRadius}}),
                         mapPinColor, UIColor::whiteColor(), 2});
    }
    layer().shapeSublayers = std::move(shapes);
}

void MKMapView::layoutSubviews() {
    veltra::checkOnMainThread();
    UIView::layoutSubviews();
    placeTitles();
}

void MKMapView::placeTitles() {
    for (std::size_t i = 0; i < annotations_.size(); ++i) {
        const auto tip = convertToPoint(annotations_[i]->coordinate());
        const auto size = titleLabels_[i]->intrinsicContentSize();
        titleLabels_[i]->setFrame({{tip.x - size.width / 2, tip.y + 2}, size});
    }
}
