#pragma once
// The engine's access to the signed-in session: user agent, access token, operator id, and a
// blocking refresh. The engine calls it from its worker threads; the token and claims come from
// the session's thread-safe snapshots, and concurrent refreshes share one refresh on the main
// thread.

#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>

#include "Orvane/Host/AuthorizationHelper.h"
#include "Platform/Foundation/Mutex.h"
#include "VeltraMobileSDK/Sources/Authentication/VKTAuthenticationSession.h"

class OrvaneAuthorizationHelper final : public orvane::AuthorizationHelperImpl {
  public:
    // The default session unless one is given.
    explicit OrvaneAuthorizationHelper(std::shared_ptr<VKTAuthenticationSession> session = nullptr);

    std::string getUserAgent() override;
    std::optional<std::string> getAccessToken() override;
    // The session's "sub" claim, else the one of the cloud mode's "Veltra-AAT" cookie.
    std::optional<std::string> getOperatorId() override;
    // Never on the main thread ("This function should never be invoked on iOS Main thread").
    // Callers that arrive while a refresh runs wait for its outcome instead of starting another.
    orvane::AuthorizationResult refresh() override;

  private:
    struct Refresh {
        bool done = false;
        VKTAuthenticationErrorPtr error;
    };

    std::shared_ptr<VKTAuthenticationSession> session() const;

    const std::shared_ptr<VKTAuthenticationSession> session_;
    veltra::Mutex mutex_;
    std::condition_variable finished_;
    std::shared_ptr<Refresh> inFlight_ GUARDED_BY(mutex_);
};
