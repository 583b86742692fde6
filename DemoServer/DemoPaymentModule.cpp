/*
 * Turns a scenario posted by a person at the demo into what the next card payments meet. Each
 * scenario has two halves: the gateway's answer to an authorisation, handed to gateway_, and what
 * the reader does with a card, kept in card_ and served as JSON on the reader path. The request
 * handlers share card_ under mutex_. Two text builders then give the payment page and the
 * program's shell the addresses of this same gateway and reader path.
 */
#include "DemoServer/DemoPaymentModule.h"

#include <boost/json.hpp>

#include "Platform/Foundation/Mutex.h"
#include "Platform/PaymentDevice/PaymentDeviceSimulator.h"
#include "Platform/URLLoading/URLSessionConfiguration.h"

std::string environmentLine(const char* name, const std::string& value) {
    // A shell word: the value in single quotes, each quote in it closed, escaped and reopened.
    std::string quoted = "'";
    // A shell has no escape inside single quotes, so it's becomes 'it'\''s'. Every other
    // character, also $ or a space, stands for itself there.
    for (const char c : value) {
        if (c == '\'')
            quoted += "'\\''";
        else
            quoted += c;
    }
    return std::string(name) + "=" + quoted + "'\n";
}

DemoPaymentModule::DemoPaymentModule(std::string serverPath) : serverPath_(std::move(serverPath)) {}

void DemoPaymentModule::install(LocalServer& server) {
    server.on("GET", readerScriptPath(), [this](const auto&, auto& response) {
        veltra::MutexLock lock(mutex_);
        response.set_content(boost::json::serialize(boost::json::object{{"card", card_}}),
                             "application/json");
    });
    server.on("POST", scenarioPath(),
              [this](const auto& request, auto& response) { serveScenario(request, response); });
}

void DemoPaymentModule::serveScenario(const LocalServer::Request& request,
                                      LocalServer::Response& response) {
    using Authorization = GatewayServerModule::Authorization;
    // The whole body is compared as it is, so "decline" with a newline after it is answered 400.
    const std::string& scenario = request.body;
    std::string card = "presented";
    Authorization answer = Authorization::approve;
    if (scenario == "decline") {
        answer = Authorization::decline;
    } else if (scenario == "timeout") {
        // Only the card changes here. The answer stays at approve, which also takes back an
        // earlier decline.
        card = "none";
    } else if (scenario == "disconnect") {
        card = "disconnects";
    } else if (scenario != "approve") {
        // Returns before anything is stored, so the scenario set before stays in force.
        response.status = 400;
        response.set_content("approve, decline, timeout or disconnect", "text/plain");
        return;
    }
    gateway_.setAuthorizationAnswer(answer);
    {
        veltra::MutexLock lock(mutex_);
        card_ = card;
    }
    response.status = 204;
}

std::string DemoPaymentModule::configurationJSON() const {
    return boost::json::serialize(
        boost::json::object{{"acceptorId", "qx-demo-acceptor"},
                            {"accountId", "qx-demo-account"},
                            {"accountToken", "qx-demo-account-token"},
                            {"applicationId", "qx-demo-app"},
                            {"applicationName", "QX Demo Payments"},
                            {"applicationVersion", "1.0"},
                            {"ProcessedTransactionURL", gateway_.reportingURL()}});
}

std::string DemoPaymentModule::environment(const std::string& serverOrigin) const {
    const auto& line = environmentLine;
    return line(URLSessionConfiguration::processCertificateAuthoritiesVariable,
                gateway_.certificateAuthoritiesPath().string()) +
           line(PaymentDeviceSimulator::testGatewayVariable, gateway_.testOrigin()) +
           line(PaymentDeviceSimulator::productionGatewayVariable, gateway_.productionOrigin()) +
           line(PaymentDeviceSimulator::scriptURLVariable, serverOrigin + readerScriptPath());
}
