#include "DemoServer/DemoServer.h"

#include <boost/json.hpp>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <tuple>

#include "DemoServer/DemoPaymentModule.h"
#include "DemoServer/DemoPortalModule.h"
#include "DemoServer/DemoSkin.h"
#include "LoopbackServer/CaseApiServerModule.h"
#include "LoopbackServer/DataPageServerModule.h"
#include "LoopbackServer/DeviceLogServerModule.h"
#include "LoopbackServer/FontsServerModule.h"
#include "LoopbackServer/GeocodingServerModule.h"
#include "LoopbackServer/OAuthServerModule.h"
#include "LoopbackServer/OfflineCaseFixture.h"
#include "LoopbackServer/SearchServerModule.h"
#include "LoopbackServer/SynchronizationServerModule.h"
#include "LoopbackServer/SynchronizationStream.h"
#include "Platform/CoreLocation/CLGeocoder.h"
#include "Platform/Foundation/ASCII.h"
#include "Platform/Foundation/Base64.h"
#include "Platform/Foundation/JSONString.h"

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

struct ListColumn {
    const char* field;
    const char* label;
};

// A page of the More menu: a native list of its data view's rows.
struct MorePage {
    const char* name;
    const char* title;
    const char* dataView;
    std::vector<ListColumn> columns;
    const char* rows;
};

const std::vector<MorePage>& morePages() {
    static const std::vector<MorePage> pages{
        {"Team",
         "My team",
         "D_qxTeam",
         {{"qxName", "Name"}, {"qxUnit", "Unit"}, {"qxPosition", "Position"}},
         R"([{"qxName": "Grace Hopper", "qxUnit": "Qx Org", "qxPosition": "Planner"},
             {"qxName": "Alan Turing", "qxUnit": "Qx Fixers", "qxPosition": "Fixer"},
             {"qxName": "Ada Lovelace", "qxUnit": "Qx Org", "qxPosition": "Reviewer"}])"},
        {"Reports",
         "Reports",
         "D_qxReports",
         {{"qxReport", "Report"}, {"qxPeriod", "Period"}, {"qxState", "State"}},
         R"([{"qxReport": "Claims opened", "qxPeriod": "March 2024", "qxState": "Ready"},
             {"qxReport": "Payments taken", "qxPeriod": "March 2024", "qxState": "Ready"},
             {"qxReport": "Orders resolved", "qxPeriod": "Q1 2024", "qxState": "Pending"}])"},
        {"Settings",
         "Settings",
         "D_qxSettings",
         {{"qxSetting", "Setting"}, {"qxValue", "Value"}},
         R"([{"qxSetting": "Language", "qxValue": "English"},
             {"qxSetting": "Notifications", "qxValue": "On"},
             {"qxSetting": "Offline work", "qxValue": "Off"}])"},
    };
    return pages;
}

// The view of a landing page that lists the rows of its data view natively, as Home does,
// without a row action: its rows are no cases. The first column is the row's title, the last its
// status.
boost::json::object listView(const MorePage& page) {
    auto document = boost::json::parse(CaseApiServerModule::fixture("page_list.json"));
    auto view = document.at("uiResources").at("resources").at("views").at("qyHome").as_object();
    view["name"] = page.name;
    auto& config = view.at("config").as_object();
    config["title"] = page.title;
    config["referenceList"] = page.dataView;
    config["urlPath"] = "/" + asciiLowercase(page.name);
    // Required, and empty: a tapped row opens nothing.
    config["rowClickAction"] = "";
    config.erase("rightSwipeActions");
    boost::json::array fields;
    const auto& columns = page.columns;
    for (std::size_t i = 0; i < columns.size(); ++i) {
        boost::json::object field{{"type", "TextInput"},
                                  {"config",
                                   {{"value", std::string("@P .") + columns[i].field},
                                    {"label", std::string("@L ") + columns[i].label}}}};
        if (i == 0)
            field["name"] = "Primary";
        else if (i + 1 == columns.size())
            field["name"] = "Status";
        fields.push_back(std::move(field));
    }
    view["children"] = boost::json::array{
        boost::json::object{{"type", "Region"}, {"name", "Columns"}, {"children", fields}}};
    return view;
}

