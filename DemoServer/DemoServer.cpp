#include "DemoServer/DemoServer.h"

#include <boost/json.hpp>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <tuple>

#include "DemoServer/DemoContent.h"
#include "DemoServer/DemoPaymentModule.h"
#include "DemoServer/DemoPortalModule.h"
#include "DemoServer/DemoSkin.h"
#include "LoopbackServer/CaseApiServerModule.h"
#include "LoopbackServer/DataPageServerModule.h"
#include "LoopbackServer/DeviceLogServerModule.h"
#include "LoopbackServer/FontsServerModule.h"
#include "LoopbackServer/GeocodingServerModule.h"
#include "LoopbackServer/OAuthServerModule.h"
#include "LoopbackServer/SearchServerModule.h"
#include "LoopbackServer/SynchronizationServerModule.h"
#include "Platform/CoreLocation/CLGeocoder.h"

namespace {

constexpr const char* serverPath = "/kxweb";
// The application the native layout's configuration names.
constexpr const char* applicationAlias = "DemoApp";
constexpr const char* serverURLPlaceholder = "@SERVER_URL@";

std::string readFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw std::runtime_error("cannot read " + path.string());
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

void writeFile(const std::filesystem::path& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
    if (!out.flush())
        throw std::runtime_error("cannot write " + path.string());
}

void replaceAll(std::string& text, std::string_view what, std::string_view with) {
    for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + with.size()))
        text.replace(at, what.size(), with);
}

// The OpenSans face the client's theme wants, when the system has it.
std::string fontBytes() {
    const std::filesystem::path path = "/usr/share/fonts/truetype/open-sans/OpenSans-Regular.ttf";
    std::error_code error;
    return std::filesystem::exists(path, error) ? readFile(path) : std::string();
}

}  // namespace

