#pragma once
// The payment processor's gateway for tests and the demo: two https LocalServers, the test and
// the production gateway, each answering
//   POST /express/authorizations   the card reader's authorisation (JSON, the card as a token):
//                                  approve, decline, needs reversal, answer after a delay on the
//                                  process's clock, or stay silent
//   POST /express/health           the health check (request type 25): {"expressResponseMessage"}
//                                  or 503
//   POST /express/reporting        the TransactionQuery XML: Content-Type and Accept must be
//                                  text/xml (else 415 or 406), expat checks that it is well formed
//                                  (else 400); answers XML with 200 or 500, or bytes that are no
//                                  UTF-8
// Both servers record every request. Their authorities are written into one PEM file, which
// clients trust through $VELTRA_EXTRA_CA_CERTS (URLSessionConfiguration.h).

#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "LoopbackServer/LocalServer.h"
#include "LoopbackServer/TemporaryDirectory.h"
#include "Platform/Foundation/Clock.h"
#include "Platform/Foundation/Dispatch.h"
#include "Platform/Foundation/Mutex.h"

class GatewayServerModule {
  public:
    enum class Authorization { approve, decline, needsReversal, delay, silence };
    enum class QueryAnswer { xml200, xml500, notUTF8 };
    static constexpr const char* authorizationPath = "/express/authorizations";
    static constexpr const char* healthPath = "/express/health";
    static constexpr const char* reportingPath = "/express/reporting";
    static constexpr const char* reportingNamespace = "https://reporting.halden-express.test/v1";

    // What one TransactionQuery held, element by element.
    struct TransactionQuery {
        std::string xmlns;
        std::string accountId;
        std::string accountToken;
        std::string acceptorId;
        std::string applicationId;
        std::string applicationName;
        std::string applicationVersion;
        std::string referenceNumber;
        std::vector<std::string> elementOrder;
    };

    GatewayServerModule();
    // Lets silent and delayed answers go, then stops both servers.
    ~GatewayServerModule();
    GatewayServerModule(const GatewayServerModule&) = delete;
    GatewayServerModule& operator=(const GatewayServerModule&) = delete;

    LocalServer& testServer() { return *test_; }
    LocalServer& productionServer() { return *production_; }
    std::string testOrigin() const { return test_->baseURL(); }
    std::string productionOrigin() const { return production_->baseURL(); }
    std::string reportingURL(bool production = false) const;
    // Both authorities, one PEM file.
    const std::filesystem::path& certificateAuthoritiesPath() const { return authorities_; }

    // Applies to both servers; `delay` is for Authorization::delay.
    void setAuthorizationAnswer(Authorization answer, Clock::Duration delay = {});
    // Nothing: 503.
    void setHealthMessage(std::optional<std::string> message);
    // A TransactionQuery answers the outcome of the authorization it names by its reference
    // number (the last one under that reference), or that the gateway knows no such transaction.
    void setQueryAnswer(QueryAnswer answer);

    std::vector<TransactionQuery> transactionQueries() const;
    // Every request both servers received, test first.
    std::vector<RecordedRequest> requests() const;

  private:
    void install(LocalServer& server);
    void authorize(const LocalServer::Request& request, LocalServer::Response& response);
    void report(const LocalServer::Request& request, LocalServer::Response& response);

    TemporaryDirectory directory_ GUARDED_BY(mutex_){"gateway"};
    // Started at construction and stopped by the destructor, which no request outlives (each
    // server joins its threads): not guarded.
    std::unique_ptr<LocalServer> test_;
    std::unique_ptr<LocalServer> production_;
    std::filesystem::path authorities_ GUARDED_BY(mutex_);

    mutable veltra::Mutex mutex_;
    Authorization authorization_ GUARDED_BY(mutex_) = Authorization::approve;
    Clock::Duration delay_ GUARDED_BY(mutex_){};
    std::optional<std::string> healthMessage_ GUARDED_BY(mutex_) = std::string("ONLINE");
    QueryAnswer queryAnswer_ GUARDED_BY(mutex_) = QueryAnswer::xml200;
    std::vector<TransactionQuery> queries_ GUARDED_BY(mutex_);
    // Each answered authorization by its reference number: its transaction id and status.
    struct Outcome {
        std::string transactionId;
        std::string status;
    };
    std::map<std::string, Outcome> outcomes_ GUARDED_BY(mutex_);
    int issued_ GUARDED_BY(mutex_) = 0;
    bool released_ GUARDED_BY(mutex_) = false;
    // Set at construction, read-only after: not guarded.
    DispatchSemaphore wake_;
    int sleepers_ GUARDED_BY(mutex_) = 0;
};
