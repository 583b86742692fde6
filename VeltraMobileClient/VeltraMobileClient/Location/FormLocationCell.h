#pragma once
// The form row of a location field: the address in a text field that takes no typing (a tap opens
// the picker in the form's drawer, whose choice is sent when the drawer's back action pops it), a
// map preview under it when the state asks for one (a long press or the current-location button
// sends its pick at once), and an empty panel over the preview while a field that cannot be edited
// has no value. A commit is always focus, the settings, unfocus. Main thread only.

#include <chrono>
#include <memory>

#include "VeltraMobileClient/VeltraMobileClient/Form/FormTextFieldCell.h"
#include "VeltraMobileClient/VeltraMobileClient/Location/LocationMap.h"
#include "VeltraMobileClient/VeltraMobileClient/Navigation/DrawerViewController.h"

namespace orvane::view {
class LocationWidget;
struct LocationState;
}  // namespace orvane::view

class FormLocationController;
class UIImageView;

class FormLocationCell final : public FormTextFieldCell,
                               public LocationMapDelegate,
                               public DrawerChildControllerDelegate {
  public:
    static constexpr CGFloat mapHeight = 220;
    // How long the field keeps its focus look after a commit.
    static constexpr std::chrono::milliseconds unfocusDelay{350};

    static std::shared_ptr<FormLocationCell> make(
        const std::shared_ptr<orvane::view::LocationWidget>& widget);
    explicit FormLocationCell(const std::shared_ptr<orvane::view::LocationWidget>& widget);
    std::string kind() const override { return "FormLocationCell"; }

    const std::shared_ptr<LocationMap>& map() const { return map_; }
    const std::shared_ptr<UIView>& mapContainerView() const { return mapContainerView_; }
    const std::shared_ptr<UIView>& emptyView() const { return emptyView_; }
    std::shared_ptr<FormLocationController> locationController() const {
        return locationVC_.lock();
    }

    void prepareSubviews() override;
    void widgetStateDidChange() override;
    void updateMap();
    void updateDecorations();
    void updateMapBorder();
    // The tap on the text field: opens the picker unless disabled or read-only.
    void showMap();

    void locationMapDidSelectAddress(LocationMap& map, const std::string& address) override;
    void locationMapDidSelectPlacemark(LocationMap& map, const CLPlacemark& placemark) override;

    void drawerWillPopChild(DrawerViewController& drawer) override;
    void drawerStateWillChange(DrawerViewController& drawer, State from, State to) override;
    void drawerDidTapHeader(DrawerViewController& drawer) override;

  private:
    std::shared_ptr<const orvane::view::LocationState> locationState() const;
    // Focus, the settings, unfocus.
    void commit(const std::function<void(const orvane::view::LocationWidget&)>& settings);
    void confirmTypedAddress();

    std::weak_ptr<FormLocationController> locationVC_;
    std::shared_ptr<LocationMap> map_ = LocationMap::make(false);
    std::shared_ptr<UIView> mapContainerView_ = UIView::make();
    std::shared_ptr<UIView> emptyView_ = UIView::make();
    std::shared_ptr<UILabel> emptyLabel_ = UILabel::make();
    std::shared_ptr<UIImageView> emptyImage_;
};
