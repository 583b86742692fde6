// The application shell services of both server modes: the bootstrap configuration read from the
// data page or the environment information, stored until the next successful fetch, the shell's
// navigation, and the task a URL of the application opens.

#include <gtest/gtest.h>

#include "Orvane/Application/Services/ApplicationShellServices.h"
#include "Orvane/CaseClient/CaseApiErrors.h"
#include "Orvane/Tests/CaseClient/CaseClientFixture.h"
#include "Orvane/Tests/Runtime/RuntimeTestSupport.h"
#include "Platform/Foundation/Dispatch.h"

namespace orvane {
namespace {

using testing::CaseClientTest;

// Gives the sample configuration with the first occurrence of `replace` swapped for `with`; an
// empty `replace` leaves the text as it is. `replace` has to match the text to the letter, line
// breaks and spaces included: if it does not occur, find answers npos and std::string::replace
// throws std::out_of_range, so a needle that no longer fits stops the test.
std::string withConfig(const std::string& replace, const std::string& with) {
    std::string text = R"({"locale": "de-DE", "timezone": "Europe/Berlin", "unknown": 1,
        "environmentInfo": {"qxApplication": {"qyLabel": "Orders", "qyRuleName": "OrderApp"},
                            "qxLocale": {"qyLocale": "de-DE"},
                            "qxOperator": {"qyAccessGroup": "OrderApp:Users", "qyUserIdentifier": "op",
                                           "qyImageInsKey": "", "qyUserName": "Operator",
                                           "qyWorkGroup": "Sales"},
                            "qyCaseTypeList": [{"qyWorkTypeImplementationClassName": "Org-A",
                                                "qyWorkTypeName": "A"},
                                               {"qyIsSearchActive": "TRUE",
                                                "qyWorkTypeImplementationClassName": "Org-B",
                                                "qyWorkTypeName": "B"},
                                               {"qyIsSearchActive": "no",
                                                "qyWorkTypeImplementationClassName": "Org-C",
                                                "qyWorkTypeName": "C"}]},
        "routingInfo": {"routesMeta": {}, "routes": {"case/{id}": {"routeKey": "loadView",
                        "payload": {"caseID": "{id}"}}}, "appName": "OrderApp", "appAlias": "o"}})";
    if (!replace.empty())
        text.replace(text.find(replace), replace.size(), with);
    return text;
}

// The three case types cover the search flag's forms: left out for Org-A, "TRUE" for Org-B and
// "no" for Org-C. The top-level key "unknown" has to be passed over, since the decoding succeeds
// with it in place.
TEST(ApplicationShellServiceAurivo, DecodesThePlatformConfiguration) {
    const auto config = ApplicationShellServiceAurivo::decodeConfig(withConfig("", ""));
    EXPECT_EQ(config.application.accessGroup, "OrderApp:Users");
    EXPECT_EQ(config.application.label, "Orders");
    EXPECT_EQ(config.application.name, "OrderApp");
    ASSERT_EQ(config.application.caseTypeList.size(), 3u);
    EXPECT_TRUE(config.application.caseTypeList[0].isSearchActive) << "absent counts as true";
    EXPECT_TRUE(config.application.caseTypeList[1].isSearchActive);
    EXPECT_FALSE(config.application.caseTypeList[2].isSearchActive);
    EXPECT_EQ(config.application.caseTypeList[1].workTypeImplementationClassName, "Org-B");
    EXPECT_EQ(config.application.routingInfo.routes.size(), 1u);
    EXPECT_EQ(config.application.routingInfo.portalName, std::nullopt);
    // The user is put together from several places: identifier, image key, name and work group
    // from the operator, the time zone from the top level. The operator's access group lands in
    // the application instead.
    EXPECT_EQ(config.user, (BootstrapConfiguration::User{"op", "", "de-DE", "Operator",
                                                         "Europe/Berlin", "Sales"}));

    // A JSON string holding the object decodes like the object itself.
    std::string quoted;
    // Escapes the text so that it can stand inside a JSON string: a quote or backslash gets a
    // backslash in front, so "locale" becomes \"locale\". Line breaks turn into spaces, because
    // JSON allows no raw line break within a string.
    for (char c : withConfig("", "")) {
        if (c == '"' || c == '\\')
            quoted += '\\';
        quoted += c == '\n' ? ' ' : c;
    }
    EXPECT_EQ(ApplicationShellServiceAurivo::decodeConfig("\"" + quoted + "\""), config);

    // Renaming the key, where cutting the list out would need more care, keeps the JSON well
    // formed. The list now sits under an unknown key, and a missing list of case types has to
    // decode as an empty one.
    const auto noTypes = ApplicationShellServiceAurivo::decodeConfig(
        withConfig(R"("qyCaseTypeList": [)", R"("qyOtherList": [)"));
    EXPECT_TRUE(noTypes.application.caseTypeList.empty());
}