DemoServer::DemoServer(int port, Features features)
    : features_(features),
      server_(LocalServer::Scheme::http, 0, std::chrono::seconds{5}, port),
      oauth_(std::make_shared<OAuthServerModule>(serverPath)) {
    oauth_->setClient({clientID, std::nullopt});
    oauth_->addUser(username, password, R"({"sub":"qx-demo","name":"Demo User","qxUnit":"Demo"})");
    // The console names each sign-in step and token grant as it arrives.
    oauth_->setEventListener([](const std::string& event) {
        std::fprintf(stdout, "Demo OAuth: %s\n", event.c_str());
        std::fflush(stdout);
    });
    server_.install(oauth_);
    std::weak_ptr<OAuthServerModule> oauth = oauth_;
    const auto isLiveToken = [oauth, provider = features_.provider](const std::string& token) {
        if (provider) {
            httplib::Client client(*provider);
            const auto answer = client.Get("/me", {{"Authorization", "Bearer " + token}});
            return answer && answer->status == 200;
        }
        auto module = oauth.lock();
        return module && module->isLiveAccessToken(token);
    };
    // The sign-in's switch: "expire" ends every access token handed out so far, as their time
    // running out would (the next request with one is refused until the client refreshes it);
    // "reset-password" has the next sign-in ask for a new password first.
    server_.on("POST", std::string(serverPath) + "/oauth/scenario",
               [oauth](const LocalServer::Request& request, LocalServer::Response& response) {
                   auto module = oauth.lock();
                   if (module && request.body == "expire") {
                       module->expireAccessTokens();
                       return response.set_content("The access tokens have expired.\n",
                                                   "text/plain");
                   }
                   if (module && request.body == "reset-password") {
                       module->setRequiresPasswordChange(true);
                       return response.set_content("The next sign-in asks for a new password.\n",
                                                   "text/plain");
                   }
                   response.status = 400;
                   response.set_content("Scenarios: expire, reset-password\n", "text/plain");
               });
    auto portal = std::make_shared<DemoPortalModule>(serverPath, isLiveToken);
    portal_ = portal;
    portal->setTabBar(features_.tabBar);
    // The native layout's web tabs open the demo application's pages with a session of their own.
    portal->addApplication(applicationAlias);
    if (features_.payments) {
        payment_ = std::make_shared<DemoPaymentModule>(serverPath);
        server_.install(payment_);
        portal->setPayment(payment_->configurationJSON(), payment_->scenarioPath());
    }
    server_.install(portal);
    // The portal's switch: "tab-bar" has the page play its part for a client with a native tab
    // bar (as --tab-bar does from the start), "plain" not; "fail" has the web application answer
    // 503 until one of the others brings it back, "attachment" its pages a case report to save;
    // "refuse-app-session" has the application's browser session refused 403 session_expired
    // until "grant-app-session".
    server_.on(
        "POST", std::string(serverPath) + "/portal/scenario",
        [weakPortal = std::weak_ptr(portal)](const LocalServer::Request& request,
                                             LocalServer::Response& response) {
            auto module = weakPortal.lock();
            if (module && request.body == "fail") {
                module->setUnavailable(true);
                return response.set_content("The portal is unavailable.\n", "text/plain");
            }
            if (module && request.body == "attachment") {
                module->setAttachment(true);
                return response.set_content("The portal's pages are a case report to save.\n",
                                            "text/plain");
            }
            if (module &&
                (request.body == "refuse-app-session" || request.body == "grant-app-session")) {
                const bool refused = request.body == "refuse-app-session";
                module->setApplicationSessionsRefused(refused);
                return response.set_content(refused ? "The application's session is refused.\n"
                                                    : "The application's session is granted.\n",
                                            "text/plain");
            }
            if (!module || (request.body != "tab-bar" && request.body != "plain")) {
                response.status = 400;
                return response.set_content(
                    "Scenarios: tab-bar, plain, fail, attachment, refuse-app-session, "
                    "grant-app-session\n",
                    "text/plain");
            }
            module->setUnavailable(false);
            module->setAttachment(false);
            module->setTabBar(request.body == "tab-bar");
            response.set_content("The portal page is " + request.body + ".\n", "text/plain");
        });
    // A created case goes on with a form of every field kind the native layout draws.
    auto caseApi = std::make_shared<CaseApiServerModule>(std::string(serverPath) + "/KXAuth/app/" +
                                                         applicationAlias);
    caseApi->useForm("form_all_kinds.json");
    // The claim Q-9's review shows that form in the claim with the engine's further kinds after
    // it, and its child case's fix a form of its own; their submits reach their own cases.
    caseApi->useAssignmentForm("case_view.json", "ASSIGN-WORKLIST ORG-APP-WORK Q-9!REVIEW",
                               "form_claim_review.json");
    // Who created the claim, as the review's case operator shows it.
    caseApi->dataViews().setOperator(
        "op-grace", R"({"qyUserName": "Grace Hopper", "qyTitle": "", "qyPosition": "Planner",
                       "qyOrganization": "Qx Org", "qyReportToUserName": "", "qyReportTo": "",
                       "qyTelephone": "+31 20 555 0100", "qyEmailAddress": "grace@qx.example.org"})");
    // The server log names every case API request that changes something, with its body (a
    // data view's POST only reads).
    caseApi->setRequestListener([](const LocalServer::Request& request) {
        if (request.method == "GET" || request.path.find("/data_views/") != std::string::npos)
            return;
        std::fprintf(stdout, "Demo case API: %s %s %s\n", request.method.c_str(),
                     request.path.c_str(), request.body.c_str());
        std::fflush(stdout);
    });
    caseApi->useAssignmentForm("case_sub.json", "ASSIGN-WORKBASKET QX-APP-WORK-SUB S-3!FIX",
                               "form_fix.json");
    // Its submits meet the server's checks of the Email and the Count.
    caseApi->useSubmitChecks("form_all_kinds_checks.json");
    // The parts the form's table selection offers, from a data view of its own.
    caseApi->dataViews().setMetadata(
        "D_qxParts",
        R"({"classID": "Org-App-Data-Part", "className": "Part", "structure": "list",
            "isQueryable": true, "isSearchable": true, "name": "D_qxParts",
            "fields": [{"fieldID": "qxPartID", "name": "ID", "dataType": "Text", "category": "",
                        "isReadOnly": true},
                       {"fieldID": "qxPartName", "name": "Name", "dataType": "Text",
                        "category": "", "isReadOnly": true},
                       {"fieldID": "qxMaker", "name": "Maker", "dataType": "Text",
                        "category": "", "isReadOnly": true}], "parameters": []})");
    // The form's "Report" field holds this attachment.
    caseApi->setAttachment("ATT-REPORT",
                           {"%PDF-1.4 qx demo report\n",
                            {{"Content-Type", "application/pdf"},
                             {"Content-Disposition", "attachment;filename=qx-report.pdf"}}});
    caseApi->setAnswer("GET", "/channels/mobile", {200, DemoContent::demoChannel(), {}});
    // The native Home and Work tabs list cases; the first opens the case view.
    caseApi->useListPage("Home");
    caseApi->useListPage("Worklist");
    // Every case of Home's list opens: the claim (case_view.json) and two more like it.
    for (const auto& [id, name, status] : {std::tuple{"Q-10", "Roof repair", "Pending"},
                                           std::tuple{"Q-11", "Water damage", "Resolved"}}) {
        const std::string path = std::string("/cases/ORG-APP-WORK ") + id;
        const CaseApiServerModule::Answer answer{
            200, DemoContent::claimLike(id, name, status), {{"ETag", "\"1\""}}};
        for (const char* view : {"", "/views/qyDetails"})
            caseApi->setAnswer("GET", path + view, answer);
        caseApi->setAnswer(
            "GET", path + "/views/qyNotesSection",
            {200, CaseApiServerModule::fixture("case_notes.json"), {{"ETag", "\"1\""}}});
    }
    DemoContent::serveMorePages(*caseApi);
    server_.install(caseApi);
    // The rows of the portal's "Customers" list.
    auto dataPages = std::make_shared<DataPageServerModule>(oauth_->servicePath());
    dataPages->setRows("qxCustomers", 300);
    // A data page wants a live access token; the console says when one is refused.
    dataPages->setAccessCheck([isLiveToken](const LocalServer::Request& request) {
        const std::string authorization = request.get_header_value("Authorization");
        if (authorization.starts_with("Bearer ") && isLiveToken(authorization.substr(7)))
            return true;
        std::fprintf(stdout, "Demo data page: refused %s\n",
                     request.path.substr(request.path.rfind('/') + 1).c_str());
        std::fflush(stdout);
        return false;
    });
    server_.install(dataPages);
    auto fonts = std::make_shared<FontsServerModule>(oauth_->servicePath() + "/fonts");
    if (auto bytes = fontBytes(); !bytes.empty())
        fonts->addFont("OpenSans-Regular", "OpenSans-Regular.ttf", std::move(bytes));
    server_.install(fonts);
    geocoding_ = std::make_shared<GeocodingServerModule>(std::string(serverPath) + "/geocoding");
    server_.install(geocoding_);
    // The check asks every device for its error log, so a run shows the upload.
    deviceLogs_ = std::make_shared<DeviceLogServerModule>(oauth_->servicePath());
    deviceLogs_->setCheckAnswer(R"({"logLevel": "ERROR"})");
    // Analytics keep every failed synchronisation; the server log shows each configuration fetch
    // and each logbook that arrives.
    deviceLogs_->setConfigurationAnswer(
        R"({"TRVXClientStore": {"synchronizationErrorTypeFilteringMode": "ALL_FAILURES"}})");
    deviceLogs_->setListener([](const std::string& line) {
        std::fprintf(stdout, "%s\n", line.c_str());
        std::fflush(stdout);
    });
    server_.install(deviceLogs_);
    // The client store's offline services: its preliminary data, the session's end and the
    // synchronisation, which answers every run with the demo's sample data.
    auto synchronization = std::make_shared<SynchronizationServerModule>(oauth_->servicePath());
    // The demo's users work in the bundle's access group, which the client's bundling compares.
    synchronization->setPreliminaryData(
        R"({"isOfflineDownloadEstimationEnabled": false, "defaultAccessGroupName": "DemoApp:Users"})");
    synchronization->setStandingAnswer(SynchronizationServerModule::Answer{
        200, {}, DemoContent::demoSynchronizationStream(portal->offlinePages()), 0});
    // The server log names each queued action a synchronisation brings. A new request lets an
    // answer held for a client that is gone end.
    std::weak_ptr<SynchronizationServerModule> listened = synchronization;
    synchronization->setRequestListener(
        [listened](const SynchronizationServerModule::RecordedRequest& request) {
            if (auto module = listened.lock(); module && module->heldAnswers() > 0)
                module->releaseHeldAnswers();
            boost::system::error_code error;
            const auto body = boost::json::parse(request.body, error);
            if (error || !body.is_object())
                return;
            if (const auto* completed = body.as_object().if_contains("numberOfItemsCompleted");
                completed && completed->is_int64()) {
                std::fprintf(stdout, "Demo sync: continuing after %lld items\n",
                             static_cast<long long>(completed->as_int64()));
                std::fflush(stdout);
            }
            const auto* actions = body.as_object().if_contains("actions");
            if (!actions || !actions->is_array())
                return;
            for (const auto& action : actions->as_array()) {
                const auto* content =
                    action.is_object() ? action.as_object().if_contains("content") : nullptr;
                const auto* name = content && content->is_object()
                                       ? content->as_object().if_contains("qxAction")
                                       : nullptr;
                std::fprintf(stdout, "Demo sync: received the action %s%s\n",
                             name && name->is_string() ? name->as_string().c_str() : "(unnamed)",
                             DemoContent::fileOf(action, listened.lock()).c_str());
            }
            std::fflush(stdout);
        });
    server_.install(synchronization);
    synchronization_ = synchronization;
    // Only the large data set's first answer ever waits.
    heldAnswerReporter_ =
        std::jthread([weak = std::weak_ptr(synchronization)](std::stop_token stop) {
            while (!stop.stop_requested()) {
                auto module = weak.lock();
                if (!module)
                    return;
                if (module->waitForHeldAnswer(std::chrono::milliseconds(200))) {
                    std::fprintf(stdout, "Demo sync: the answer waits in the middle\n");
                    std::fflush(stdout);
                    return;
                }
            }
        });
    // The demo's synchronisation switch: "fail" makes the next synchronisation meet a server
    // error (the client then sends a logbook of the failure); "large" has the synchronisations
    // answer the large data set from then on, the first of them stopping halfway until another
    // synchronisation request comes (a client killed under it continues with that one);
    // "forget" has the server forget the runs it answered, as one restarted (a continuation is
    // then answered with a reset and the plan its stamp asks for); anything else is refused.
    std::weak_ptr<SynchronizationServerModule> weakSynchronization = synchronization;
    server_.on("POST", std::string(serverPath) + "/sync/scenario",
               [weakSynchronization](const LocalServer::Request& request,
                                     LocalServer::Response& response) {
                   auto module = weakSynchronization.lock();
                   if (module && request.body == "fail") {
                       module->enqueueAnswer({500, {}, "The demo server failed on purpose.", 0});
                       return response.set_content("The next synchronisation fails.\n",
                                                   "text/plain");
                   }
                   if (module && request.body == "large") {
                       DemoContent::turnToTheLargeDataSet(*module);
                       return response.set_content(
                           "The synchronisations answer the large data set.\n", "text/plain");
                   }
                   if (module && request.body == "forget") {
                       module->forgetRuns();
                       return response.set_content("The server forgot its runs.\n", "text/plain");
                   }
                   response.status = 400;
                   response.set_content("Scenarios: fail, large, forget\n", "text/plain");
               });
    server_.on("POST", oauth_->servicePath() + "/mobile/v1/push/tokens",
               LocalServer::reply(200, "{}", "application/json"));
    // The items the client indexes for searching without the server, and the server's own
    // search over them.
    auto search = std::make_shared<SearchServerModule>(oauth_->servicePath());
    search->setItems({{"QX-1001", "qxOrders", "Order QX-1001", "Open", R"({"qxCaseId": "QX-1001"})",
                       std::nullopt},
                      {"QX-1002", "qxOrders", "Order QX-1002", "Resolved",
                       R"({"qxCaseId": "QX-1002"})", std::nullopt}});
    server_.install(search);
}

