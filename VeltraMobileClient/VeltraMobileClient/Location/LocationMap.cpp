/*
 * Turns a tap on the location button or a long press on the map into one marker and two delegate
 * calls. Both gestures end in LocationUtils::reverseGeocode, whose result goes through
 * showGeocodeResult: a success reaches showPlacemark, a failure puts up the error view. The
 * button's look is shared state: clearing the markers or dragging resets it from the current
 * permission, so the focused look has to be set after the marker is shown. Callbacks hold the map
 * weakly and do nothing once it is gone.
 */
#include "VeltraMobileClient/VeltraMobileClient/Location/LocationMap.h"

#include "Platform/Foundation/Dispatch.h"
#include "Platform/Foundation/MainThread.h"
#include "Platform/UIKit/UIApplication.h"
#include "Platform/UIKit/UIImage.h"
#include "Platform/UIKit/UILongPressGestureRecognizer.h"
#include "Platform/UIKit/UIWindow.h"
#include "Platform/URLLoading/URLError.h"
#include "VeltraMobileClient/VeltraMobileClient/Location/LocationUtils.h"
#include "VeltraMobileClient/VeltraMobileClient/Theme/ClientBundle.h"
#include "VeltraMobileClient/VeltraMobileClient/Theme/MobileTheme.h"
#include "VeltraMobileClient/VeltraMobileClient/Theme/ViewLayout.h"
#include "VeltraMobileSDK/Sources/Core/VKTLocalization.h"
#include "VeltraMobileSDK/Sources/ViewComponents/IconFontResolver.h"
#include "VeltraMobileSDK/Sources/ViewComponents/UIColorText.h"

namespace {

constexpr const char* noNetworkMessage =
    "There's no network connection. Make sure that you're connected to a Wi-Fi or mobile "
    "network and try again";
constexpr const char* generalErrorMessage =
    "There's been an error. Try again or contact your administrator for more information";

// A permission not yet asked for counts as neither refused nor authorized. The button then stays
// enabled, so that a tap can bring up the request.
bool locationRefused() {
    const auto status = CLLocationManager::authorizationStatus();
    return status == CLAuthorizationStatus::restricted || status == CLAuthorizationStatus::denied;
}

bool locationAuthorized() {
    const auto status = CLLocationManager::authorizationStatus();
    return status == CLAuthorizationStatus::authorizedAlways ||
           status == CLAuthorizationStatus::authorizedWhenInUse;
}

// Answers 0 without an application or a window. setUp reads it once, so a later change of the
// inset doesn't move the button.
CGFloat firstWindowBottomInset() {
    const auto application = UIApplication::shared();
    const auto windows =
        application ? application->windows() : std::vector<std::shared_ptr<UIWindow>>{};
    return windows.empty() ? 0 : windows.front()->safeAreaInsets().bottom;
}

}  // namespace

// Draws the first image, for the default enabled status. A button built with the constructor alone
// has no image until updateImage runs.
std::shared_ptr<CurrentLocationButton> CurrentLocationButton::make() {
    auto button = std::make_shared<CurrentLocationButton>();
    button->updateImage();
    return button;
}

CurrentLocationButton::CurrentLocationButton() {
    veltra::checkOnMainThread();
    setAccessibilityIdentifier(accessibilityName);
}

// Only the focused status has the solid icon; enabled and disabled differ just in colour. The
// control itself isn't switched off, so a button drawn as disabled still sends its taps.
void CurrentLocationButton::updateImage() {
    veltra::checkOnMainThread();
    const auto& colors = MobileTheme::current()->location.currentLocation;
    const bool focused = status == Status::focused;
    const auto& color = focused                      ? colors.focusedColor
                        : status == Status::disabled ? colors.deniedColor
                                                     : colors.normalColor;
    auto image =
        imageWithVeltraIcon(focused ? "pi pi-target-solid" : "pi pi-target", {28, 28}, color);
    // The same image serves both states, so that UIKit doesn't dim it during a press.
    setImage(image, UIControlState::normal);
    setImage(image, UIControlState::highlighted);
}

