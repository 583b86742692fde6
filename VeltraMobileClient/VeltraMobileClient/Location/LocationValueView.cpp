#include "VeltraMobileClient/VeltraMobileClient/Location/LocationValueView.h"

#include "Orvane/Widgets/Model/FieldStates.h"
#include "Orvane/Widgets/Model/Widget.h"
#include "Platform/Foundation/MainThread.h"
#include "Platform/Foundation/UTF8.h"
#include "Platform/UIKit/NSLayoutConstraint.h"
#include "Platform/UIKit/UIGestureRecognizer.h"
#include "VeltraMobileClient/VeltraMobileClient/Form/FormCell.h"
#include "VeltraMobileClient/VeltraMobileClient/Location/LocationMap.h"
#include "VeltraMobileClient/VeltraMobileClient/Location/LocationUtils.h"
#include "VeltraMobileClient/VeltraMobileClient/Location/MapLinkHandler.h"
#include "VeltraMobileClient/VeltraMobileClient/Theme/ViewLayout.h"

namespace {

// The coordinate text's place, else the address's when it is written as coordinates.
std::optional<CLLocationCoordinate2D> locationValuePlace(const std::string& coordinates,
                                                         const std::string& address) {
    if (auto parsed = parseCoordinates(coordinates))
        return parsed;
    return parseCoordinates(address);
}

}  // namespace

namespace LocationFieldValueBuilder {

FieldViewField field(const std::shared_ptr<orvane::view::LocationWidget>& widget,
                     std::optional<FieldChangeSources> changeSources) {
    const auto state = widget->state();
    LocationValueViewConfig config{state->value, state->coordinates, state->showMap, std::nullopt,
                                   nullptr};
    if (changeSources) {
        config.coordinatesChangedSource = PropertyChangedSource<std::string>::make<std::string>(
            widget, [](const orvane::view::Widget& watched) -> std::optional<std::string> {
                const auto* location =
                    dynamic_cast<const orvane::view::LocationState*>(watched.state().get());
                return location ? std::optional(location->coordinates) : std::nullopt;
            });
    }
    config.changeSources = std::move(changeSources);
    return {state->label, std::move(config)};
}

}  // namespace LocationFieldValueBuilder

std::shared_ptr<LocationValueView> LocationValueView::make(
    Config config, std::weak_ptr<LayoutUpdateDelegate> layoutDelegate) {
    auto view = std::make_shared<LocationValueView>(config, std::move(layoutDelegate));
    std::weak_ptr<LocationValueView> weak = view;
    view->linkRecognizer_ =
        std::make_shared<UITapGestureRecognizer>([weak](UIGestureRecognizer& tap) {
            if (tap.state() != UIGestureRecognizerState::ended)
                return;
            if (auto shown = weak.lock())
                shown->showMap();
        });
    view->linkRecognizer_->setCancelsTouchesInView(false);
    view->addressView_->addGestureRecognizer(view->linkRecognizer_);

    // Placed once the view is owned: adding a subview reaches the view's own shared pointer.
    auto& root = *view;
    const auto& mapView = view->map_->mapView();
    ::addSubview(
        root, view->addressView_, {}, {},
        {Constraint::equal(NSLayoutAttribute::top), Constraint::equal(NSLayoutAttribute::leading),
         Constraint::equal(NSLayoutAttribute::trailing)});
    view->mapHeight_ = mapView->heightAnchor().constraintEqualToConstant(0);
    view->mapBottom_ = mapView->bottomAnchor().constraintEqualTo(root.bottomAnchor(), 8);
    ::addSubview(root, mapView, {}, {},
                 {Constraint::equal(NSLayoutAttribute::top,
                                    anchorOf(*view->addressView_, NSLayoutAttribute::bottom), 8),
                  Constraint::equal(NSLayoutAttribute::leading),
                  Constraint::equal(NSLayoutAttribute::trailing)},
                 {view->mapHeight_, view->mapBottom_});
    view->refresh();
    view->subscribe(config);
    return view;
}

LocationValueView::LocationValueView(const Config& config,
                                     std::weak_ptr<LayoutUpdateDelegate> layoutDelegate)
    : address_(config.address),
      coordinate_(locationValuePlace(config.coordinates, config.address)),
      showsMap_(config.showsMap),
      layoutDelegate_(std::move(layoutDelegate)),
      addressView_(TextValueView::make({})),
      map_(LocationMap::make(false)) {
    veltra::checkOnMainThread();
    map_->isEditable = false;
    map_->applyEditability();
}

void LocationValueView::subscribe(const Config& config) {
    std::weak_ptr<LocationValueView> weak =
        std::static_pointer_cast<LocationValueView>(shared_from_this());
    if (config.changeSources && config.changeSources->valueChangedSource) {
        config.changeSources->valueChangedSource->subscribeForPropertyChange(
            [weak](const std::string& address) {
                if (auto shown = weak.lock()) {
                    shown->address_ = address;
                    shown->changed();
                }
            });
    }
    if (config.coordinatesChangedSource) {
        config.coordinatesChangedSource->subscribeForPropertyChange(
            [weak](const std::string& coordinates) {
                if (auto shown = weak.lock()) {
                    shown->coordinate_ = locationValuePlace(coordinates, shown->address_);
                    shown->changed();
                }
            });
    }
}

void LocationValueView::changed() {
    auto delegate = layoutDelegate_.lock();
    if (!delegate)
        return;
    std::weak_ptr<LocationValueView> weak =
        std::static_pointer_cast<LocationValueView>(shared_from_this());
    delegate->performLayoutUpdate([weak] {
        if (auto shown = weak.lock())
            shown->refresh();
    });
}

bool LocationValueView::isLink() const {
    veltra::checkOnMainThread();
    return !address_.empty() && coordinate_.has_value();
}

void LocationValueView::refresh() {
    veltra::checkOnMainThread();
    const bool link = isLink();
    linkRecognizer_->setEnabled(link);
    addressView_->setText(address_);
    addressView_->setLinkRange(link ? std::optional(NSRange{0, utf16Length(address_)})
                                    : std::nullopt);
    addressView_->updateAttributedText();
    if (coordinate_ && showsMap_) {
        map_->showAnnotation(address_, *coordinate_, false);
        mapHeight_->setConstant(mapHeight);
        mapBottom_->setConstant(-8);
    } else {
        mapHeight_->setConstant(0);
        mapBottom_->setConstant(8);
    }
}

void LocationValueView::showMap() {
    veltra::checkOnMainThread();
    if (coordinate_)
        MapLinkHandler::shared().open(*coordinate_);
}
