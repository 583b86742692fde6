// The application shell's navigation from channel and portal responses: ids, item kinds, seeds
// and their visibility.

#include <gtest/gtest.h>

#include "LoopbackServer/CaseApiServerModule.h"
#include "Orvane/CaseClient/Navigation.h"
#include "Orvane/CaseClient/Repository.h"
#include "Orvane/Tests/CaseClient/CaseClientFixture.h"
#include "Orvane/Tests/Host/HostDoubles.h"
#include "Platform/Foundation/Overloaded.h"

namespace orvane::testing {
namespace {

std::shared_ptr<const RoutingInfo> routes() {
    auto info = std::make_shared<RoutingInfo>();
    OrderedMap<std::string, SerializablePageElement> payload;
    payload.insertOrAssign("page", StringPrimitive("Home"));
    payload.insertOrAssign("pageClass", StringPrimitive("Data-Portal"));
    info->routes.insertOrAssign(
        "home", RoutingInfo::Route{"showView", SerializablePage::make(std::move(payload))});
    return info;
}

const UrlResolverAurivo resolver([] { return routes(); }, "https://qx.example.test/kxweb",
                                 "OrderApp");

std::string describe(const NavigationItem& item) {
    return std::visit(Overloaded{[](const NavigationView& v) {
                                     return "view " + std::to_string(v.id.id) + " " + v.label +
                                            " " + v.icon;
                                 },
                                 [](const NavigationLogOff& l) {
                                     return "logoff " + std::to_string(l.id.id) + " " + l.icon;
                                 },
                                 [](const NavigationCreateCase& c) {
                                     std::string text = "create " + std::to_string(c.id.id);
                                     for (const auto& entry : c.items)
                                         text += " " + entry.className + "/" + entry.flowType;
                                     return text;
                                 }},
                      item);
}

std::vector<std::string> describe(const ApplicationShellConfiguration& shell) {
    std::vector<std::string> lines;
    for (const auto& item : shell.items)
        lines.push_back(describe(item));
    return lines;
}

TEST(NavigationTest, AChannelGivesItemsAndOneVisibleSeedFirst) {
    auto channel = decodeJson<ZTChannelResponse>(CaseApiServerModule::fixture("channel.json"));
    // A web view first, then the fixture's mobile views, create-case and log-off actions.
    channel.primaryNavigationItems.insert(
        channel.primaryNavigationItems.begin(),
        decodeJson<ZTChannelResponse::NavigationItem>(
            R"({"qxType":"webview","qyLabel":"Start","qyStreamName":"Home",)"
            R"("qyClassName":"Data-Portal","qyImage":"web"})"));
    const auto shell = toNavigationOutcome(channel, resolver);
    EXPECT_EQ(describe(shell), (std::vector<std::string>{
                                   "view 0 Start web", "view 1 Home home", "view 2 Work list",
                                   "create 3 Org-App-Work-Order/qyStartCase", "logoff 4 exit"}));
    ASSERT_EQ(shell.seeds.size(), 3u);
    EXPECT_TRUE(shell.seeds[0].visible);
    EXPECT_FALSE(shell.seeds[1].visible);
    EXPECT_FALSE(shell.seeds[2].visible);
    ASSERT_TRUE(shell.seeds[0].url);
    EXPECT_NE(shell.seeds[0].url->find("OrderApp"), std::string::npos);
    EXPECT_EQ(shell.seeds[1].requestParams,
              std::optional<SeedRequestParams>(SeedRequestPage{"Home", "Data-Portal"}));
    EXPECT_EQ(shell.seeds[2].viewId.navigationId(), NavigationItemId{2});
}

TEST(NavigationTest, AWebEntryWithoutARouteStillGetsASeedAndIsLogged) {
    InstalledLogger logger;
    ZTChannelResponse channel;
    channel.primaryNavigationItems.push_back(decodeJson<ZTChannelResponse::NavigationItem>(
        R"({"qxType":"webview","qyLabel":"Reports","qyStreamName":"qxReports",)"
        R"("qyClassName":"Data-Portal","qyImage":"chart"})"));
    const auto shell = toNavigationOutcome(channel, resolver);
    ASSERT_EQ(shell.seeds.size(), 1u);
    EXPECT_FALSE(shell.seeds[0].url);
    EXPECT_TRUE(shell.seeds[0].visible);
    EXPECT_EQ(logger->count("ERROR ZTChannelResponseExt: Could not build semantic URL for web "
                            "navigation item: Reports. Most probably server routing table is "
                            "outdated."),
              1u);
}

ZTPortalResponse portal(int pages, bool caseTypes) {
    std::string list;
    for (int i = 0; i < pages; ++i) {
        list += std::string(i ? "," : "") + R"({"qyLabel":"P)" + std::to_string(i) +
                R"(","qyClassName":"Data-Portal","qyRuleName":"qxPage)" + std::to_string(i) +
                R"(","qxPageViewIcon":"icon"})";
    }
    const std::string types =
        caseTypes ? R"([{"qyLabel":"Order","qyClassName":"Org-Order"},"skipped"])" : "[]";
    return decodeJson<ZTPortalResponse>(R"({"data":{"qyPortal":{"qyPrimaryNavPages":[)" + list +
                                        R"(],"qyCaseTypesAvailableToCreate":)" + types + "}}}");
}