void CurrentLocationButton::layoutSubviews() {
    veltra::checkOnMainThread();
    UIButton::layoutSubviews();
    // Read again at each layout, so a changed theme shows at the next layout pass.
    setBackgroundColor(MobileTheme::current()->location.currentLocation.backgroundColor);
    auto& layer = this->layer();
    layer.cornerRadius = 4;
    layer.shadowColor = UIColor::blackColor();
    layer.shadowOpacity = 0.2f;
    layer.shadowOffset = {0, 2};
    layer.shadowRadius = 4;
    // The path follows the bounds and so has to be renewed whenever the size changes. It also
    // spares Core Animation from working out the shadow's shape from the layer's content.
    layer.shadowPath = CGPath::rectangle(bounds());
}

// Drops the focused status whatever the permission is, so callers that want focus set it
// afterwards.
void CurrentLocationButton::refreshFromAuthorization() {
    veltra::checkOnMainThread();
    status = locationRefused() ? Status::disabled : Status::enabled;
    updateImage();
}

std::shared_ptr<LocationErrorView> LocationErrorView::make(ErrorPtr error) {
    auto view = std::make_shared<LocationErrorView>(std::move(error));
    view->setBackgroundColor(UIColor::whiteColor());
    // The container goes into the view before the label is made, because the label's width
    // constraint refers to the view and needs a common ancestor. The image's top and the label's
    // bottom give the container its height, and the centring then holds for the pair.
    auto container = UIView::make();
    ::addSubview(*view, container, {}, {},
                 {Constraint::equal(NSLayoutAttribute::centerX),
                  Constraint::equal(NSLayoutAttribute::centerY)});
    auto image = std::make_shared<UIImageView>();
    image->setImage(UIImage::named("EmptyState", clientBundle()));
    ::addSubview(
        *container, image, {}, {},
        {Constraint::equal(NSLayoutAttribute::top), Constraint::equal(NSLayoutAttribute::centerX)});
    // Wraps over as many lines as needed within the view's width less 32, which leaves 16 on
    // either side: a view 375 wide gives a label of 343.
    auto label = UILabel::make();
    label->setFont(requiredFont("OpenSans-Regular", 14));
    label->setTextColor(colorWith("#8397AB"));
    label->setNumberOfLines(0);
    label->setTextAlignment(NSTextAlignment::center);
    label->setText(message(view->error()));
    label->setAccessibilityIdentifier("vka_location_error_message");
    ::addSubview(
        *container, label, {}, {},
        {Constraint::equal(NSLayoutAttribute::top, anchorOf(*image, NSLayoutAttribute::bottom), 16),
         Constraint::equal(NSLayoutAttribute::centerX),
         Constraint::equal(NSLayoutAttribute::bottom)},
        {label->widthAnchor().constraintEqualTo(view->widthAnchor(), -32)});
    return view;
}

LocationErrorView::LocationErrorView(ErrorPtr error) : error_(std::move(error)) {}

std::string LocationErrorView::message(const ErrorPtr& error) {
    veltra::checkOnMainThread();
    // Domain and code are compared together, since the same number can mean different things in
    // two domains. A null error, or another URL error such as a timeout, gets the general text.
    const bool offline = error && ((error->domain() == NSURLErrorDomain &&
                                    error->code() == URLError::notConnectedToInternet) ||
                                   (error->domain() == kCLErrorDomain &&
                                    error->code() == static_cast<std::int64_t>(CLError::network)));
    return VKTLocalizedString(offline ? noNetworkMessage : generalErrorMessage);
}

// setUp has to follow construction: inside the constructor weak_from_this would be empty and
// shared_from_this would throw. This is also why the constructor takes the flag without using it.
std::shared_ptr<LocationMap> LocationMap::make(bool addsBottomSafeAreaInset) {
    auto map = std::make_shared<LocationMap>(addsBottomSafeAreaInset);
    map->setUp(addsBottomSafeAreaInset);
    return map;
}

LocationMap::LocationMap(bool)
    : currentLocationButton_(CurrentLocationButton::make()), utils_(LocationUtils::make()) {}

