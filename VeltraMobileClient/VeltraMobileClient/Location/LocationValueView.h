#pragma once
// The read-only value of a location field: the address, drawn as a link when the place's
// coordinates are known (from the coordinate text, else from an address written as coordinates),
// and, when the field asks for it, a small map with the place's marker under it. A tap on the
// link opens the place in a navigation application. Follows the field's later address and
// coordinates through change sources. Main thread only.

#include <memory>
#include <optional>
#include <string>

#include "Platform/CoreLocation/CLLocation.h"
#include "Platform/UIKit/UIView.h"
#include "VeltraMobileClient/VeltraMobileClient/Form/FieldValues.h"
#include "VeltraMobileClient/VeltraMobileClient/Form/TextValueViews.h"

class LayoutUpdateDelegate;
class LocationMap;
class NSLayoutConstraint;
class UITapGestureRecognizer;
namespace orvane::view {
class LocationWidget;
}  // namespace orvane::view

namespace LocationFieldValueBuilder {

// The field named with the widget's label; with change sources it also follows the coordinates.
FieldViewField field(const std::shared_ptr<orvane::view::LocationWidget>& widget,
                     std::optional<FieldChangeSources> changeSources);

}  // namespace LocationFieldValueBuilder

class LocationValueView final : public UIView, public SelectableValueView {
  public:
    using Config = LocationValueViewConfig;
    static constexpr CGFloat mapHeight = 124;

    static std::shared_ptr<LocationValueView> make(
        Config config, std::weak_ptr<LayoutUpdateDelegate> layoutDelegate);
    LocationValueView(const Config& config, std::weak_ptr<LayoutUpdateDelegate> layoutDelegate);
    std::string kind() const override { return "LocationValueView"; }

    const std::string& address() const { return address_; }
    const std::optional<CLLocationCoordinate2D>& coordinate() const { return coordinate_; }
    bool showsMap() const { return showsMap_; }
    const std::shared_ptr<TextValueView>& addressView() const { return addressView_; }
    const std::shared_ptr<LocationMap>& map() const { return map_; }
    const std::shared_ptr<UITapGestureRecognizer>& linkRecognizer() const {
        return linkRecognizer_;
    }
    bool isLink() const;

    void refresh();
    // The link's action.
    void showMap();
    void clearSelection() override { addressView_->clearSelection(); }

  private:
    void subscribe(const Config& config);
    // Around a refresh, so that the list makes room; a change without a list is kept unshown.
    void changed();

    std::string address_;
    std::optional<CLLocationCoordinate2D> coordinate_;
    bool showsMap_ = false;
    std::weak_ptr<LayoutUpdateDelegate> layoutDelegate_;
    std::shared_ptr<TextValueView> addressView_;
    std::shared_ptr<LocationMap> map_;
    std::shared_ptr<NSLayoutConstraint> mapHeight_;
    std::shared_ptr<NSLayoutConstraint> mapBottom_;
    std::shared_ptr<UITapGestureRecognizer> linkRecognizer_;
};
