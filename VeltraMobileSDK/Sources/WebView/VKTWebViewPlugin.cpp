/*
 * Sends a plug-in's events to the page and keeps the tally of listeners that the page reports
 * back. An outgoing event goes through the context to the event handler found there. Listener
 * changes come in through the two hooks and land in one map, which the count queries read and a
 * new navigation empties. That map has no lock, so queries and listener hooks check that they run
 * on the main thread.
 */
#include "VeltraMobileSDK/Sources/WebView/VKTWebViewPlugin.h"

#include <fmt/format.h>

#include "Platform/Foundation/SequenceChecker.h"
#include "VeltraMobileSDK/Sources/Core/VKTLog.h"
#include "VeltraMobileSDK/Sources/Core/VKTOperationQueue.h"
#include "VeltraMobileSDK/Sources/Core/VKTPrecondition.h"

VKTWebViewPlugin::VKTWebViewPlugin(std::shared_ptr<VKTWebViewPluginContext> context)
    : context_(std::move(context)), operationQueue_(VKTOperationQueue::make()) {
    operationQueue_->setMaxConcurrentOperationCount(1);
}

VKTWebViewPlugin::~VKTWebViewPlugin() {
    VKTLogVerbose(*this, "Deinitializing");
}

void VKTWebViewPlugin::dispatchEvent(const VKTJSEvent& event) {
    VKTPreconditionIsMainThread();
    // Only WebViewPluginContext knows an event handler. With another kind of context, or a null
    // one, the cast gives null and the event is dropped.
    auto* context = dynamic_cast<WebViewPluginContext*>(context_.get());
    if (!context)
        return;
    if (auto handler = context->eventHandler())
        handler->dispatchEvent(event, *this);
}

std::int64_t VKTWebViewPlugin::eventListenerCount(const VKTJSValue& type) const {
    VKTPreconditionIsMainThread();
    // A lookup with find leaves the map alone, so asking for an unknown type gives 0 without
    // adding an entry.
    auto found = eventListenerCountByType_.find(type);
    return found == eventListenerCountByType_.end() ? 0 : found->second;
}

std::int64_t VKTWebViewPlugin::eventListenerCount(const std::string& type) const {
    VKTPreconditionIsMainThread();
    return eventListenerCount(VKTJSValue(type));
}

void VKTWebViewPlugin::didAddEventListener(const VKTJSValue& type) {
    veltra::checkOnMainThread();
    ++eventListenerCountByType_[type];
}

void VKTWebViewPlugin::didRemoveEventListener(const VKTJSValue& type) {
    veltra::checkOnMainThread();
    auto found = eventListenerCountByType_.find(type);
    // Two adds and three removals give 2, 1, 0, 0. A removal may also find no entry at all, since
    // didStartNavigation() clears the map.
    if (found != eventListenerCountByType_.end() && found->second >= 1)
        --found->second;
}

void VKTWebViewPlugin::didStartNavigation() {
    eventListenerCountByType_.clear();
}

void VKTWebViewPlugin::didFinishNavigation(const ErrorPtr&) {}

ObservationToken VKTWebViewPlugin::addValueObserver(ValueObserver observer) const {
    return valueObservers_.add(std::move(observer));
}

void VKTWebViewPlugin::didChangeValue(const std::string& key,
                                      const std::optional<VKTJSValue>& newValue) const {
    valueObservers_.notify(*this, key, newValue);
}

std::string VKTWebViewPlugin::className() const {
    // typeid on the object gives its dynamic type, so a subclass is named without an override.
    // While this class's own constructor or destructor runs, it gives VKTWebViewPlugin.
    return VKTUnqualifiedTypeName(typeid(*this));
}

std::string VKTWebViewPlugin::description() const {
    return fmt::format("<{}: {}>", className(), static_cast<const void*>(this));
}
