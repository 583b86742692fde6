#pragma once
// The demo's card payments: the payment processor's gateways (test and production, https, their
// authority in one PEM file) and, below "<serverPath>/payment", what the program's simulated
// card reader and a person at the demo ask:
//   GET  <serverPath>/payment/reader     the reader's script: {"card": "presented"|"none"|
//                                        "disconnects"}, polled before each authorisation
//   POST <serverPath>/payment/scenario   body "approve", "decline", "timeout" or "disconnect":
//                                        what the next payments meet (else 400)
// The portal page takes a payment with `configurationJSON()` when the demo runs this module.

#include <filesystem>
#include <memory>
#include <mutex>
#include <string>

#include "LoopbackServer/GatewayServerModule.h"
#include "LoopbackServer/LocalServer.h"
#include "Platform/Foundation/Mutex.h"

// One line of a shell environment file: NAME='value', quoted for the shell.
std::string environmentLine(const char* name, const std::string& value);

class DemoPaymentModule : public LocalServerModule {
  public:
    explicit DemoPaymentModule(std::string serverPath);
    void install(LocalServer& server) override;

    std::string readerScriptPath() const { return serverPath_ + "/payment/reader"; }
    std::string scenarioPath() const { return serverPath_ + "/payment/scenario"; }
    // The page's setupConfigItems text: the demo merchant and the test gateway's reporting URL.
    std::string configurationJSON() const;
    // The program's environment for the reader: the gateways' origins, the script's URL on
    // `serverOrigin` and the authority to trust, one NAME='value' a line.
    std::string environment(const std::string& serverOrigin) const;
    GatewayServerModule& gateway() { return gateway_; }

  private:
    void serveScenario(const LocalServer::Request& request, LocalServer::Response& response);

    const std::string serverPath_;
    // Locks its own state: not guarded.
    GatewayServerModule gateway_;
    mutable veltra::Mutex mutex_;
    std::string card_ GUARDED_BY(mutex_) = "presented";
};