DemoServer::~DemoServer() {
    // An answer still held would keep the server from stopping.
    heldAnswerReporter_ = {};
    synchronization_->releaseHeldAnswers();
}

std::string DemoServer::applicationURL() const {
    return server_.url(serverPath);
}

void DemoServer::writeBundle(const std::filesystem::path& source,
                             const std::filesystem::path& target) const {
    std::filesystem::create_directories(target);
    for (const auto& entry : std::filesystem::directory_iterator(source)) {
        if (!entry.is_regular_file())
            continue;
        std::string text = readFile(entry.path());
        if (entry.path().filename() == "configuration.json") {
            replaceAll(text, serverURLPlaceholder, applicationURL());
            if (features_.tabBar) {
                replaceAll(text, R"("layout": { "type": "legacy" })",
                           R"("layout": { "type": "tabBar" })");
                replaceAll(text, R"("offline": { "clientStore")",
                           R"("offline": { "enabled": true, "clientStore")");
            }
            if (const auto& provider = features_.provider) {
                replaceAll(text, R"("anonymousAccess": true)", R"("anonymousAccess": false)");
                replaceAll(text, R"("clientId": "veltra-mobile",)",
                           R"("clientId": "veltra-mobile", "authorizationEndpoint": ")" +
                               *provider + R"(/auth", "tokenEndpoint": ")" + *provider +
                               R"(/token", "tokenRevocationEndpoint": ")" + *provider +
                               R"(/token/revocation", "userInfoEndpoint": ")" + *provider +
                               R"(/me",)");
            }
        }
        writeFile(target / entry.path().filename(), text);
    }
    writeFile(target / "initial-skin.json", demoSkin);
}