TEST(ApplicationShellServiceAurivo, RefusesAnIncompleteConfiguration) {
    // The needle takes the comma behind the locale object with it, so the remaining text is still
    // valid JSON and the exception comes from the missing entry, not from the parser.
    EXPECT_THROW(ApplicationShellServiceAurivo::decodeConfig(
                     withConfig(R"("qxLocale": {"qyLocale": "de-DE"},)", "")),
                 MissingFieldException);
    // The application's rule name now stands under the key "x", so the required name is missing.
    // Asking just for Throwable leaves the concrete type of the error open.
    EXPECT_THROW(
        ApplicationShellServiceAurivo::decodeConfig(withConfig(R"("qyRuleName")", R"("x")")),
        Throwable);
    // Written as try and catch because the message matters too. It is compared letter for letter,
    // so any change to its wording shows up here.
    try {
        ApplicationShellServiceAurivo::decodeConfig("[1]");
        ADD_FAILURE() << "an array is no configuration";
    } catch (const SerializationException& error) {
        EXPECT_STREQ(error.what(), "Unexptected type of element JsonArray");
    }
}

// The environment information brings no access group, application name or case types; these come
// out empty, not as an error. Routing table and theme definition have to arrive unchanged.
TEST(ApplicationShellServiceSkyramp, TakesTheCloudConfigurationFromTheEnvironmentInformation) {
    const auto info = decodeJson<ZTEnvironmentInfoResponse>(
        CaseApiServerModule::fixture("environment_info.json"));
    const auto config = ApplicationShellServiceSkyramp::toBootstrapConfiguration(info);
    EXPECT_EQ(config.application.accessGroup, "");
    EXPECT_EQ(config.application.name, "");
    EXPECT_TRUE(config.application.caseTypeList.empty());
    EXPECT_EQ(config.application.routingInfo, info.routingInfo);
    EXPECT_EQ(config.application.themeDefinition, info.theme.definition);
    EXPECT_EQ(config.user,
              (BootstrapConfiguration::User{"op@example.com", "DATA-CONTENT IMG", "en-US",
                                            "Operator", "Europe/Amsterdam", ""}));
}

// Runs the services against the fixture's local server. A test calls make first, which also sets
// the base of the URLs it opens.
class ApplicationShellServiceIntegrationTest : public CaseClientTest {
  protected:
    // A resolver that routes with the table of `service`'s stored configuration.
    std::shared_ptr<ApplicationShellServiceBase> make(bool skyramp,
                                                      std::optional<std::string> portal = {}) {
        // Resolver and service need each other: the service is built with the resolver, whose
        // callback asks the service for its routing table. The slot breaks the circle, as it is
        // handed to the callback empty and filled once the service exists. It holds a weak pointer
        // so that the callback does not keep the service alive through its own resolver.
        auto slot = std::make_shared<std::weak_ptr<const ApplicationShellService>>();
        auto resolver = std::make_shared<UrlResolverAurivo>(
            [slot] { return checkNotNull(slot->lock())->routingInfo(); }, server.url("/kxweb"),
            "OrderApp");
        // The optional portal goes through unchanged; left out, the cloud mode has to find one in
        // the server's routing information.
        auto service = makeApplicationShellService("qyMobile", resolver, storage, skyramp, portal);
        *slot = service;
        appUrl = resolver->appUrl().absoluteString();
        return service;
    }

    std::shared_ptr<const Storage> storage =
        std::make_shared<Storage>(client, std::make_shared<StorageCaseAurivoFetcher>(client));
    // Empty until make has run.
    std::string appUrl;
};

// Fetches and notes on which thread the coroutine goes on after its co_await. The parameters are
// shared pointers taken by value: they are copied into the coroutine's frame and so stay valid
// while it is suspended.
Task<BootstrapConfiguration> fetchOnMain(std::shared_ptr<ApplicationShellService> service,
                                         std::shared_ptr<bool> deliveredOnMain) {
    auto config = co_await service->fetchBootstrapConfig();
    *deliveredOnMain = Thread::isMainThread();
    co_return *config;
}

