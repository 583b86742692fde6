#pragma once
// The provider's side of a log-off outside the cloud mode: what the sign-in browser keeps of the
// provider goes, so that the next person at the device meets the provider's password page and
// not the previous user's remembered sign-in. When the provider's discovery document names an
// end_session_endpoint, that page is loaded first, unseen, in the sign-in browser (OpenID
// Connect RP-Initiated Logout, with the ID token as hint and the redirect URI to come back to),
// so that the provider ends its own session too; the wait for it is bounded. Then the provider's
// cookies are forgotten, whatever the page did. The operation never fails: the local session
// has ended before it runs.

#include <chrono>
#include <memory>
#include <optional>
#include <string>

#include "Platform/AuthenticationServices/ASWebAuthenticationSession.h"
#include "Platform/Foundation/Dispatch.h"
#include "Platform/Foundation/Mutex.h"
#include "VeltraMobileSDK/Sources/Authentication/VKTAuthenticationConfiguration.h"
#include "VeltraMobileSDK/Sources/Authentication/VKTAuthenticationTokens.h"
#include "VeltraMobileSDK/Sources/Core/VKTOperation.h"

class ProviderSignOutOperation : public VKTOperation {
  public:
    // How long the discovery document and the provider's page each may take.
    static constexpr std::chrono::seconds stepLimit{10};

    // Main thread: takes what it needs of the session before the session forgets it.
    ProviderSignOutOperation(VKTAuthenticationConfigurationPtr configuration,
                             const VKTAuthenticationTokensPtr& tokens);

    // The provider's page, for a request built from what the discovery document names.
    static std::optional<URL> endSessionURL(const URL& endpoint,
                                            const VKTAuthenticationConfiguration& configuration,
                                            const std::optional<std::string>& idToken,
                                            const std::string& state);

    // Ends the page (the cookies are still forgotten).
    void cancel() override;

  protected:
    void execute() override;

  private:
    void visit(const std::optional<URL>& endpoint);
    void forgetAndFinish();
    void armTimer(UniqueFunction<void()> onTimeOut);

    VKTAuthenticationConfigurationPtr configuration_;
    std::optional<std::string> idToken_;
    std::optional<URL> discovery_;
    std::shared_ptr<ASWebAuthenticationBrowser> browser_;
    // Main thread only.
    std::shared_ptr<ASWebAuthenticationVisit> visit_;
    std::shared_ptr<DispatchWorkItem> timer_;
    std::optional<URL> endpoint_;
    bool forgetting_ = false;
};
