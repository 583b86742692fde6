/*
 * Collects the host's settings and callback objects, then checks them and passes them to
 * OrvaneApplicationImpl::make. The setters check nothing, so they can be called in any order and a
 * bad value shows only in build(). build() is const and passes copies, so one builder can make
 * several facades, which then share the same callback objects.
 */
#include "Orvane/Application/Facade/OrvaneApplicationBuilder.h"

#include "Orvane/Application/Facade/OrvaneApplicationImpl.h"
#include "Orvane/Host/Logger.h"
#include "Orvane/Host/NotificationHelper.h"
#include "Orvane/Utils/TextUtils.h"

namespace orvane {

OrvaneApplicationBuilder& OrvaneApplicationBuilder::url(std::string url) {
    url_ = std::move(url);
    return *this;
}
OrvaneApplicationBuilder& OrvaneApplicationBuilder::appName(std::string appName) {
    appName_ = std::move(appName);
    return *this;
}
OrvaneApplicationBuilder& OrvaneApplicationBuilder::channelId(std::string channelId) {
    channelId_ = std::move(channelId);
    return *this;
}
OrvaneApplicationBuilder& OrvaneApplicationBuilder::logger(std::shared_ptr<Logger> logger) {
    logger_ = std::move(logger);
    return *this;
}
OrvaneApplicationBuilder& OrvaneApplicationBuilder::views(
    std::shared_ptr<ViewFactory> viewFactory) {
    viewFactory_ = std::move(viewFactory);
    return *this;
}
OrvaneApplicationBuilder& OrvaneApplicationBuilder::authorizationHelper(
    std::shared_ptr<AuthorizationHelper> helper) {
    authorizationHelper_ = std::move(helper);
    return *this;
}
OrvaneApplicationBuilder& OrvaneApplicationBuilder::clientStoreBridge(
    std::shared_ptr<NZTIOClientStoreBridge> bridge) {
    clientStoreBridge_ = std::move(bridge);
    return *this;
}
OrvaneApplicationBuilder& OrvaneApplicationBuilder::notificationHelper(
    std::shared_ptr<NotificationHelper> helper) {
    notificationHelper_ = std::move(helper);
    return *this;
}
OrvaneApplicationBuilder& OrvaneApplicationBuilder::offlineEnabled(bool isEnabled) {
    offlineEnabled_ = isEnabled;
    return *this;
}
OrvaneApplicationBuilder& OrvaneApplicationBuilder::skyramp(bool isEnabled) {
    skyramp_ = isEnabled;
    return *this;
}
OrvaneApplicationBuilder& OrvaneApplicationBuilder::portal(std::optional<std::string> portal) {
    portal_ = std::move(portal);
    return *this;
}
OrvaneApplicationBuilder& OrvaneApplicationBuilder::runtimeUrl(std::string url) {
    runtimeUrl_ = std::move(url);
    return *this;
}
OrvaneApplicationBuilder& OrvaneApplicationBuilder::ztApiUrl(std::string url) {
    ztApiUrl_ = std::move(url);
    return *this;
}

// The options sit behind a shared_ptr because the header only forward-declares FacadeOptions. A
// null pointer means none were given, and build() then uses the defaults.
OrvaneApplicationBuilder& OrvaneApplicationBuilder::engineOptions(FacadeOptions options) {
    engineOptions_ = std::make_shared<const FacadeOptions>(std::move(options));
    return *this;
}

std::shared_ptr<OrvaneApplication> OrvaneApplicationBuilder::build() const {
    Logger::init(requireNotNull(logger_));
    // The helper is optional; without one, no categories are registered and the build goes on.
    if (notificationHelper_)
        notificationHelper_->configure(NotificationHelper::DEFAULT_NOTIFICATION_CATEGORIES());
    // Only the chosen mode's settings are checked. With skyramp_ true and url_ never set, the
    // build passes and make() receives an empty optional for the URL.
    if (skyramp_) {
        requireNotNullOrBlank(runtimeUrl_);
        requireNotNullOrBlank(ztApiUrl_);
        require(!offlineEnabled_);
    } else {
        requireNotNullOrBlank(appName_);
        requireNotNullOrBlank(channelId_);
        requireNotNullOrBlank(url_);
    }
    // These two are needed in both modes. The client store bridge and the portal are passed on
    // unchecked, so code behind make() can receive them null or empty.
    requireNotNull(viewFactory_);
    requireNotNull(authorizationHelper_);
    return OrvaneApplicationImpl::make(url_, appName_, channelId_, viewFactory_,
                                       authorizationHelper_, clientStoreBridge_, offlineEnabled_,
                                       skyramp_, portal_, runtimeUrl_, ztApiUrl_,
                                       engineOptions_ ? *engineOptions_ : FacadeOptions{});
}

}  // namespace orvane
