/*
 * Ties the shared floating button to the life of one view component. Configuring stores what the
 * page asked for, and showing applies it to the button, provided the component is presented in a
 * tab bar controller. A tap on a web component's button goes straight to that page's plug-in. A
 * native component dispatches a select event instead, which the listener added in onMove passes to
 * the parent page. Showing and hiding also adjust the component's bottom inset, so that its
 * content stays clear of the button.
 */
#include "VeltraMobileClient/VeltraMobileClient/Navigation/FabComponentObserver.h"

#include <atomic>

#include "Platform/UIKit/UITabBar.h"
#include "VeltraMobileClient/VeltraMobileClient/Navigation/ScrollableContentViewController.h"
#include "VeltraMobileSDK/Sources/DevicePlugins/UIWebViewPlugin.h"
#include "VeltraMobileSDK/Sources/ViewComponents/VKTWebViewComponent.h"
#include "VeltraMobileSDK/Sources/WebView/VKTJSEvent.h"
#include "VeltraMobileSDK/Sources/WebView/VKTWebView.h"

namespace {

// A scrolling screen keeps its last rows clear of the button while one is configured; a page,
// whose fixed bottom controls no scrolling frees, ends above the button, over a band in the tab
// bar's colour that holds it.
void setBottomInset(VKTViewComponent& component, bool hasButton) {
    if (auto* scrollable = dynamic_cast<ScrollableContentViewController*>(&component))
        scrollable->setBottomInset(hasButton ? FABView::viewSide : 0);
    if (auto* page = dynamic_cast<VKTWebViewComponent*>(&component)) {
        const auto tabs = page->tabBarController();
        const auto& bar = tabs ? tabs->tabBar() : nullptr;
        std::optional<UIColor> band = bar ? bar->barTintColor() : std::nullopt;
        if (!band && bar)
            band = bar->backgroundColor();
        // The page's view may reach under the tab bar, which the button stands on.
        CGFloat underBar = 0;
        // Checking isViewLoaded first avoids loading the page's view merely to measure it.
        if (bar && page->isViewLoaded()) {
            const CGRect view = page->view()->convertRect(page->view()->bounds(), nullptr);
            const CGRect tabBar = bar->convertRect(bar->bounds(), nullptr);
            // Both rectangles are in window coordinates. A page ending at 800 over a bar starting
            // at 750 overlaps by 50, so the inset becomes 88 + 50 = 138. A page that ends above
            // the bar gives a negative difference, which is raised to 0.
            underBar = std::max<CGFloat>(0, view.origin.y + view.size.height - tabBar.origin.y);
        }
        page->setBottomInset(hasButton ? FABView::viewSide + underBar : 0, band);
    }
}

std::string newListenerIdentifier() {
    // One counter serves the whole process, giving "fab-listener-1", "fab-listener-2" and so on,
    // so listeners of different observers never share an identifier.
    static std::atomic<std::uint64_t> next{1};
    return "fab-listener-" + std::to_string(next++);
}

}  // namespace

// Without a "fab" dictionary the earlier configuration stays. A dictionary that yields no button,
// for example one without an icon, replaces it with none, and showFAB then hides the button.
void FabComponentObserver::onConfigure(const VKTJSValue::Dictionary& configuration) {
    auto fab = configuration.find("fab");
    if (fab == configuration.end() || !fab->second.isDictionary())
        return;
    fabConfiguration_ = FABConfiguration::fromDictionary(
        fab->second.dictionaryValue(), std::weak_ptr<FABEventHandling>(shared_from_this()));
    showFAB();
}

void FabComponentObserver::onMove(const std::shared_ptr<VKTViewComponent>& parent) {
    auto component = observedComponent();
    // A web component needs no listener, since fabItemDidSelect sends its taps to the page
    // directly.
    if (!component || std::dynamic_pointer_cast<VKTWebViewComponent>(component))
        return;
    std::weak_ptr<VKTViewComponent> weakParent = parent;
    component->addListener(
        std::make_shared<VKTBlockComponentEventListener>(
            newListenerIdentifier(),
            [weakParent](const std::optional<VKTJSValue>& payload) {
                // The parent is held weakly. If it is gone, or is not a web component, the event
                // ends here.
                auto page = std::dynamic_pointer_cast<VKTWebViewComponent>(weakParent.lock());
                if (page)
                    sendFABItemClick(payload, *page);
            }),
        FABSelectEvent::eventName);
}

void FabComponentObserver::onContentChange() {
    hideFAB();
    // Unlike onHide, which keeps the configuration for the next onShow, new content starts without
    // a button until it is configured again. This holds even when hideFAB returned early.
    fabConfiguration_ = std::nullopt;
}

void FabComponentObserver::fabItemDidSelect(const std::optional<VKTJSValue>& userInfo) {
    auto component = observedComponent();
    if (auto page = std::dynamic_pointer_cast<VKTWebViewComponent>(component)) {
        sendFABItemClick(userInfo, *page);
        return;
    }
    if (component)
        component->dispatch(FABSelectEvent(userInfo));
}

void FabComponentObserver::sendFABItemClick(const std::optional<VKTJSValue>& payload,
                                            VKTWebViewComponent& component) {
    // Only the first matching plug-in gets the event, and without one the tap is dropped.
    for (const auto& plugin : component.webView()->plugins()) {
        if (auto ui = std::dynamic_pointer_cast<UIWebViewPlugin>(plugin)) {
            ui->dispatchEvent(VKTJSCustomEvent("fabItemClick", payload));
            return;
        }
    }
}

void FabComponentObserver::showFAB() {
    auto component = observedComponent();
    auto tabs = component ? component->tabBarController() : nullptr;
    // A component configured before it is presented stops here, and onShow tries again with the
    // stored configuration.
    if (!component || !component->isPresented() || !tabs)
        return;
    auto& item = FABItem::shared();
    const auto& tabBar = tabs->tabBar();
    // Attaching again only for a different bar keeps the existing constraints and frame
    // observation. The centring setting is therefore read only when the button is attached.
    if (item.view()->superview() != tabBar)
        item.view()->attach(tabBar, FABItem::isCenteredByConfiguration());
    // Updated before the new value is stored, because update decides whether a hide is needed by
    // looking at the old configuration.
    item.update(fabConfiguration_);
    item.setConfiguration(fabConfiguration_);
    setBottomInset(*component, fabConfiguration_.has_value());
}

void FabComponentObserver::hideFAB() {
    auto component = observedComponent();
    // The button is shared, so a component that is not presented must not remove the one another
    // component is showing.
    if (!component || !component->isPresented())
        return;
    FABItem::shared().update(std::nullopt);
    FABItem::shared().setConfiguration(std::nullopt);
    setBottomInset(*component, false);
}