// The page as the server answers it online.
std::string listPage(const MorePage& page) {
    auto document = boost::json::parse(CaseApiServerModule::fixture("page_list.json"));
    auto& views = document.at("uiResources").at("resources").at("views").as_object();
    views.clear();
    views[page.name] = listView(page);
    document.at("uiResources").at("root").at("config").as_object()["name"] = page.name;
    return boost::json::serialize(document);
}

// The data view's metadata of the list's columns.
std::string listMetadata(const std::string& dataView, const std::vector<ListColumn>& columns) {
    boost::json::array fields;
    for (const auto& column : columns)
        fields.push_back({{"fieldID", column.field},
                          {"name", column.label},
                          {"dataType", "Text"},
                          {"category", ""},
                          {"isReadOnly", true}});
    return boost::json::serialize(boost::json::object{{"classID", "Qx-App-Data-Demo"},
                                                      {"className", "Demo"},
                                                      {"structure", "list"},
                                                      {"isQueryable", true},
                                                      {"isSearchable", false},
                                                      {"name", dataView},
                                                      {"fields", std::move(fields)},
                                                      {"parameters", boost::json::array{}}});
}

// The More menu's pages online: the team, the reports and the settings, each a native list.
void serveMorePages(CaseApiServerModule& caseApi) {
    for (const auto& page : morePages()) {
        caseApi.dataViews().setMetadata(page.dataView, listMetadata(page.dataView, page.columns));
        caseApi.dataViews().setRows(page.dataView, page.rows);
        caseApi.setAnswer("GET", std::string("/pages/") + page.name, {200, listPage(page), {}});
    }
}

// A portal page's view as the store keeps it for the engine's offline case API: an empty view,
// or for a page of the More menu the same list as online, its rows asked of the server.
std::string portalPageRule(const std::string& name) {
    for (const auto& page : morePages())
        if (page.name == name)
            return "{\"qxViewMetadata\":" + jsonString(boost::json::serialize(listView(page))) +
                   ",\"qxDependencies\":" +
                   jsonString(R"({"components":["View","Region","TextInput"]})") + "}";
    const std::string view = "{\"name\":\"" + name +
                             "\",\"type\":\"View\",\"config\":{\"template\":\"DefaultForm\"},"
                             "\"children\":[]}";
    return "{\"qxViewMetadata\":" + jsonString(view) +
           ",\"qxDependencies\":" + jsonString(R"({"components":["View"]})") + "}";
}

// The Home page as the store keeps it: the list of cases the server answers online, whose rows
// the engine offline still asks the server for.
std::string homePageRule() {
    const auto page = boost::json::parse(CaseApiServerModule::fixture("page_list.json"));
    auto view = page.at("uiResources").at("resources").at("views").at("qyHome").as_object();
    view["name"] = "Home";
    return "{\"qxViewMetadata\":" + jsonString(boost::json::serialize(view)) +
           ",\"qxDependencies\":" +
           jsonString(R"({"components":["View","Region","TextInput","Date"]})") + "}";
}

constexpr const char* storedOrdersView = "D_qxStoredOrders";

// The Work tab offline: a list of the orders the store keeps, a row opening its case.
std::string worklistPageRule() {
    const auto page = boost::json::parse(CaseApiServerModule::fixture("page_list.json"));
    auto view = page.at("uiResources").at("resources").at("views").at("qyHome").as_object();
    view["name"] = "Worklist";
    auto& config = view.at("config").as_object();
    config["title"] = "Orders on this device";
    config["referenceList"] = storedOrdersView;
    config["urlPath"] = "/worklist";
    return "{\"qxViewMetadata\":" + jsonString(boost::json::serialize(view)) +
           ",\"qxDependencies\":" +
           jsonString(R"({"components":["View","Region","TextInput","Date"]})") + "}";
}

// A view of the order's class as the store keeps it, with the views it names.
void setOrderView(OfflineCaseFixture& fixture, const std::string& handle, const std::string& name,
                  const std::string& view, const std::string& named = "[]") {
    const std::string insName = std::string("QX-ORDER-WORK!") + handle;
    fixture.setItem("RULE-UI-VIEW", insName,
                    "{\"qxInsName\":" + jsonString(insName) + ",\"qyRuleName\":" +
                        jsonString(name) + ",\"qxViewMetadata\":" + jsonString(view) +
                        ",\"qxContextMetadata\":" + jsonString("{\"$views\":" + named + "}") + "}");
}