TEST(NavigationTest, APortalPlacesCreateCaseByItsPageCount) {
    struct Case {
        int pages;
        bool caseTypes;
        std::vector<std::string> items;
    };
    const std::string create = "create 1 Org-Order/qyStartCase";
    const Case cases[] = {
        {2, true, {"view 0 P0 icon", create, "view 2 P1 icon", "logoff 3 pi pi-power"}},
        {1, true, {"view 0 P0 icon", create, "logoff 2 pi pi-power"}},
        {0, true, {"create 0 Org-Order/qyStartCase", "logoff 1 pi pi-power"}},
        {4,
         true,
         {"view 0 P0 icon", "view 1 P1 icon", "create 2 Org-Order/qyStartCase", "view 3 P2 icon",
          "view 4 P3 icon", "logoff 5 pi pi-power"}},
        {2, false, {"view 0 P0 icon", "view 1 P1 icon", "logoff 2 pi pi-power"}},
    };
    for (const Case& c : cases) {
        const auto shell = toNavigationOutcome(portal(c.pages, c.caseTypes), resolver);
        EXPECT_EQ(describe(shell), c.items) << c.pages << " pages";
        EXPECT_EQ(shell.seeds.size(), static_cast<std::size_t>(c.pages));
        for (const auto& seed : shell.seeds)
            EXPECT_TRUE(seed.visible);
    }
    EXPECT_THROW(toNavigationOutcome(decodeJson<ZTPortalResponse>(R"({"data":{}})"), resolver),
                 IllegalStateException);
}

class NavigationIntegrationTest : public CaseClientTest {};

TEST_F(NavigationIntegrationTest, TheServersChannelAndPortalGiveTheirNavigation) {
    const Storage storage(client, std::make_shared<StorageCaseAurivoFetcher>(client));
    const auto channel = test::awaitTask(storage.menu("mobile"));
    ASSERT_TRUE(channel.isSuccess());
    const auto platform =
        toNavigationOutcome(channel.success()->value, ::orvane::testing::resolver);
    EXPECT_EQ(describe(platform), (std::vector<std::string>{
                                      "view 0 Home home", "view 1 Work list",
                                      "create 2 Org-App-Work-Order/qyStartCase", "logoff 3 exit"}));
    ASSERT_EQ(platform.seeds.size(), 2u);
    EXPECT_TRUE(platform.seeds[0].visible);
    EXPECT_FALSE(platform.seeds[1].visible);

    const auto portal = test::awaitTask(storage.portal("qxMobile"));
    ASSERT_TRUE(portal.isSuccess());
    EXPECT_EQ(requests("GET", "/portals/qxMobile").size(), 1u);
    const auto cloud = toNavigationOutcome(portal.success()->value, ::orvane::testing::resolver);
    EXPECT_EQ(describe(cloud), (std::vector<std::string>{
                                   "view 0 Home home", "create 1 Org-App-Work-Order/qyStartCase",
                                   "view 2 Work list", "logoff 3 pi pi-power"}));
    ASSERT_EQ(cloud.seeds.size(), 2u);
    EXPECT_EQ(cloud.seeds[1].requestParams,
              std::optional<SeedRequestParams>(SeedRequestPage{"qxWork", "Data-Portal"}));
}

}  // namespace
}  // namespace orvane::testing
