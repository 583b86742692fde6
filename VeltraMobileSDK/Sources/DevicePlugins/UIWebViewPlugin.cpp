#include "VeltraMobileSDK/Sources/DevicePlugins/UIWebViewPlugin.h"

#include <any>
#include <cmath>

#include "Platform/UIKit/UIAlertController.h"
#include "Platform/UIKit/UIScrollView.h"
#include "VeltraMobileSDK/Sources/Core/VKTLocalization.h"
#include "VeltraMobileSDK/Sources/Core/VKTPagePluginSupport.h"
#include "VeltraMobileSDK/Sources/WebView/VKTJSError.h"
#include "VeltraMobileSDK/Sources/WebView/VKTJSEvent.h"
#include "VeltraMobileSDK/Sources/WebView/VKTWebView.h"

namespace {

std::optional<std::string> textOf(const std::optional<VKTJSValue>& value) {
    if (!value || !value->isString())
        return std::nullopt;
    return value->stringValue();
}

// The items when every element is a dictionary; nothing otherwise.
std::optional<VKTJSValue::Array> actionItems(const VKTJSValue& actions) {
    auto items = actions.arrayValueIfPresent();
    if (!items)
        return std::nullopt;
    for (const auto& item : *items) {
        if (!item.isDictionary())
            return std::nullopt;
    }
    return items;
}

std::shared_ptr<UIRefreshControl> refreshControl(const VKTWebViewPluginContext& context) {
    auto webView = context.webView();
    return webView ? webView->scrollView()->refreshControl() : nullptr;
}

// The page's number; 0 for what is none, negative or not finite.
double contentHeight(const VKTJSValue& height) {
    const double number = height.numberValue().doubleValue();
    return std::isfinite(number) && number > 0 ? number : 0;
}

}  // namespace

const VKTJSExport& UIWebViewPlugin::exportTable() {
    static const VKTJSExport table =
        VKTJSExport::of<UIWebViewPlugin>("__ui")
            .protocol("UIWebViewPluginExport")
            .method<&UIWebViewPlugin::showAlert>("showAlert:::promise:")
            .method<&UIWebViewPlugin::showActionSheet>("showActionSheet:promise:")
            .method<&UIWebViewPlugin::beginRefreshing>("beginRefreshing")
            .method<&UIWebViewPlugin::endRefreshing>("endRefreshing")
            .method<&UIWebViewPlugin::requestHeight>("requestHeight:");
    return table;
}

std::vector<VKTWebViewPluginScript> UIWebViewPlugin::customScripts() const {
    return {VKTWebViewPluginScript::withSource("window.vkt.ui = window.vkt.plugins.__ui;")};
}

void UIWebViewPlugin::showAlert(const VKTJSValue& title, const VKTJSValue& message,
                                const VKTJSValue& actions, std::shared_ptr<VKTJSPromise> promise) {
    present(title, message, actions, false, std::move(promise));
}

void UIWebViewPlugin::showActionSheet(const VKTJSValue& actions,
                                      std::shared_ptr<VKTJSPromise> promise) {
    present(std::nullopt, std::nullopt, actions, true, std::move(promise));
}

void UIWebViewPlugin::present(std::optional<VKTJSValue> title, std::optional<VKTJSValue> message,
                              const VKTJSValue& actions, bool actionSheet,
                              std::shared_ptr<VKTJSPromise> promise) {
    auto parent = context()->parentViewController();
    if (!parent) {
        // Nothing could ever settle the call otherwise.
        promise->reject(VKTJSError("Error", VKTLocalizedString("Parent view controller is nil.")));
        return;
    }
    auto alert = UIAlertController::make(
        textOf(title), textOf(message),
        actionSheet ? UIAlertController::Style::actionSheet : UIAlertController::Style::alert);
    const auto items = actionItems(actions);
    if (items) {
        for (const auto& item : *items) {
            const auto& entry = item.dictionaryValue();
            auto titleEntry = entry.find("title");
            auto userInfo = entry.find("userInfo");
            std::optional<VKTJSValue> value;
            if (userInfo != entry.end() && !userInfo->second.isUndefined())
                value = userInfo->second;
            alert->addAction(
                UIAlertAction::make(titleEntry != entry.end() && titleEntry->second.isString()
                                        ? titleEntry->second.stringValue()
                                        : std::string(),
                                    UIAlertAction::Style::defaultStyle,
                                    [promise, value](const std::shared_ptr<UIAlertAction>&) {
                                        promise->resolve(value);
                                    }));
        }
    }
    if (actionSheet) {
        alert->addAction(UIAlertAction::make(VKTLocalizedString("Cancel"),
                                             UIAlertAction::Style::cancel,
                                             [promise](const std::shared_ptr<UIAlertAction>&) {
                                                 promise->reject(*VKTJSCancelledError::cancelled());
                                             }));
    } else if (!items || items->empty()) {
        // An alert without a button could never be closed.
        alert->addAction(UIAlertAction::make(
            VKTLocalizedString("OK"), UIAlertAction::Style::defaultStyle,
            [promise](const std::shared_ptr<UIAlertAction>&) { promise->resolve(); }));
    }
    if (auto popover = alert->popoverPresentationController()) {
        const auto view = parent->view();
        const auto bounds = view->bounds();
        popover->setSourceView(view);
        popover->setSourceRect(CGRect{
            {bounds.origin.x + bounds.size.width / 2, bounds.origin.y + bounds.size.height / 2},
            {0, 0}});
    }
    parent->present(alert, true);
}

void UIWebViewPlugin::beginRefreshing() {
    if (auto control = refreshControl(*context()))
        control->beginRefreshing();
}

void UIWebViewPlugin::endRefreshing() {
    if (auto control = refreshControl(*context()))
        control->endRefreshing();
}

void UIWebViewPlugin::requestHeight(const VKTJSValue& height) {
    if (auto component =
            std::dynamic_pointer_cast<VKTWebViewComponent>(context()->parentViewController()))
        component->setContentHeight(contentHeight(height));
}

void UIWebViewPlugin::dispatchRefreshEvent(UIControl& /*sender*/) {
    if (eventListenerCount("refresh") < 1) {
        if (auto webView = context()->webView())
            webView->reload();
        return;
    }
    dispatchEvent(VKTJSEvent("refresh"));
}

void UIWebViewPlugin::dispatchDidShow() {
    dispatchEvent(VKTJSEvent("show"));
}

void UIWebViewPlugin::dispatchHeightRequested() {
    dispatchEvent(VKTJSEvent("onheightrequested"));
}

void UIWebViewPlugin::dispatchDidSelectItemEvent(UIBarButtonItem& item) {
    VKTJSValue::Dictionary detail;
    for (const auto& [key, value] : barButtonItemUserInfo(item)) {
        if (const auto* pageValue = std::any_cast<VKTJSValue>(&value))
            detail[key] = *pageValue;
    }
    dispatchEvent(VKTJSCustomEvent("headerItemClick", VKTJSValue(std::move(detail))));
}

void UIWebViewPlugin::didFinishNavigation(const ErrorPtr& error) {
    VKTWebViewPlugin::didFinishNavigation(error);
    if (error)
        endRefreshing();
}
