#pragma once
// The demo server: one loopback server with the modules a client run needs (OAuth / OpenID
// Connect with PKCE and the anonymous operator, the browser session and the portal, the case API
// with its channel, fonts, push tokens, the device-log check and upload, and, when asked, card
// payments with their gateways), and the sample bundle that points the client at it.

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "LoopbackServer/LocalServer.h"

class DemoPaymentModule;
class DemoPortalModule;
class DeviceLogServerModule;
class GeocodingServerModule;
class OAuthServerModule;
class SynchronizationServerModule;

class DemoServer {
  public:
    // The OAuth client of the sample configuration, and a user for the login form.
    static constexpr const char* clientID = "veltra-mobile";
    static constexpr const char* username = "qx-demo";
    static constexpr const char* password = "qx-demo-password";

    struct Features {
        // The portal takes a demo card payment through the gateways the demo runs.
        bool payments = false;
        // The bundle asks for the portal layout with a native tab bar and offline mode, and the
        // portal names the bar's items and turns the offline indicator on.
        bool tabBar = false;
        // An OpenID Connect provider of its own ("http://127.0.0.1:PORT"): the bundle signs in
        // there, and a token is live while the provider's user info answers for it.
        std::optional<std::string> provider;
    };
    // The records of the large data set that the synchronisation switch's "large" turns to.
    static constexpr std::size_t largeSynchronizationRecords = 3000;

    // On `port`, or on any free port for 0; a port that is taken throws.
    DemoServer(int port, Features features);
    ~DemoServer();
    DemoServer(const DemoServer&) = delete;
    DemoServer& operator=(const DemoServer&) = delete;

    // "http://127.0.0.1:<port>/kxweb": the client's application URL.
    std::string applicationURL() const;
    LocalServer& server() { return server_; }

    // Copies the sample bundle from `source` to `target` (made when missing), with "@SERVER_URL@"
    // in its configuration.json replaced by the application URL (and, with the tab bar, its
    // layout and offline sections for it).
    void writeBundle(const std::filesystem::path& source,
                     const std::filesystem::path& target) const;
    // Every request so far, one JSON object a line: method, path, query, the authorization and
    // cookie header fields, the body of a device-log upload and the grant of a token request.
    std::string requestLog() const;
    // The level of the log the device-log check asks every device for ("error" until set).
    void setDeviceLogLevel(const std::string& level);
    // The client's device environment: the card payments' (DemoPaymentModule::environment),
    // when payments are on, and the geocoder's gazetteer.
    std::string paymentEnvironment() const;

    // What a restart keeps, as a JSON object text: the sign-ins (anonymous operators, tokens) and
    // the browser sessions. restoreState takes back what savedState wrote; false, with nothing
    // changed, for any other text.
    std::string savedState() const;
    bool restoreState(const std::string& saved);

  private:
    Features features_;
    LocalServer server_;
    std::shared_ptr<OAuthServerModule> oauth_;
    std::shared_ptr<DeviceLogServerModule> deviceLogs_;
    std::shared_ptr<DemoPortalModule> portal_;
    std::shared_ptr<DemoPaymentModule> payment_;
    std::shared_ptr<GeocodingServerModule> geocoding_;
    std::shared_ptr<SynchronizationServerModule> synchronization_;
    // Says on the console when an answer of the large data set waits in the middle.
    std::jthread heldAnswerReporter_;
};