// The store's order case with its assignment, screen flow and views, and the data views over
// the store's tables, as the engine's offline case API reads them; the demo's own channel and
// portal pages stand in for the fixture's, and the native layout draws the case and its
// assignment's form from views with the templates of the server's own case views, which the
// fixture's views lack. The Work tab's list of them is a data view of stored records.
OfflineCaseFixture storedOrders() {
    auto fixture = OfflineCaseFixture::make();
    std::erase_if(fixture.items, [](const OfflineFixtureItem& item) {
        return item.type == "RUDU-REDIZIV-ODAVIV" || item.handle.starts_with("QX-DATA-PORTAL!");
    });
    // The case's header and status, which the case screen shows, are properties of the case type.
    for (auto& item : fixture.items) {
        if (item.type != "CASETYPE-PROPERTIES-METADATA")
            continue;
        auto properties = boost::json::parse(item.content).as_object();
        for (const auto& [name, label] : {std::pair{"qyLabel", "Case"}, {"qyStatusWork", "Status"}})
            properties[name] = boost::json::array{boost::json::object{
                {"classID", "QX-ORDER-WORK"}, {"type", "Text"}, {"label", label}}};
        item.content = boost::json::serialize(properties);
    }
    setOrderView(fixture, "QYDETAILS", "qyDetails",
                 R"({"type":"View","name":"qyDetails","config":{"template":"CaseView",
"header":"@P .qyLabel","subheader":"@L Order"},"children":[
{"type":"Region","name":"Summary","children":[
 {"type":"Text","config":{"value":"@P .qyStatusWork","label":"@L Status"}}]},
{"type":"Region","name":"Todo","children":[{"type":"Todo","config":{"showList":true}}]},
{"type":"Region","name":"Tabs","children":[{"type":"reference","config":{"name":"qyCustomerTab",
 "type":"view","inheritedProps":[{"prop":"label","value":"@L Customer"}]}}]}]})",
                 R"([{"name":"qyCustomerTab"}])");
    setOrderView(fixture, "QYCUSTOMERTAB", "qyCustomerTab",
                 R"({"type":"View","name":"qyCustomerTab","config":{"template":"Details"},
"children":[{"type":"Text","config":{"value":"@P .qyCustomerName","label":"@L Customer"}},
{"type":"Text","config":{"value":"@P .qyTotal","label":"@L Total"}},
{"type":"Text","config":{"value":"@P .qyDueDate","label":"@L Due"}}]})");
    setOrderView(fixture, "QYCASESUMMARY", "qyCaseSummary",
                 R"({"type":"View","name":"qyCaseSummary","config":{"template":"Details"},
"children":[{"type":"Text","config":{"value":"@P .qyCustomerName","label":"@L Customer"}}]})");
    setOrderView(fixture, "QYENTERDETAILS", "QyEnterDetails",
                 R"({"type":"View","name":"QyEnterDetails","config":{"template":"DefaultForm",
"label":"Enter details"},"children":[
{"type":"TextInput","config":{"value":"@P .qyCustomerName","label":"Customer"}},
{"type":"Currency","config":{"value":"@P .qyTotal","label":"Total"}},
{"type":"Date","config":{"value":"@P .qyDueDate","label":"Due"}}]})");
    const std::string handle = "D_QXSTOREDORDERS";
    fixture.setItem(
        "PAGE-LIST-DATAVIEW", handle,
        "{\"records\":[{\"qxObjClass\":" + jsonString(OfflineCaseFixture::caseClass) +
            ",\"qzInsKey\":" + jsonString(OfflineCaseFixture::caseKey) +
            R"(,"qyLabel":"Order O-1","qyID":"O-1","qyStatus":"Open","qyDue":"20240310",)"
            R"("qxUpdateDateTime":"20240302T100000.000 GMT"}]})");
    fixture.setItem(
        "PAGE-LIST-DATAVIEW-METADATA", handle,
        "{\"classID\":" + jsonString(OfflineCaseFixture::caseClass) +
            R"(,"className":"Order","structure":"list","isQueryable":true,"isSearchable":false,)"
            "\"name\":" +
            jsonString(storedOrdersView) +
            R"(,"fields":[{"fieldID":"qzInsKey","name":"Key","dataType":"Text","category":""},)"
            R"({"fieldID":"qyLabel","name":"Case","dataType":"Text","category":""},)"
            R"({"fieldID":"qyID","name":"ID","dataType":"Text","category":""},)"
            R"({"fieldID":"qyStatus","name":"Status","dataType":"Text","category":""},)"
            R"({"fieldID":"qyDue","name":"Due","dataType":"Date","category":""},)"
            R"({"fieldID":"qxUpdateDateTime","name":"Updated","dataType":"DateTime",)"
            R"("category":""}],)"
            R"("parameters":[]})");
    return fixture;
}

