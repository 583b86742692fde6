#pragma once
// Gives every view component the page configures with a "fab" dictionary the floating action
// button while it is shown; a tap becomes the page event "fabItemClick" with the configured user
// info, delivered to the page that owns the component. Registered under the observer name "fab".

#include <memory>
#include <optional>

#include "VeltraMobileClient/VeltraMobileClient/Navigation/FABItem.h"
#include "VeltraMobileSDK/Sources/ViewComponents/VKTViewComponent.h"

class VKTWebViewComponent;

// The component event that carries a native child's button tap to its parent page.
class FABSelectEvent : public VKTViewComponentEvent {
  public:
    static constexpr const char* eventName = "fabSelected";
    explicit FABSelectEvent(std::optional<VKTJSValue> data)
        : VKTViewComponentEvent(eventName, std::move(data)) {}
};

class FabComponentObserver : public VKTViewComponentObserver,
                             public FABEventHandling,
                             public std::enable_shared_from_this<FabComponentObserver> {
  public:
    static constexpr const char* observerName = "fab";

    using VKTViewComponentObserver::VKTViewComponentObserver;

    const std::optional<FABConfiguration>& fabConfiguration() const { return fabConfiguration_; }

    void onConfigure(const VKTJSValue::Dictionary& configuration) override;
    void onMove(const std::shared_ptr<VKTViewComponent>& parent) override;
    void onShow() override { showFAB(); }
    void onHide() override { hideFAB(); }
    void onError() override { hideFAB(); }
    void onContentChange() override;
    void fabItemDidSelect(const std::optional<VKTJSValue>& userInfo) override;

    // The page's "__ui" plug-in hears "fabItemClick" with the payload.
    static void sendFABItemClick(const std::optional<VKTJSValue>& payload,
                                 VKTWebViewComponent& component);

  private:
    void showFAB();
    void hideFAB();

    std::optional<FABConfiguration> fabConfiguration_;
};