void DemoServer::setDeviceLogLevel(const std::string& level) {
    deviceLogs_->setCheckAnswer(boost::json::serialize(boost::json::object{{"logLevel", level}}));
}

std::string DemoServer::paymentEnvironment() const {
    // The simulated device's geocoder asks the demo's gazetteer.
    const auto geocoder =
        environmentLine(CLGeocoder::serviceURLVariable, server_.url(geocoding_->path()));
    return payment_ ? payment_->environment(server_.baseURL()) + geocoder : geocoder;
}

std::string DemoServer::savedState() const {
    return boost::json::serialize(
        boost::json::object{{"signIns", boost::json::parse(oauth_->savedSignIns())},
                            {"browserSessions", boost::json::parse(portal_->savedSessions())}});
}

bool DemoServer::restoreState(const std::string& saved) {
    boost::system::error_code error;
    const auto parsed = boost::json::parse(saved, error);
    const auto* object = error ? nullptr : parsed.if_object();
    const auto* signIns = object ? object->if_contains("signIns") : nullptr;
    const auto* sessions = object ? object->if_contains("browserSessions") : nullptr;
    if (!signIns || !sessions)
        return false;
    // Both or neither: a session whose token is gone would only be refused.
    const std::string sessionsText = boost::json::serialize(*sessions);
    const std::string previousSessions = portal_->savedSessions();
    if (!portal_->restoreSessions(sessionsText))
        return false;
    if (!oauth_->restoreSignIns(boost::json::serialize(*signIns))) {
        portal_->restoreSessions(previousSessions);
        return false;
    }
    return true;
}

std::string DemoServer::requestLog() const {
    std::string log;
    for (const auto& request : server_.requests()) {
        boost::json::object line{{"method", request.method},
                                 {"path", request.path},
                                 {"query", request.query},
                                 {"authorization", request.header("Authorization")},
                                 {"cookie", request.header("Cookie")}};
        // Only the device-log upload's body: the others carry the demo's passwords. Of a token
        // request, its grant alone.
        if (request.path == deviceLogs_->uploadPath())
            line["body"] = request.body;
        if (request.path == oauth_->servicePath() + "/oauth2/v1/token") {
            httplib::Params form;
            httplib::detail::parse_query_text(request.body, form);
            if (const auto grant = form.find("grant_type"); grant != form.end())
                line["grant"] = grant->second;
        }
        log += boost::json::serialize(line);
        log += '\n';
    }
    return log;
}
