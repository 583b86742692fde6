#pragma once
// The provider's side of a log-off, or of a sign-in the client refused, outside the cloud mode:
// what the sign-in browser keeps of the provider goes (the cookies and the storage of every site
// the sign-in visited), so that the next person at the device meets the provider's password
// page and not a remembered sign-in. When the provider's discovery document names an
// end_session_endpoint, that page is loaded first in the sign-in browser (OpenID Connect
// RP-Initiated Logout, with the redirect URI to come back to and, at a log-off, the ID token as
// hint), so that the provider ends its own session too: unseen while it moves on by itself; at a
// log-off the person asked for, a page that waits for them (a confirmation) is shown to them,
// while one with nothing to answer (an error page) is not. The wait for an
// unseen page is bounded, and a sign-in that begins meanwhile ends it. Then the cookies and the
// storage are forgotten, whatever the page did. The operation never fails: the local session has
// ended before it runs.

#include <atomic>
#include <chrono>
#include <memory>
#include <optional>
#include <string>

#include "Platform/AuthenticationServices/ASWebAuthenticationSession.h"
#include "Platform/Foundation/Dispatch.h"
#include "Platform/Foundation/Mutex.h"
#include "VeltraMobileSDK/Sources/Authentication/TokenEndpointRequests.h"
#include "VeltraMobileSDK/Sources/Authentication/VKTAuthenticationConfiguration.h"
#include "VeltraMobileSDK/Sources/Authentication/VKTAuthenticationTokens.h"
#include "VeltraMobileSDK/Sources/Core/VKTOperation.h"

class ProviderSignOutOperation : public VKTOperation {
  public:
    // How long the discovery document and the answer to an unseen page each may take.
    static constexpr std::chrono::seconds stepLimit{10};
    // How much longer an unseen page that came in time may take to be judged (it rests 1.5 s).
    static constexpr std::chrono::seconds judgeLimit{2};
    // How long, in all, an unseen page whose provider answered within stepLimit may take to load
    // what it needs (a stylesheet or a font that comes slowly, as on a poor network).
    static constexpr std::chrono::seconds pageLimit{30};
    // How much longer the sign-out may keep a sign-in that begins waiting.
    static constexpr std::chrono::seconds signInGrace{2};

    enum class Reason {
        // The person logged off: the ID token is the hint, and a page that asks is shown.
        logOff,
        // The session ended without the person asking (an expiry, a refusal by the server): the
        // ID token is the hint, and nobody is shown anything.
        ended,
        // The client refused the sign-in (or the person left it): its tokens are not believed,
        // and nobody is asked anything more.
        refusedSignIn,
    };

    // Main thread: takes what it needs of the session before the session forgets it.
    // `responseIssuer` is the issuer a refused sign-in's authorization response named.
    ProviderSignOutOperation(VKTAuthenticationConfigurationPtr configuration,
                             const VKTAuthenticationTokensPtr& tokens,
                             Reason reason = Reason::logOff,
                             const std::optional<std::string>& responseIssuer = std::nullopt);

    // The provider's page, for a request built from what the discovery document names.
    static std::optional<URL> endSessionURL(const URL& endpoint,
                                            const VKTAuthenticationConfiguration& configuration,
                                            const std::optional<std::string>& idToken,
                                            const std::string& state);

    // A sign-in begins: the sign-out keeps it waiting for signInGrace at most (a provider that
    // does not answer), then ends as cancel() does. Main thread.
    void hasten();
    // Ends the page and whatever was left to ask: the cookies and the storage still go, also
    // when the operation has not run yet (the sessions ending). Any thread.
    void cancel() override;

  protected:
    void execute() override;

  private:
    // The provider's discovery document, when it `had` one: its end-session page, if any.
    void endAt(const DiscoveryAnswer& document, bool had);
    void visit(const std::optional<URL>& endpoint);
    void forgetAndFinish();
    // Ends what is under way after `delay`: the page (one the person sees only `evenShown`),
    // else the wait for the discovery document.
    void endAfter(Clock::Duration delay, bool evenShown);

    VKTAuthenticationConfigurationPtr configuration_;
    const Reason reason_;
    std::optional<std::string> idToken_;
    std::optional<URL> discovery_;
    std::shared_ptr<ASWebAuthenticationBrowser> browser_;
    // Main thread only.
    std::shared_ptr<ASWebAuthenticationVisit> visit_;
    std::shared_ptr<DispatchWorkItem> timer_;
    std::optional<URL> endpoint_;
    bool forgetting_ = false;
    bool executing_ = false;
    bool hastened_ = false;
    bool judging_ = false;      // the time limit waited once for a resting page
    bool loadingPage_ = false;  // the time limit waited once for a page that came
    std::atomic<bool> hurried_{false};
};