void LocationMap::setUp(bool addsBottomSafeAreaInset) {
    veltra::checkOnMainThread();
    // The button's bottom edge lies 28 plus this inset above the map's: an inset of 34 gives an
    // offset of -62, no inset gives -28.
    const CGFloat bottomInset = addsBottomSafeAreaInset ? firstWindowBottomInset() : 0;
    ::addSubview(*mapView_, currentLocationButton_, 44, 44,
                 {Constraint::equal(NSLayoutAttribute::trailing, -8),
                  Constraint::equal(NSLayoutAttribute::bottom, -(28 + bottomInset))});
    // The map owns the view that holds the button and the recognizers. Strong captures in their
    // closures would form a cycle and keep the map alive.
    std::weak_ptr<LocationMap> weak = weak_from_this();
    currentLocationButton_->addTarget(weak, "selectCurrentLocation", UIControlEvent::touchUpInside,
                                      [weak](UIControl&) {
                                          if (auto map = weak.lock())
                                              map->selectCurrentLocation();
                                      });
    auto press = std::make_shared<UILongPressGestureRecognizer>([weak](UIGestureRecognizer& r) {
        auto map = weak.lock();
        // A long press goes on to report further states as the finger moves and lifts. Acting on
        // the first alone gives one geocoding request per press, sent while the finger is still
        // down.
        if (map && r.state() == UIGestureRecognizerState::began)
            map->selectLocation(static_cast<UILongPressGestureRecognizer&>(r).locationInView());
    });
    press->setDelegate(weak);
    mapView_->addGestureRecognizer(press);
    // Runs beside the map view's own scrolling and only notices that a drag has ended. This relies
    // on the delegate set below, which allows simultaneous recognition; otherwise one of the two
    // recognizers could block the other.
    auto pan = std::make_shared<UIPanGestureRecognizer>([weak](UIGestureRecognizer& r) {
        auto map = weak.lock();
        if (map && r.state() == UIGestureRecognizerState::ended)
            map->didDragMap();
    });
    pan->setDelegate(weak);
    mapView_->addGestureRecognizer(pan);
    mapView_->setPitchEnabled(false);
    mapView_->setAccessibilityIdentifier(mapAccessibilityName);
    mapView_->setDelegate(weak);
    VKTNetworkMonitor::shared()->add(shared_from_this());
}

// Setting isEditable changes nothing until this is called. The button lies inside the map view, so
// switching off the view's interaction stops its taps as well as the long press and the drag.
void LocationMap::applyEditability() {
    veltra::checkOnMainThread();
    mapView_->setZoomEnabled(isEditable);
    mapView_->setScrollEnabled(isEditable);
    mapView_->setUserInteractionEnabled(isEditable);
    currentLocationButton_->setAlpha(isEditable ? 1 : 0);
}

// Has to run before a marker is shown, since showing annotations moves the visible region. Later
// calls keep the first value.
void LocationMap::storeDefaultRegion() {
    if (!defaultRegion_)
        defaultRegion_ = mapView_->region();
}

void LocationMap::showAnnotation(const std::optional<std::string>& title,
                                 CLLocationCoordinate2D coordinate, bool animated) {
    veltra::checkOnMainThread();
    auto annotation = std::make_shared<MKPointAnnotation>(title, coordinate);
    storeDefaultRegion();
    clearAnnotations();
    mapView_->showAnnotations({annotation}, animated);
}

// Also resets the button, because without its marker the map no longer stands for the current
// location.
void LocationMap::clearAnnotations() {
    veltra::checkOnMainThread();
    mapView_->removeAnnotations(mapView_->annotations());
    currentLocationButton_->refreshFromAuthorization();
}

void LocationMap::showPlacemark(const CLPlacemark& placemark, const std::string& address) {
    veltra::checkOnMainThread();
    // Locked once, so the delegate stays alive through both calls. It hears the address before the
    // placemark, and the marker appears even without a delegate.
    if (auto delegate = this->delegate()) {
        delegate->locationMapDidSelectAddress(*this, address);
        delegate->locationMapDidSelectPlacemark(*this, placemark);
    }
    showPlacemarkAnnotation(placemark);
}