TEST_F(ApplicationShellServiceIntegrationTest, BootstrapsThePlatformModeAndRoutesWithItsTable) {
    const auto service = make(false);
    try {
        service->bootstrapConfig();
        ADD_FAILURE() << "nothing is stored before the first fetch";
    } catch (const IllegalStateException& error) {
        EXPECT_STREQ(error.what(), "Required value was null.");
    }
    // Opening a URL needs the routing table of the stored configuration, so it fails in the same
    // way before the first fetch.
    EXPECT_THROW(service->openTask(appUrl + "/case/C-12"), IllegalStateException);

    auto onMain = std::make_shared<bool>(false);
    const auto config = orvane::testing::runOnMain(fetchOnMain(service, onMain));
    EXPECT_TRUE(*onMain) << "the configuration is delivered where the fetch was awaited";
    EXPECT_EQ(config.user.identifier, "operator@example.com");
    EXPECT_EQ(config.application.name, "OrderApp");
    EXPECT_EQ(*service->bootstrapConfig(), config);
    // Still a single request, although the configuration has been read twice by now: reading goes
    // to the store, not to the server.
    EXPECT_EQ(requests("GET", "/data_views/D_qxBootstrapConfig").size(), 1u);

    const auto open = service->openTask(appUrl + "/case/C-12");
    // Has to stop the test on failure, because the next check dereferences the result.
    ASSERT_TRUE(open && open->as<SeedTaskComposed>());
    // The URL carries just C-12; the class prefix ORG-APP-WORK is added on the way through the
    // routing.
    EXPECT_EQ(open->as<SeedTaskComposed>()->requestParams,
              (std::optional<SeedRequestParams>(SeedRequestCase{"ORG-APP-WORK C-12"})));

    // A failed fetch leaves the stored configuration as it was.
    caseApi->enqueueAnswer("GET", "/data_views/D_qxBootstrapConfig", {500, "{}", {}});
    // The 500 answer comes out of the awaited task as an exception, where the next line shows that
    // the stored value was not touched.
    EXPECT_THROW(orvane::test::awaitTask(service->fetchBootstrapConfig()), ServerErrorException);
    EXPECT_EQ(*service->bootstrapConfig(), config);

    const auto navigation = orvane::test::awaitTask(service->initNavigation());
    EXPECT_FALSE(navigation.items.empty());
    EXPECT_FALSE(navigation.seeds.empty());
    EXPECT_EQ(requests("GET", "/channels/qyMobile").size(), 1u);
}

TEST_F(ApplicationShellServiceIntegrationTest, TheCloudModeFindsItsPortalOrRefusesAtOnce) {
    const auto unconfigured = make(true);
    // The returned task is not awaited: the exception has to come from the call itself.
    try {
        (void)unconfigured->initNavigation();
        ADD_FAILURE() << "no bootstrap yet";
    } catch (const IllegalStateException& error) {
        EXPECT_STREQ(error.what(), "Required value was null.");
    }
    const auto config = *orvane::test::awaitTask(unconfigured->fetchBootstrapConfig());
    // make was given no portal here, so this name can come from the server alone.
    EXPECT_EQ(config.application.routingInfo.portalName, "WebPortal");
    EXPECT_EQ(requests("GET", "/environmentInfo").size(), 1u);

    // The new answer's routing information names no portal. With none configured either, no source
    // is left.
    caseApi->setAnswer("GET", "/environmentInfo",
                       {200,
                        R"({"locale": "en-US", "timezone": "UTC", "theme": {},
                                 "routingInfo": {"routesMeta": {}, "routes": {}},
                                 "environmentInfo": {"qxOperator": {"qyUserIdentifier": "op",
                                   "qyImageInsKey": "", "qyUserName": "Op"}}})",
                        {{"Content-Type", "application/json"}}});
    // The second fetch has to replace the stored configuration. If WebPortal were still stored,
    // the call below would find its portal and not throw.
    orvane::test::awaitTask(unconfigured->fetchBootstrapConfig());
    try {
        (void)unconfigured->initNavigation();
        ADD_FAILURE() << "neither a configured portal nor one from the server";
    } catch (const IllegalArgumentException& error) {
        EXPECT_STREQ(
            error.what(),
            "Either portal from AppShellConfiguration or envInfo should not be null at this point");
    }
    // The platform mode without a channel id and a resolver is refused while the service is made,
    // before any request.
    EXPECT_THROW(makeApplicationShellService(std::nullopt, nullptr, storage, false, std::nullopt),
                 IllegalArgumentException);
}

}  // namespace
}  // namespace orvane
