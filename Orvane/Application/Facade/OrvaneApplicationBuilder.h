#pragma once
// The single entry through which the host creates the UI engine: a builder of the settings of
// one server mode and the host's callback objects, whose build() checks them and makes an
// independent facade. Platform mode names the server by application URL, application name and
// mobile channel; cloud mode (skyramp) by runtime URL and case API URL, optionally a portal.

#include <memory>
#include <optional>
#include <string>

#include "Orvane/Application/Facade/OrvaneApplication.h"

namespace orvane {

class AuthorizationHelper;
class Logger;
class NotificationHelper;
class NZTIOClientStoreBridge;
class ViewFactory;
struct FacadeOptions;

class OrvaneApplicationBuilder {
  public:
    // Each setter stores its argument and returns this builder; a later call overwrites.
    OrvaneApplicationBuilder& url(std::string url);
    OrvaneApplicationBuilder& appName(std::string appName);
    OrvaneApplicationBuilder& channelId(std::string channelId);
    OrvaneApplicationBuilder& logger(std::shared_ptr<Logger> logger);
    OrvaneApplicationBuilder& views(std::shared_ptr<ViewFactory> viewFactory);
    OrvaneApplicationBuilder& authorizationHelper(std::shared_ptr<AuthorizationHelper> helper);
    OrvaneApplicationBuilder& clientStoreBridge(std::shared_ptr<NZTIOClientStoreBridge> bridge);
    OrvaneApplicationBuilder& notificationHelper(std::shared_ptr<NotificationHelper> helper);
    OrvaneApplicationBuilder& offlineEnabled(bool isEnabled);
    OrvaneApplicationBuilder& skyramp(bool isEnabled);
    OrvaneApplicationBuilder& portal(std::optional<std::string> portal);
    OrvaneApplicationBuilder& runtimeUrl(std::string url);
    OrvaneApplicationBuilder& ztApiUrl(std::string url);

    // How the facade is put together inside the engine (its own wiring, tests); the host never
    // needs it.
    OrvaneApplicationBuilder& engineOptions(FacadeOptions options);

    // Installs the logger (process-wide), registers the notification categories, checks the
    // settings of the chosen mode and makes a new facade. Fails with IllegalArgumentException
    // "Required value was null." for a missing value and "Failed requirement." for a blank one
    // or offline use in cloud mode; what was installed before the failing check stays.
    std::shared_ptr<OrvaneApplication> build() const;

  private:
    std::optional<std::string> url_;
    std::optional<std::string> appName_;
    std::optional<std::string> channelId_;
    std::shared_ptr<Logger> logger_;
    std::shared_ptr<ViewFactory> viewFactory_;
    std::shared_ptr<AuthorizationHelper> authorizationHelper_;
    std::shared_ptr<NZTIOClientStoreBridge> clientStoreBridge_;
    std::shared_ptr<NotificationHelper> notificationHelper_;
    bool offlineEnabled_ = false;
    bool skyramp_ = false;
    std::optional<std::string> portal_;
    std::optional<std::string> runtimeUrl_;
    std::optional<std::string> ztApiUrl_;
    std::shared_ptr<const FacadeOptions> engineOptions_;
};

// The builder as the client names it.
using OrvaneOrvaneApplicationBuilder = OrvaneApplicationBuilder;

}  // namespace orvane