void LocationMap::showPlacemarkAnnotation(const CLPlacemark& placemark) {
    veltra::checkOnMainThread();
    storeDefaultRegion();
    clearAnnotations();
    mapView_->showAnnotations({std::make_shared<MKPlacemark>(placemark)}, true);
}

void LocationMap::showErrorView(const ErrorPtr& error) {
    veltra::checkOnMainThread();
    // The first error stays: a second failure neither stacks another view nor changes the text.
    if (errorView_)
        return;
    errorView_ = LocationErrorView::make(error);
    ::addSubview(*mapView_, errorView_, {}, {}, Constraint::allEdges());
}

void LocationMap::removeErrorView() {
    veltra::checkOnMainThread();
    // The member is emptied before the view is taken down, so errorView_ is already null during
    // the removal. Does nothing when no view is shown.
    if (auto view = std::exchange(errorView_, nullptr))
        view->removeFromSuperview();
}

bool LocationMap::showGeocodeResult(const LocationUtils::GeocodeResult& result) {
    if (const auto* failure = std::get_if<LocationUtils::GeocodeFailure>(&result)) {
        showErrorView(failure->error);
        return false;
    }
    const auto& success = std::get<LocationUtils::GeocodeSuccess>(result);
    showPlacemark(success.placemark, success.address);
    return true;
}

// Two asynchronous steps: find the position, then geocode it. The weak pointer is locked anew in
// each answer, as the map can be released in between.
void LocationMap::selectCurrentLocation() {
    veltra::checkOnMainThread();
    std::weak_ptr<LocationMap> weak = weak_from_this();
    utils_->requestCurrentLocation([weak](std::optional<CLLocation> location) {
        auto map = weak.lock();
        if (!map)
            return;
        // No location means that permission was refused or the position couldn't be found. The
        // button shows this as disabled, and no error view appears.
        if (!location) {
            map->currentLocationButton_->status = CurrentLocationButton::Status::disabled;
            map->currentLocationButton_->updateImage();
            return;
        }
        map->utils_->reverseGeocode(*location, [weak](LocationUtils::GeocodeResult result) {
            auto map = weak.lock();
            if (!map || !map->showGeocodeResult(result))
                return;
            // Comes after showGeocodeResult, which clears the old marker and with it the button's
            // status. Set earlier, the focus would be lost at once.
            map->currentLocationButton_->status = CurrentLocationButton::Status::focused;
            map->currentLocationButton_->updateImage();
        });
    });
}

void LocationMap::selectLocation(CGPoint point) {
    veltra::checkOnMainThread();
    CLLocation location;
    location.coordinate = mapView_->convertToCoordinate(point);
    std::weak_ptr<LocationMap> weak = weak_from_this();
    utils_->reverseGeocode(location, [weak](LocationUtils::GeocodeResult result) {
        if (auto map = weak.lock())
            map->showGeocodeResult(result);
    });
    // The picked point isn't the user's own position, so the focus goes at once, without waiting
    // for the geocoder. Without authorization the button keeps the look it has.
    if (locationAuthorized()) {
        currentLocationButton_->status = CurrentLocationButton::Status::enabled;
        currentLocationButton_->updateImage();
    }
}

void LocationMap::didDragMap() {
    veltra::checkOnMainThread();
    currentLocationButton_->refreshFromAuthorization();
}

// A finished load takes down whichever error view is up, including one raised by geocoding.
void LocationMap::mapViewDidFinishLoadingMap(MKMapView&) {
    veltra::checkOnMainThread();
    removeErrorView();
}

void LocationMap::mapViewDidFailLoadingMap(MKMapView&, const ErrorPtr& error) {
    veltra::checkOnMainThread();
    showErrorView(error);
}

void LocationMap::networkStatusChanged(VKTNetworkStatusChangeEvent event) {
    // The network monitor calls on its own queue: this moves to the main queue.
    if (event != VKTNetworkStatusChangeEvent::online)
        return;
    // Held weakly because the block runs later on the main queue, when the map may be gone.
    std::weak_ptr<LocationMap> weak = weak_from_this();
    DispatchQueue::main()->async([weak] {
        if (auto map = weak.lock())
            map->removeErrorView();
    });
}
