#pragma once
// The root view controller's services as the application runs them: the real login and PIN
// screens, the layouts registered with ApplicationLayout, and the native layout's presenter
// over the engine built from the client configuration (or by the maker a test hands in).

#include <memory>

#include "VeltraMobileClient/VeltraMobileClient/Login/LoginViewController.h"
#include "VeltraMobileClient/VeltraMobileClient/Navigation/OrvaneLayoutPresenter.h"
#include "VeltraMobileClient/VeltraMobileClient/Shell/Root/VKARootServices.h"

class VKAClientRootServices : public VKARootServices {
  public:
    // Without `offlineSession` the login screen and the session's end use the shared offline
    // synchronisation session; without `makeEngine` the native layout's presenter builds the
    // engine from the current client configuration.
    explicit VKAClientRootServices(
        std::shared_ptr<LoginOfflineSyncSession> offlineSession = nullptr,
        OrvaneLayoutPresenter::ApplicationMaker makeEngine = nullptr);
    ~VKAClientRootServices() override;

    std::shared_ptr<UIViewController> makeLoginScreen(
        const std::shared_ptr<VKAConfiguration>& configuration,
        const std::optional<VKARootLoginError>& error, std::function<void()> didFinish) override;
    std::shared_ptr<UIViewController> makePINScreen(
        const VKAAuthenticationConfiguration& configuration, std::function<void()> didFinish,
        std::function<void(ErrorPtr reason)> didRequestLogout) override;
    std::shared_ptr<VKAApplicationLayout> makePortalLayout(
        VKALayoutType type, const VKAPortalLayoutSettings& settings) override;
    std::shared_ptr<VKAApplicationLayout> makeOrvaneLayout(
        std::shared_ptr<VKALayoutPresenter> presenter, VKATabBarItemStyle itemStyle) override;
    void createLayoutPresenter(
        std::function<void(Result<std::shared_ptr<VKALayoutPresenter>>)> completion) override;
    std::optional<VKARootLoginError> loginError(const ErrorPtr& sessionError) override;
    std::optional<URL> offlineEntryPointURL() override;
    void setAsideSessionThatDoesNotFit(const VKAConfiguration& configuration) override;
    void stopOfflineSession(std::function<void()> completion) override;
    // Counts the client store's queued actions.
    void hasQueuedOfflineActions(std::function<void(bool)> completion) override;
    // The PIN time-outs application plug-in the bundle lists; nothing is measured without it.
    void startPINTimeouts() override;
    std::optional<std::string> lastKnownUserToken() override;
    void saveLastKnownUserToken(std::optional<std::string> token) override;
    double lastBackgroundInterval() override;
    bool isPINDefined() override;
    void clearPIN() override;

    // What the login screen reads of the client configuration.
    static LoginConfiguration loginConfiguration(const VKAConfiguration& configuration);
    // The login screen's error named by its case; nothing for an unknown name.
    static std::optional<LoginError> loginErrorNamed(const std::string& name);
    static std::string nameOf(const LoginError& error);

  private:
    class LoginOwner;
    class PINOwner;

    std::shared_ptr<LoginOfflineSyncSession> offlineSession_;
    OrvaneLayoutPresenter::ApplicationMaker makeEngine_;
    // The delegates of the screens on show; each screen holds them weakly.
    std::shared_ptr<LoginOwner> loginOwner_;
    std::shared_ptr<PINOwner> pinOwner_;
};