// The case API's channel with three more landing pages and the case search, more than fit the
// native tab bar, which shows the four first items and "More" for the rest.
std::string demoChannel() {
    auto channel = boost::json::parse(CaseApiServerModule::fixture("channel.json")).as_object();
    auto& items = channel.at("qyPrimaryNavigationItems").as_array();
    for (const auto& [label, stream, image] :
         {std::tuple{"Reports", "Reports", "chart"}, std::tuple{"Team", "Team", "users"},
          std::tuple{"Settings", "Settings", "cog"}}) {
        items.push_back(boost::json::object{{"qyLabel", label},
                                            {"qyStreamName", stream},
                                            {"qyImage", image},
                                            {"qxType", "mobileview"},
                                            {"qyClassName", "Data-Portal"}});
    }
    // The engine's case search, last, under "More".
    items.push_back(boost::json::object{{"qxType", "action"},
                                        {"qyLabel", "Search"},
                                        {"qyStreamName", "Search"},
                                        {"qyImage", "search"}});
    return boost::json::serialize(channel);
}

// What the client store receives on every synchronisation: a full synchronisation of a few
// cases, a custom table of orders and a search index over it; and for the engine offline, the
// mobile channel, the portal pages of its tabs and a stored order case with its data views; and
// for the web portal offline, the pages of its native tabs with their assets.
std::string demoSynchronizationStream(const std::vector<DemoPortalModule::OfflinePage>& pages) {
    using S = SynchronizationStream;
    std::string orders;
    for (const auto& [id, label, total] : {std::tuple{"QX-1001", "Open order", "125.5"},
                                           std::tuple{"QX-1002", "Resolved order", "-20"}})
        orders += S::upsert({id, label, total});
    const auto stored = storedOrders();
    S stream;
    stream.fullSync(11 + pages.size() + stored.storageCommands());
    stored.appendTo(stream);
    for (const auto& page : pages)
        stream.binaryItem(
            "APP-RESOURCE", page.handle,
            base64Encode(std::vector<std::uint8_t>(page.content.begin(), page.content.end())),
            {{"fileExtension", page.extension}});
    return stream.item("RUDU-REDIZIV-ODAVIV", "mobile", demoChannel())
        .item("RULE-UI-VIEW", "DATA-PORTAL!HOME", homePageRule())
        .item("RULE-UI-VIEW", "DATA-PORTAL!WORKLIST", worklistPageRule())
        .item("RULE-UI-VIEW", "DATA-PORTAL!REPORTS", portalPageRule("Reports"))
        .item("RULE-UI-VIEW", "DATA-PORTAL!TEAM", portalPageRule("Team"))
        .item("RULE-UI-VIEW", "DATA-PORTAL!SETTINGS", portalPageRule("Settings"))
        .item("qxCase", "QX-1001", R"({"qxLabel":"Order QX-1001","qxStatus":"Open"})")
        .item("qxCase", "QX-1002", R"({"qxLabel":"Order QX-1002","qxStatus":"Resolved"})")
        .createTable("qxOrders", {R"({"name":"qxId","type":"text","isKey":true})",
                                  R"({"name":"qxLabel","type":"text","isKey":false})",
                                  R"({"name":"qxTotal","type":"real","isKey":false})"})
        .batchCUD("qxOrders", orders)
        .searchConfiguration(R"({"responsePartType":"SearchConfiguration","name":"search_index",
            "module":{"name":"fts5","arguments":{"columns":[{"name":"ins_key","isUnindexed":true},
            {"name":"cid","isUnindexed":true},{"name":"source","isUnindexed":true},
            {"name":"content"},{"name":"title"},{"name":"description"}],"options":[]}},
            "sourceTables":[{"name":"qxOrders","categoryClass":"qxOrder","titleSource":"qxLabel",
            "descriptionSource":"qxLabel","indexedColumns":["qxLabel"]}]})")
        .text();
}

