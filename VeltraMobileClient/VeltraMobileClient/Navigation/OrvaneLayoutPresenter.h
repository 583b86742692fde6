#pragma once
// Owns the UI engine's application for the native layout: builds it from the client
// configuration and bootstraps it before any layout exists, applies the theme and locale the
// bootstrap returns, serves the pages' attachment requests while it lives, answers the engine's
// requests for screens and places composed screens into the layout's tabs, holding back those
// that arrive before the navigation items. Main thread only.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Orvane/Application/Facade/OrvaneApplicationBuilder.h"
#include "Orvane/Application/Facade/OrvaneApplicationImpl.h"
#include "Orvane/Host/ViewFactory.h"
#include "Platform/Foundation/Result.h"
#include "Platform/Foundation/UniqueFunction.h"
#include "VeltraMobileClient/VeltraMobileClient/Login/OrvaneAuthorizationHelper.h"
#include "VeltraMobileClient/VeltraMobileClient/Navigation/OrvanePresenter.h"
#include "VeltraMobileClient/VeltraMobileClient/Notifications/OrvaneNotificationHandling.h"
#include "VeltraMobileClient/VeltraMobileClient/Shell/Configuration/VKAConfiguration.h"
#include "VeltraMobileClient/VeltraMobileClient/Shell/Offline/VKAClientStoreBridge.h"
#include "VeltraMobileClient/VeltraMobileClient/Shell/Plugins/OrvaneLogger.h"
#include "VeltraMobileSDK/Sources/Core/VKTPrecondition.h"

class OrvaneLayout;

class OrvaneLayoutPresenter : public std::enable_shared_from_this<OrvaneLayoutPresenter>,
                              public orvane::ViewFactory,
                              public orvane::OrvaneLifecycle {
  public:
    // Makes the engine application for a presenter (the engine's builder, or a fake).
    using ApplicationMaker =
        std::function<std::shared_ptr<orvane::OrvaneApplication>(OrvaneLayoutPresenter& presenter)>;

    static constexpr const char* localeNotification =
        "OrvaneNavigationViewPresenterDidUpdateApplicationLocaleIdentifier";
    static constexpr const char* localeKey = "O4ELocaleIdentifierKey";
    static constexpr const char* missingConfigurationMessage =
        "Orvane application cannot be loaded without proper configuration.";
    static constexpr const char* missingSkyrampMessage =
        "Orvane Skyramp cannot be loaded without proper configuration.";

    // Builds and bootstraps the engine (with `makeApplication`, or `makeApplication()` when it is
    // empty); completes on the main thread with a ready presenter, or with LoginError internal
    // when the bootstrap delivered no configuration.
    static void createNewLayoutPresenter(
        ApplicationMaker makeApplication,
        UniqueFunction<void(Result<std::shared_ptr<OrvaneLayoutPresenter>>)> completion);

    // The engine application of the current client configuration, in the SDK's mode.
    static std::shared_ptr<orvane::OrvaneApplication> makeApplication(
        OrvaneLayoutPresenter& presenter);
    // The same from a given configuration and mode; `engineOptions` is the engine's own wiring.
    // Stops the application for a missing configuration or missing required settings.
    static std::shared_ptr<orvane::OrvaneApplication> makeApplication(
        OrvaneLayoutPresenter& presenter, const std::shared_ptr<VKAConfiguration>& configuration,
        bool skyrampMode, std::optional<orvane::FacadeOptions> engineOptions = std::nullopt);
    // Sends the builder the settings of the mode, in the engine's order, then the host's objects;
    // `Builder` has the engine builder's setters.
    template <class Builder>
    static void sendSettings(Builder& builder, const VKAConfiguration& configuration,
                             bool skyrampMode, std::shared_ptr<orvane::ViewFactory> views);

    const std::shared_ptr<orvane::OrvaneApplication>& orvane() const { return orvane_; }
    std::shared_ptr<OrvaneLayout> layout() const { return layout_.lock(); }
    // Stops with "OrvaneLayoutPresenter already initialized." for a second live layout.
    void initialize(const std::shared_ptr<OrvaneLayout>& layout);

    // The engine's view factory. The shell becomes the layout's delegate, and the layout's first
    // navigation places the screens held back; a composed screen is placed in its item's tab, or
    // held back until the navigation items are known.
    std::shared_ptr<orvane::ApplicationShellView> applicationShellView() override;
    std::shared_ptr<orvane::ComposedView> composedView(const orvane::ViewId& id) override;
    std::shared_ptr<orvane::FormView> formView() override;

    // The engine's life cycle, forwarded; destroying also withdraws the attachment handler.
    void onCreate() override;
    void onStart() override;
    void onStop() override;
    void onDestroy() override;

    // For a shell made elsewhere (tests): the same wiring as applicationShellView().
    void attachApplicationShell(const std::shared_ptr<OrvaneLayoutDelegate>& shell);
    void placeComposed(const std::shared_ptr<OrvanePresenter>& presenter);
    std::size_t deferredCount() const { return deferedPresenters_.size(); }

  private:
    void placeDeferred();
    orvane::OrvaneApplication& application() const;

    std::shared_ptr<orvane::OrvaneApplication> orvane_;
    std::weak_ptr<OrvaneLayout> layout_;
    std::vector<std::shared_ptr<OrvanePresenter>> deferedPresenters_;
};

template <class Builder>
void OrvaneLayoutPresenter::sendSettings(Builder& builder, const VKAConfiguration& configuration,
                                         bool skyrampMode,
                                         std::shared_ptr<orvane::ViewFactory> views) {
    if (skyrampMode) {
        const auto& skyramp = configuration.skyramp();
        VKTPrecondition(skyramp && skyramp->runtimeURL && skyramp->ztApiURL, missingSkyrampMessage);
        builder.skyramp(true);
        builder.portal(configuration.portal());
        builder.runtimeUrl(skyramp->runtimeURL->absoluteString());
        builder.ztApiUrl(skyramp->ztApiURL->absoluteString());
    } else {
        // The engine cannot reach a server without its address either.
        VKTPrecondition(configuration.applicationAlias() && configuration.channelId() &&
                            configuration.applicationURL(),
                        missingConfigurationMessage);
        builder.appName(*configuration.applicationAlias());
        builder.channelId(*configuration.channelId());
        builder.offlineEnabled(configuration.offline() && configuration.offline()->enabled);
        builder.notificationHelper(std::make_shared<OrvaneNotificationsHelper>());
        builder.skyramp(false);
        builder.url(configuration.applicationURL()->absoluteString());
        builder.clientStoreBridge(std::make_shared<VKAClientStoreBridge>());
    }
    builder.logger(std::make_shared<OrvaneLogger>());
    builder.views(std::move(views));
    builder.authorizationHelper(std::make_shared<OrvaneAuthorizationHelper>());
}
