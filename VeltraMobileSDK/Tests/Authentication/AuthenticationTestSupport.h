#pragma once
// A fixture for the authentication session against the local server's OAuth module: the SDK's
// server is the loopback server, the web authentication session opens its pages in a scripted
// browser that signs in as "alice", and the process's session starts cleared with a fresh
// configuration for the module's client.

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "LoopbackServer/LocalServer.h"
#include "LoopbackServer/OAuthServerModule.h"
#include "Platform/AuthenticationServices/ScriptedWebBrowser.h"
#include "Platform/Foundation/NotificationCenter.h"
#include "TestSupport/TestSupport.h"
#include "VeltraMobileSDK/Sources/Authentication/VKTAuthenticationSession.h"

// What one completion received.
template <class T>
struct Outcome {
    std::optional<T> value;
    bool called() const { return value.has_value(); }
};

class AuthenticationIntegrationTest : public VeltraTest {
  protected:
    static constexpr const char* password = "alice-password-1";

    AuthenticationIntegrationTest();
    ~AuthenticationIntegrationTest() override;

    const std::shared_ptr<VKTAuthenticationSession>& session() const {
        return VKTAuthenticationSession::defaultSession();
    }
    // Pumps the main queue until `done`, moving the virtual clock on as real time passes so that
    // the browser steps' short delays elapse.
    bool settle(const std::function<bool()>& done);

    Result<VKTAuthenticationClaimsPtr> login(
        VKTAuthenticationSession::Mode mode = VKTAuthenticationSession::Mode::normal());
    VKTAuthenticationErrorPtr refresh();
    VKTAuthenticationErrorPtr invalidate(ErrorPtr reason = nullptr);
    static VKTAuthenticationError::Code codeOf(const ErrorPtr& error) {
        return static_cast<VKTAuthenticationError::Code>(error->code());
    }
    // Accounts of the session's keychain service that hold an item.
    std::vector<std::string> storedAccounts() const;
    // Names of the session's notifications posted since the fixture began.
    std::vector<std::string> notifications() const;

    LocalServer server_;
    std::shared_ptr<OAuthServerModule> oauth_ = std::make_shared<OAuthServerModule>();
    std::shared_ptr<ScriptedWebBrowser> browser_;
    VKTAuthenticationConfigurationPtr configuration_;

  private:
    mutable std::mutex notificationsMutex_;
    std::vector<std::string> notifications_;
    std::vector<ObservationToken> observers_;
};
