#include "DemoServer/DemoContent.h"

#include <boost/json.hpp>

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "DemoServer/DemoServer.h"
#include "LoopbackServer/CaseApiServerModule.h"
#include "LoopbackServer/OfflineCaseFixture.h"
#include "LoopbackServer/SynchronizationServerModule.h"
#include "LoopbackServer/SynchronizationStream.h"
#include "Platform/Foundation/ASCII.h"
#include "Platform/Foundation/Base64.h"
#include "Platform/Foundation/JSONString.h"

namespace DemoContent {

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

}  // namespace DemoContent
