#include "VeltraMobileClient/VeltraMobileClient/Location/MapLinkHandler.h"

#include "Platform/Foundation/MainThread.h"
#include "Platform/Foundation/NoDestructor.h"
#include "Platform/Foundation/URL.h"
#include "Platform/MapKit/MKLocalSearch.h"
#include "Platform/UIKit/UIApplication.h"
#include "VeltraMobileClient/VeltraMobileClient/Location/LocationUtils.h"
#include "VeltraMobileSDK/Sources/Core/VKTAlertOperation.h"
#include "VeltraMobileSDK/Sources/Core/VKTLocalization.h"
#include "VeltraMobileSDK/Sources/Core/VKTOperationQueue.h"

namespace {

std::string googleMapsProbe() {
    return std::string(MapLinkHandler::googleMapsScheme) + "://";
}

}  // namespace

MapLinkHandler& MapLinkHandler::shared() {
    static NoDestructor<MapLinkHandler> handler;
    return *handler;
}

MapLinkHandler::MapLinkHandler() : operationQueue_(VKTOperationQueue::make()) {}

bool MapLinkHandler::canOpen(const std::string& url) {
    veltra::checkOnMainThread();
    const auto parsed = URL::make(url);
    return parsed && UIApplication::shared()->canOpenURL(*parsed);
}

void MapLinkHandler::open(CLLocationCoordinate2D coordinate) {
    veltra::checkOnMainThread();
    const std::string name = coordinateText(coordinate);
    const bool platformMaps = canOpen(MKMapItem::mapsWebLink);
    const bool googleMaps = canOpen(googleMapsProbe());
    if (platformMaps && googleMaps) {
        auto alert = VKTAlertOperation::make(VKTLocalizedString("Selection"),
                                             VKTLocalizedString("Select Navigation App"),
                                             UIAlertController::Style::alert);
        alert->addAction(VKTLocalizedString("Apple Maps"), UIAlertAction::Style::defaultStyle,
                         [coordinate, name](const auto&) {
                             MapLinkHandler::shared().openInPlatformMaps(coordinate, name);
                         });
        alert->addAction(
            VKTLocalizedString("Google Maps"), UIAlertAction::Style::defaultStyle,
            [coordinate](const auto&) { MapLinkHandler::shared().openInGoogleMaps(coordinate); });
        alert->addAction(VKTLocalizedString("Cancel"), UIAlertAction::Style::cancel);
        operationQueue_->addOperation(alert);
    } else if (platformMaps) {
        openInPlatformMaps(coordinate, name);
    } else if (googleMaps) {
        openInGoogleMaps(coordinate);
    }
}

void MapLinkHandler::openInPlatformMaps(CLLocationCoordinate2D coordinate,
                                        const std::string& name) {
    veltra::checkOnMainThread();
    if (!canOpen(MKMapItem::mapsWebLink))
        return;
    CLLocation location;
    location.coordinate = coordinate;
    MKMapItem item(CLPlacemark{std::nullopt, std::nullopt, location});
    item.setName(name);
    MKMapItem::openMaps({item});
}

void MapLinkHandler::openInGoogleMaps(CLLocationCoordinate2D coordinate) {
    veltra::checkOnMainThread();
    URLComponents components;
    components.setScheme(std::string(googleMapsScheme));
    components.setQueryItems(std::vector<URLQueryItem>{{"center", coordinateText(coordinate)}});
    const auto url = components.url();
    if (!url || !UIApplication::shared()->canOpenURL(*url))
        return;
    UIApplication::shared()->open(*url, {}, nullptr);
}
