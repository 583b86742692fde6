#pragma once
// The page's navigator.geolocation: the page script of the SDK's resources posts each call to
// the message handler "geolocation", and the answers go back through
// window.navigator.geolocation.__recvMessage([id, ok, value]) in the document that asked, and
// nowhere once another document replaced it (its watches end then). One watcher serves each
// running request; the last valid position of any of them answers later requests that accept
// its age. Every web view makes one for itself. Main thread.

#include <cstdint>
#include <map>
#include <memory>
#include <optional>

#include <boost/json/fwd.hpp>

#include "Platform/WebKit/WKFrameInfo.h"
#include "VeltraMobileSDK/Sources/DevicePlugins/GeolocationPosition.h"
#include "VeltraMobileSDK/Sources/WebView/WebViewScript.h"

class GeolocationWatcher;
class VKTWebView;

class GeolocationScript final : public WebViewScript,
                                public std::enable_shared_from_this<GeolocationScript> {
  public:
    static constexpr const char* handlerName = "geolocation";

    explicit GeolocationScript(std::weak_ptr<VKTWebView> webView);
    ~GeolocationScript() override;

    std::string name() const override { return handlerName; }
    std::shared_ptr<WKUserScript> userScript() const override;
    void userContentController(const std::shared_ptr<WKUserContentController>& controller,
                               const WKScriptMessage& message) override;

    // `caller`: the frame of the document that asked; none for a request made in code.
    void getCurrentPosition(std::int64_t id, const GeolocationOptions& options,
                            std::shared_ptr<const WKFrameInfo> caller = nullptr);
    void watchPosition(std::int64_t id, const GeolocationOptions& options,
                       std::shared_ptr<const WKFrameInfo> caller = nullptr);
    void clearWatch(std::int64_t id);

    const std::optional<GeolocationPosition>& cachedPosition() const { return cachedPosition_; }
    std::size_t runningRequestCount() const { return requestsByID_.size(); }

    std::string description() const { return "GeolocationScript"; }

  private:
    // The cached position when it is younger than the request accepts.
    std::optional<GeolocationPosition> acceptableCachedPosition(
        const GeolocationOptions& options) const;
    std::shared_ptr<GeolocationWatcher> makeWatcher(const GeolocationOptions& options);
    void store(std::int64_t id, const std::shared_ptr<GeolocationWatcher>& watcher,
               std::shared_ptr<const WKFrameInfo> caller);
    void send(std::int64_t id, bool ok, boost::json::object value,
              const std::shared_ptr<const WKFrameInfo>& caller);
    // The caller of a running request.
    std::shared_ptr<const WKFrameInfo> callerOf(std::int64_t id) const;

    std::weak_ptr<VKTWebView> webView_;
    struct Request {
        std::shared_ptr<GeolocationWatcher> watcher;
        std::shared_ptr<const WKFrameInfo> caller;
    };
    std::map<std::int64_t, Request> requestsByID_;
    std::optional<GeolocationPosition> cachedPosition_;
    mutable std::shared_ptr<WKUserScript> userScript_;
};