// The further cases of Home's list: the claim's case view with their own ID, name and status,
// and no assignments or child cases.
std::string claimLike(const std::string& businessId, const std::string& name,
                      const std::string& status) {
    auto document = boost::json::parse(CaseApiServerModule::fixture("case_view.json"));
    auto& info = document.at("data").at("caseInfo").as_object();
    info["ID"] = "ORG-APP-WORK " + businessId;
    info["businessID"] = businessId;
    info["assignments"] = boost::json::array{};
    info["childCases"] = boost::json::array{};
    auto& content = info.at("content").as_object();
    content["qyName"] = name;
    content["qyStatusWork"] = status;
    return boost::json::serialize(document);
}

constexpr std::size_t largeItemSize = 512;

// The sample's channel and portal pages and a few thousand records of about 512 bytes.
SynchronizationGenerator::Plan largeSynchronizationPlan(std::size_t count) {
    using G = SynchronizationGenerator;
    G::Plan plan;
    plan.seed = 11;
    plan.segments.push_back(G::Item{"RUDU-REDIZIV-ODAVIV", "mobile", demoChannel()});
    plan.segments.push_back(G::Item{"RULE-UI-VIEW", "DATA-PORTAL!HOME", homePageRule()});
    for (const auto& [page, handle] :
         {std::pair{"Worklist", "WORKLIST"}, std::pair{"Reports", "REPORTS"},
          std::pair{"Team", "TEAM"}, std::pair{"Settings", "SETTINGS"}}) {
        plan.segments.push_back(
            G::Item{"RULE-UI-VIEW", std::string("DATA-PORTAL!") + handle, portalPageRule(page)});
    }
    plan.segments.push_back(G::Items{"qxRecord", "QX-R-", 0, count, largeItemSize});
    return plan;
}

// " with the file <reference> (<n> bytes)" for an action that refers to a file, which the
// client uploads before the synchronisation that sends the action; else empty.
std::string fileOf(const boost::json::value& action,
                   const std::shared_ptr<SynchronizationServerModule>& module) {
    const auto* reference =
        action.is_object() ? action.as_object().if_contains("reference") : nullptr;
    const auto* id = reference && reference->is_object()
                         ? reference->as_object().if_contains("filereferenceid")
                         : nullptr;
    if (!id || !id->is_string() || !module)
        return {};
    const std::string file(id->as_string());
    return " with the file " + file + " (" +
           std::to_string(module->binaryUploads().heldBytes(file)) + " bytes)";
}

// From now on the synchronisations answer the large data set.
void turnToTheLargeDataSet(SynchronizationServerModule& synchronization) {
    const auto plan = largeSynchronizationPlan(DemoServer::largeSynchronizationRecords);
    // The items arrive in pieces, and the first answer stops with half of them.
    synchronization.enqueueDelivery(
        {.chunkSize = 16 * 1024,
         .holdAfter = DemoServer::largeSynchronizationRecords * largeItemSize / 2});
    synchronization.setGeneratedPlans(plan);
    synchronization.setStandingAnswer(std::nullopt);
    std::fprintf(stdout, "Demo sync: the large data set holds %llu items\n",
                 static_cast<unsigned long long>(plan.numberOfItems()));
    std::fflush(stdout);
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
    caseApi->setAnswer("GET", "/channels/mobile", {200, demoChannel(), {}});
    // The native Home and Work tabs list cases; the first opens the case view.
    caseApi->useListPage("Home");
    caseApi->useListPage("Worklist");
    // Every case of Home's list opens: the claim (case_view.json) and two more like it.
    for (const auto& [id, name, status] : {std::tuple{"Q-10", "Roof repair", "Pending"},
                                           std::tuple{"Q-11", "Water damage", "Resolved"}}) {
        const std::string path = std::string("/cases/ORG-APP-WORK ") + id;
        const CaseApiServerModule::Answer answer{
            200, claimLike(id, name, status), {{"ETag", "\"1\""}}};
        for (const char* view : {"", "/views/qyDetails"})
            caseApi->setAnswer("GET", path + view, answer);
        caseApi->setAnswer(
            "GET", path + "/views/qyNotesSection",
            {200, CaseApiServerModule::fixture("case_notes.json"), {{"ETag", "\"1\""}}});
    }
    serveMorePages(*caseApi);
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
        200, {}, demoSynchronizationStream(portal->offlinePages()), 0});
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
                             fileOf(action, listened.lock()).c_str());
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
                       turnToTheLargeDataSet(*module);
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
