#include "VeltraMobileSDK/Sources/DevicePlugins/GeolocationScript.h"

#include <boost/json.hpp>

#include <chrono>
#include <cmath>

#include "Platform/Foundation/Clock.h"
#include "Platform/Foundation/PropertyList.h"
#include "Platform/WebKit/WKError.h"
#include "VeltraMobileSDK/Sources/Core/VKTBundleScript.h"
#include "VeltraMobileSDK/Sources/Core/VKTLog.h"
#include "VeltraMobileSDK/Sources/Core/VKTPrecondition.h"
#include "VeltraMobileSDK/Sources/Core/VKTVeltra.h"
#include "VeltraMobileSDK/Sources/DevicePlugins/GeolocationWatcher.h"
#include "VeltraMobileSDK/Sources/WebView/VKTBridgeAccess.h"
#include "VeltraMobileSDK/Sources/WebView/VKTWebView.h"

namespace json = boost::json;

namespace {

// A page number that is a whole 64-bit integer.
std::optional<std::int64_t> integer(const PropertyList& value) {
    if (const auto* whole = value.integerValue())
        return *whole;
    if (const auto* real = value.realValue()) {
        if (std::trunc(*real) == *real && std::abs(*real) < 9.2e18)
            return static_cast<std::int64_t>(*real);
    }
    return std::nullopt;
}

double nowSeconds() {
    return std::chrono::duration<double>(Clock::current()->date().time_since_epoch()).count();
}

}  // namespace

GeolocationScript::GeolocationScript(std::weak_ptr<VKTWebView> webView)
    : webView_(std::move(webView)) {}

GeolocationScript::~GeolocationScript() {
    VKTLogVerbose(description(), "Deinitializing");
}

std::shared_ptr<WKUserScript> GeolocationScript::userScript() const {
    if (!userScript_) {
        const auto bundle = VKTVeltra::sdkBundle();
        if (!bundle)
            VKTPreconditionFailure("The SDK's resource bundle is missing.");
        userScript_ = WKUserScript::make(VKTBundleScriptSource("GeolocationScript", *bundle),
                                         WKUserScriptInjectionTime::atDocumentStart, true);
    }
    return userScript_;
}

void GeolocationScript::userContentController(const std::shared_ptr<WKUserContentController>&,
                                              const WKScriptMessage& message) {
    VKTPreconditionIsMainThread();
    // Positions go only to the pages that may use the bridge.
    if (!VKTBridgeAccess::accepts(message))
        return;
    const auto* body = message.body().arrayValue();
    if (!body || body->size() < 2)
        return;
    const auto* command = (*body)[0].stringValue();
    const auto id = integer((*body)[1]);
    if (!command || !id)
        return;
    if (*command == "clearWatch") {
        clearWatch(*id);
        return;
    }
    if (body->size() < 3)
        return;
    const auto options = GeolocationOptions::from((*body)[2]);
    auto caller = std::make_shared<const WKFrameInfo>(message.frameInfo());
    if (*command == "getCurrentPosition")
        getCurrentPosition(*id, options, std::move(caller));
    else if (*command == "watchPosition")
        watchPosition(*id, options, std::move(caller));
}

std::optional<GeolocationPosition> GeolocationScript::acceptableCachedPosition(
    const GeolocationOptions& options) const {
    if (!cachedPosition_ || !(nowSeconds() - cachedPosition_->timestamp < options.maximumAge))
        return std::nullopt;
    return cachedPosition_;
}

