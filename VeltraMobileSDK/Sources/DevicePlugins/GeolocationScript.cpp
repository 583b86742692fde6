#include "VeltraMobileSDK/Sources/DevicePlugins/GeolocationScript.h"

#include <boost/json.hpp>

#include <chrono>
#include <cmath>

#include "Platform/Foundation/Clock.h"
#include "Platform/Foundation/PropertyList.h"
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
    if (*command == "getCurrentPosition")
        getCurrentPosition(*id, options);
    else if (*command == "watchPosition")
        watchPosition(*id, options);
}

std::optional<GeolocationPosition> GeolocationScript::acceptableCachedPosition(
    const GeolocationOptions& options) const {
    if (!cachedPosition_ || !(nowSeconds() - cachedPosition_->timestamp < options.maximumAge))
        return std::nullopt;
    return cachedPosition_;
}

void GeolocationScript::getCurrentPosition(std::int64_t id, const GeolocationOptions& options) {
    if (auto cached = acceptableCachedPosition(options)) {
        send(id, true, cached->json());
        return;
    }
    if (options.timeout == 0) {
        send(id, false, GeolocationError::timeout().json());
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
            self->send(id, true, positions.back().json());
            self->clearWatch(id);
        });
    watcher->setErrorHandler([weakSelf, id](GeolocationWatcher&, const GeolocationError& error) {
        if (auto self = weakSelf.lock()) {
            self->send(id, false, error.json());
            self->clearWatch(id);
        }
    });
    store(id, watcher);
}

void GeolocationScript::watchPosition(std::int64_t id, const GeolocationOptions& options) {
    if (auto cached = acceptableCachedPosition(options))
        send(id, true, cached->json());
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
                self->send(id, true, position.json());
        });
    watcher->setErrorHandler([weakSelf, id](GeolocationWatcher&, const GeolocationError& error) {
        if (auto self = weakSelf.lock())
            self->send(id, false, error.json());
    });
    store(id, watcher);
}

void GeolocationScript::clearWatch(std::int64_t id) {
    auto found = watchersByID_.find(id);
    if (found == watchersByID_.end())
        return;
    auto watcher = std::move(found->second);
    watchersByID_.erase(found);
    watcher->stop();
}

std::shared_ptr<GeolocationWatcher> GeolocationScript::makeWatcher(
    const GeolocationOptions& options) {
    return std::make_shared<GeolocationWatcher>(options, CLLocationManager::make());
}

void GeolocationScript::store(std::int64_t id, const std::shared_ptr<GeolocationWatcher>& watcher) {
    // Stored before it starts, so that an error inside start() can end it.
    clearWatch(id);
    watchersByID_[id] = watcher;
    watcher->start();
}

void GeolocationScript::send(std::int64_t id, bool ok, json::object value) const {
    auto webView = webView_.lock();
    if (!webView)
        return;
    const json::array message{id, ok, std::move(value)};
    webView->evaluateJavaScript("window.navigator.geolocation.__recvMessage(" +
                                json::serialize(message) + ");");
}