void GeolocationScript::getCurrentPosition(std::int64_t id, const GeolocationOptions& options,
                                           std::shared_ptr<const WKFrameInfo> caller) {
    if (auto cached = acceptableCachedPosition(options)) {
        send(id, true, cached->json(), caller);
        return;
    }
    if (options.timeout == 0) {
        send(id, false, GeolocationError::timeout().json(), caller);
        return;
    }
    auto watcher = makeWatcher(options);
    const std::weak_ptr<GeolocationScript> weakSelf = weak_from_this();
    watcher->setLocationHandler(
        [weakSelf, id](GeolocationWatcher&, const std::vector<GeolocationPosition>& positions) {
            auto self = weakSelf.lock();
            // An update without a valid fix answers nothing: the request waits for one, or for
            // its time-out, and the cache keeps what it had.
            if (!self || positions.empty())
                return;
            self->cachedPosition_ = positions.back();
            self->send(id, true, positions.back().json(), self->callerOf(id));
            self->clearWatch(id);
        });
    watcher->setErrorHandler([weakSelf, id](GeolocationWatcher&, const GeolocationError& error) {
        if (auto self = weakSelf.lock()) {
            self->send(id, false, error.json(), self->callerOf(id));
            self->clearWatch(id);
        }
    });
    store(id, watcher, std::move(caller));
}

void GeolocationScript::watchPosition(std::int64_t id, const GeolocationOptions& options,
                                      std::shared_ptr<const WKFrameInfo> caller) {
    if (auto cached = acceptableCachedPosition(options))
        send(id, true, cached->json(), caller);
    auto watcher = makeWatcher(options);
    const std::weak_ptr<GeolocationScript> weakSelf = weak_from_this();
    watcher->setLocationHandler(
        [weakSelf, id](GeolocationWatcher&, const std::vector<GeolocationPosition>& positions) {
            auto self = weakSelf.lock();
            if (!self)
                return;
            if (!positions.empty())
                self->cachedPosition_ = positions.back();
            for (const auto& position : positions)
                self->send(id, true, position.json(), self->callerOf(id));
        });
    watcher->setErrorHandler([weakSelf, id](GeolocationWatcher&, const GeolocationError& error) {
        if (auto self = weakSelf.lock())
            self->send(id, false, error.json(), self->callerOf(id));
    });
    store(id, watcher, std::move(caller));
}

void GeolocationScript::clearWatch(std::int64_t id) {
    auto found = requestsByID_.find(id);
    if (found == requestsByID_.end())
        return;
    auto watcher = std::move(found->second.watcher);
    requestsByID_.erase(found);
    watcher->stop();
}

std::shared_ptr<const WKFrameInfo> GeolocationScript::callerOf(std::int64_t id) const {
    auto found = requestsByID_.find(id);
    return found == requestsByID_.end() ? nullptr : found->second.caller;
}

std::shared_ptr<GeolocationWatcher> GeolocationScript::makeWatcher(
    const GeolocationOptions& options) {
    return std::make_shared<GeolocationWatcher>(options, CLLocationManager::make());
}

void GeolocationScript::store(std::int64_t id, const std::shared_ptr<GeolocationWatcher>& watcher,
                              std::shared_ptr<const WKFrameInfo> caller) {
    // Stored before it starts, so that an error inside start() can end it.
    clearWatch(id);
    requestsByID_[id] = Request{watcher, std::move(caller)};
    watcher->start();
}

void GeolocationScript::send(std::int64_t id, bool ok, json::object value,
                             const std::shared_ptr<const WKFrameInfo>& caller) {
    auto webView = webView_.lock();
    if (!webView)
        return;
    const json::array message{id, ok, std::move(value)};
    const std::string script =
        "window.navigator.geolocation.__recvMessage(" + json::serialize(message) + ");";
    if (!caller || caller->document().empty()) {
        webView->evaluateJavaScript(script);
        return;
    }
    // A document that is gone hears nothing more: its request ends.
    webView->evaluateJavaScript(
        script, *caller,
        [weakSelf = weak_from_this(), id, caller](Result<WKWebView::JavaScriptResult> result) {
            auto self = weakSelf.lock();
            if (!self || result.isSuccess() || result.error()->domain() != WKErrorDomain ||
                result.error()->code() !=
                    static_cast<std::int64_t>(WKErrorCode::javaScriptInvalidFrameTarget))
                return;
            if (self->callerOf(id) == caller)
                self->clearWatch(id);
        });
}
