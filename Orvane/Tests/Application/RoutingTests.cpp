/*
 * Checks the way from a URL to a task of the application, and the way back from a case or a page
 * to its URL. A URL is reduced to the path below the application's URL, the path is matched
 * against the patterns of the routing table, and the captured placeholders are put into the
 * winning route's payload, from which the task is made. A pattern without placeholders goes first;
 * otherwise the order of the table decides. Compiled tables are shared between calls, so several
 * tests compare routing by reference with routing by shared pointer. The log tests replace a
 * global sink and must put it back.
 */
#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "Orvane/Application/RoutingTable.h"
#include "Orvane/Application/UrlResolver.h"
#include "Orvane/Runtime/Exceptions.h"

namespace orvane {
namespace {

using Payload = std::vector<std::pair<std::string, std::string>>;

// Makes each payload entry a string. Tests that need a number in a payload build the Route by
// hand.
RoutingInfo::Route route(std::string key, const Payload& payload) {
    SerializablePage::Map map;
    for (const auto& [name, value] : payload)
        map.insertOrAssign(name, StringPrimitive(value));
    return RoutingInfo::Route{std::move(key), SerializablePage::make(std::move(map))};
}

// The order of insertion matters to the tests: case/{id} stands before case/new, and dup/{x}
// before dup/{y}, which matches the same paths.
std::shared_ptr<const RoutingInfo> sampleTable() {
    auto info = std::make_shared<RoutingInfo>();
    auto& r = info->routes;
    r.insertOrAssign("home",
                     route("showView", {{"page", "HomePage"}, {"pageClass", "Data-Portal"}}));
    r.insertOrAssign("case/{id}", route("openWorkByHandle", {{"caseID", "ORG-W {id}"}}));
    r.insertOrAssign("case/new", route("createWork", {{"caseTypeID", "ORG-W"}}));
    r.insertOrAssign("create/{caseType}", route("createWork", {{"caseTypeID", "{caseType}"}}));
    r.insertOrAssign("flow/{caseType}",
                     route("createWork", {{"caseTypeID", "{caseType}"}, {"processID", "qxFlow"}}));
    // Creation without a case type. The path matches, yet no task can be made of the payload, so
    // routing gives nothing. The half/{id} entry below does the same for an assignment without its
    // ID.
    r.insertOrAssign("broken/create", route("createWork", {{"processID", "qxFlow"}}));
    r.insertOrAssign(
        "assignment/{caseKey}/{assignmentKey}",
        route("openAssignment", {{"caseID", "{caseKey}"}, {"assignmentID", "{assignmentKey}"}}));
    r.insertOrAssign("half/{id}", route("openAssignment", {{"caseID", "{id}"}}));
    r.insertOrAssign("item/{caseType}-{id}", route("loadView", {{"caseID", "{caseType}-{id}"}}));
    r.insertOrAssign("dup/{x}", route("loadView", {{"caseID", "first {x}"}}));
    r.insertOrAssign("dup/{y}", route("loadView", {{"caseID", "second {y}"}}));
    // Parentheses, plus and brackets would mean something else in a regular expression: read that
    // way, the pattern would accept "report11/x", which the test expects to be refused.
    r.insertOrAssign("report(1+1)/[x]", route("loadView", {{"caseID", "literal"}}));
    r.insertOrAssign("cases/my-open-work", route("showView", {{"page", "qxWork"}}));
    return info;
}

// Hands out the same shared table on each call, as a source does once the table has arrived.
RoutingInfoSource source(std::shared_ptr<const RoutingInfo> table) {
    return [table] { return table; };
}

constexpr const char* kApp = "https://srv.example/kxweb/KXAuth/app/Sales";

// An empty expected value means that the URL leads to no task, which is an ordinary result and not
// an error.
struct RouteCase {
    std::string url;
    std::optional<RoutedTask> expected;
};

TEST(UrlResolverAurivo, BuildsTheApplicationAndCaseApiUrls) {
    UrlResolverAurivo resolver(source(sampleTable()), "https://srv.example/kxweb", "Sales");
    EXPECT_EQ(resolver.appUrl().absoluteString(), kApp);
    // The segments are joined by "/" below the application's own URL, after the fixed API path.
    EXPECT_EQ(resolver.ztEndpoint({"cases", "C-12"}).absoluteString(),
              std::string(kApp) + "/api/application/v2/cases/C-12");
}

TEST(UrlResolverAurivo, RoutesUrlsOfTheApplication) {
    const std::string app = kApp;
    // The bare application URL counts as "home". A landing page keeps its query and gets
    // noPortal=true at the end: "/?x=1" becomes "/home?x=1&noPortal=true". Its title comes from
    // the last part of the path, so "my-open-work" reads "My open work". A trailing slash is
    // dropped and escapes are decoded before matching; an escape that cannot be decoded, such as
    // %ZZ, gives no task.
    const RouteCase cases[] = {
        {app, LandingPageRoute{app + "/home?noPortal=true", "Home"}},
        {app + "/?x=1", LandingPageRoute{app + "/home?x=1&noPortal=true", "Home"}},
        {"https://other.example/kxweb/KXAuth/app/Sales/case/C-1", std::nullopt},
        {"https://srv.example/kxweb/KXAuth/app/Other/case/C-1", std::nullopt},
        // No placeholders wins over the earlier case/{id}.
        {app + "/case/new", CreateCaseRoute{"ORG-W", ""}},
        {app + "/case/C-12/", OpenCaseRoute{"ORG-W C-12", std::nullopt}},
        {app + "/case/C%2012", OpenCaseRoute{"ORG-W C 12", std::nullopt}},
        {app + "/create/ORG-X", CreateCaseRoute{"ORG-X", ""}},
        {app + "/flow/ORG-X", CreateCaseRoute{"ORG-X", "qxFlow"}},
        {app + "/broken/create", std::nullopt},
        {app + "/half/7", std::nullopt},
        {app + "/assignment/C-1/A-2", OpenCaseRoute{"C-1", "A-2"}},
        {app + "/item/W-7", OpenCaseRoute{"W-7", std::nullopt}},
        {app + "/dup/z", OpenCaseRoute{"first z", std::nullopt}},
        {app + "/cases/my-open-work?q=1",
         LandingPageRoute{app + "/cases/my-open-work?q=1&noPortal=true", "My open work"}},
        {app + "/unknown/path", std::nullopt},
        // Literal text of a pattern is matched literally, never as regular-expression syntax.
        {app + "/report%281%2B1%29/%5Bx%5D", OpenCaseRoute{"literal", std::nullopt}},
        {app + "/report11/x", std::nullopt},
        {app + "/case/%ZZ", std::nullopt},
    };
    UrlResolverAurivo resolver(source(sampleTable()), "https://srv.example/kxweb", "Sales");
    for (const RouteCase& c : cases)
        EXPECT_EQ(resolver.routedTask(c.url), c.expected) << c.url;
}

TEST(UrlResolverSkyramp, RoutesOnlyUrlsStartingWithTheRuntimeUrl) {
    UrlResolverSkyramp resolver(source(sampleTable()), "https://cloud.example/rt/Sales",
                                "https://api.example/zt");
    // In this mode the API has a base URL of its own, so the runtime URL does not appear in the
    // endpoint.
    EXPECT_EQ(resolver.ztEndpoint({"cases"}).absoluteString(),
              "https://api.example/zt/api/application/v2/cases");
    EXPECT_EQ(resolver.routedTask("https://cloud.example/rt/Sales/case/C-3"),
              (std::optional<RoutedTask>(OpenCaseRoute{"ORG-W C-3", std::nullopt})));
    // The prefix is compared as text, so a host written in capitals is not recognised, although
    // host names do not depend on case.
    EXPECT_EQ(resolver.routedTask("https://CLOUD.example/rt/Sales/case/C-3"), std::nullopt);
    EXPECT_EQ(resolver.routedTask("https://cloud.example/other/case/C-3"), std::nullopt);
}

TEST(UrlResolver, RefusesBadUrlsAndRoutingBeforeTheTableArrives) {
    // The addresses are checked in the constructor. The null source does no harm there, because it
    // is not called before something is routed.
    EXPECT_THROW(UrlResolverAurivo(nullptr, "not a url", "Sales"), IllegalArgumentException);
    EXPECT_THROW(UrlResolverSkyramp(nullptr, "https://ok.example", "::"), IllegalArgumentException);
    // The source exists but has no table yet. Routing throws in that state, so a caller can tell
    // "not loaded" from "no route", which is an empty result.
    UrlResolverAurivo resolver([] { return std::shared_ptr<const RoutingInfo>(); },
                               "https://srv.example", "Sales");
    EXPECT_THROW(resolver.routedTask(resolver.appUrl().absoluteString() + "/case/C-1"),
                 IllegalStateException);
}

// Collects what routing logs during one test. The sink is global and captures this fixture, so it
// has to be taken out again before the fixture is destroyed.
class RoutingLog : public ::testing::Test {
  protected:
    void SetUp() override {
        setRoutingLogSink([this](RoutingLogLevel level, const std::string& message) {
            std::lock_guard lock(mutex_);
            lines_.emplace_back(level, message);
        });
    }
    // Null returns routing to the engine's logger and drops the pointer to this fixture.
    void TearDown() override { setRoutingLogSink(nullptr); }
    // Returns a copy made under the lock, so a test can look through it while the sink goes on
    // adding lines.
    std::vector<std::pair<RoutingLogLevel, std::string>> lines() {
        std::lock_guard lock(mutex_);
        return lines_;
    }

  private:
    std::mutex mutex_;
    std::vector<std::pair<RoutingLogLevel, std::string>> lines_;
};

TEST_F(RoutingLog, AHostilePatternStopsAtTheMatchLimitAndOtherRoutesStillRoute) {
    RoutingInfo info;
    // As a regular expression this would backtrack heavily; as a route it is plain text and
    // matches only the path that spells it out, which the test tries further down.
    info.routes.insertOrAssign("(a+)+$", route("loadView", {{"caseID", "regex"}}));
    info.routes.insertOrAssign("{a}{b}{c}{d}{e}{f}{g}{h}{i}{j}{k}{l}!",
                               route("loadView", {{"caseID", "{a}"}}));
    info.routes.insertOrAssign("home", route("showView", {}));
    const URL app = *URL::make("https://srv.example/app");

    // Twelve adjacent placeholders and a final "!" that never comes last.
    const std::string hostile = std::string(60, 'a') + "!b";
    EXPECT_EQ(task(info, app, hostile), std::nullopt);
    ASSERT_FALSE(lines().empty());
    EXPECT_EQ(lines().front().first, RoutingLogLevel::warning);
    EXPECT_NE(lines().front().second.find("limit"), std::string::npos) << lines().front().second;

    // Thirteen characters for the same pattern: each placeholder takes exactly one letter and "!"
    // comes last, so {a} is "a". The limit that stopped the path above does not shut the route off
    // for paths that fit.
    EXPECT_EQ(task(info, app, "abcdefghijkl!"),
              (std::optional<RoutedTask>(OpenCaseRoute{"a", std::nullopt})));
    EXPECT_EQ(task(info, app, "(a+)+$"),
              (std::optional<RoutedTask>(OpenCaseRoute{"regex", std::nullopt})));
    // An empty path is the application's own URL and goes to the home route, which gives a task
    // even though its payload is empty.
    EXPECT_TRUE(task(info, app, ""));
}

TEST(CompiledRoutes, AreReusedForAnEqualTableAndRebuiltForAnother) {
    const auto table = sampleTable();
    const auto first = CompiledRoutes::forTable(*table);
    // A copy is another object with equal contents. Getting the same compilation back shows that
    // the lookup compares contents when it is given a reference.
    EXPECT_EQ(CompiledRoutes::forTable(RoutingInfo(*table)), first);

    RoutingInfo other = *table;
    other.routes.insertOrAssign("extra/{id}", route("loadView", {{"caseID", "{id}"}}));
    const auto second = CompiledRoutes::forTable(other);
    EXPECT_NE(second, first);
    // The patterns keep the order of the table, so the route added last is found at the end.
    EXPECT_EQ(second->patterns().back(), "extra/{id}");
}

TEST(CompiledRoutes, AreFoundByIdentityForASharedTableAndCaptureWholeCharacters) {
    const auto table = sampleTable();
    const auto first = CompiledRoutes::forTable(table);
    EXPECT_EQ(CompiledRoutes::forTable(table), first);
    EXPECT_EQ(CompiledRoutes::forTable(*table), first) << "an equal table shares the compilation";

    // The two paths below are the same text, once with escapes and once as raw UTF-8, so both must
    // give the same case ID. Its two wide characters take two and three bytes.
    const URL app = *URL::make(kApp);
    // Matched as bytes, a placeholder still takes multi-byte characters whole, encoded or not.
    for (const std::string path : {"case/C%C3%A9-%E2%82%AC", "case/C\xC3\xA9-\xE2\x82\xAC"})
        EXPECT_EQ(task(table, app, path), (std::optional<RoutedTask>(OpenCaseRoute{
                                              "ORG-W C\xC3\xA9-\xE2\x82\xAC", std::nullopt})))
            << path;
}

// A path is taken as it stands only while it is ASCII without "%"; either, wherever it lies, has
// the path decoded first.
TEST(CompiledRoutes, DecodeAPathWithAnEscapeOrAWideCharacterAnywhere) {
    const auto table = sampleTable();
    const URL app = *URL::make(kApp);
    const std::string id = "C-0123456789abcdefghij";
    // Puts the insertion at each place of the 22-character ID, both ends included, which makes 23
    // positions and 46 paths. For position 2, "case/C-%410123456789abcdefghij" must open the case
    // "ORG-W C-A0123456789abcdefghij". A scan that overlooked one position would leave the escape
    // in the ID.
    for (std::size_t at = 0; at <= id.size(); ++at) {
        for (const auto& [inserted, decoded] :
             {std::pair<std::string, std::string>{"%41", "A"}, {"\xC3\xA9", "\xC3\xA9"}}) {
            const std::string path = "case/" + id.substr(0, at) + inserted + id.substr(at);
            const std::string caseId = "ORG-W " + id.substr(0, at) + decoded + id.substr(at);
            EXPECT_EQ(task(table, app, path),
                      (std::optional<RoutedTask>(OpenCaseRoute{caseId, std::nullopt})))
                << path;
        }
    }
}

// Routes too many for one pattern are tried one by one, in the same order.
TEST(CompiledRoutes, RouteATableTooLargeForOnePatternInTheSameOrder) {
    auto table = std::make_shared<RoutingInfo>();
    // Three routes for each of 1500 areas make 4500 patterns.
    constexpr int kRoutes = 1500;
    for (int i = 0; i < kRoutes; ++i) {
        const std::string area = "area" + std::to_string(i);
        table->routes.insertOrAssign(area + "/item/{id}",
                                     route("loadView", {{"caseID", "I {id}"}}));
        table->routes.insertOrAssign(area + "/item/{caseType}-{id}",
                                     route("loadView", {{"caseID", "T {caseType} {id}"}}));
        // Added last in its area but wins for "item/new", since a pattern without placeholders
        // goes before the two above even in a table of this size.
        table->routes.insertOrAssign(area + "/item/new",
                                     route("createWork", {{"caseTypeID", area}}));
    }
    const std::shared_ptr<const RoutingInfo> shared = table;
    const URL app = *URL::make(kApp);
    // The first area, one near the start and the last one, so that a lookup which stops early or
    // loses the end of the table is noticed.
    for (const int i : {0, 17, kRoutes - 1}) {
        const std::string area = "area" + std::to_string(i);
        EXPECT_EQ(task(shared, app, area + "/item/new"),
                  (std::optional<RoutedTask>(CreateCaseRoute{area, ""})));
        // "W-7" fits both {id} and {caseType}-{id}. The earlier route wins with "I W-7"; the later
        // one would have given "T W 7".
        EXPECT_EQ(task(shared, app, area + "/item/W-7"),
                  (std::optional<RoutedTask>(OpenCaseRoute{"I W-7", std::nullopt})));
    }
    // The areas end at 1499, so this path is just past the last one.
    EXPECT_EQ(task(shared, app, "area1500/item/W-7"), std::nullopt);
}

// A shared table's tasks are worked out once from its payloads; routing by them gives what
// routing by the payloads gives (the same table by reference), whatever braces the entries and
// the paths hold.
TEST(CompiledRoutes, ASharedTableRoutesAsItsPayloadsSay) {
    auto table = std::make_shared<RoutingInfo>();
    auto& r = table->routes;
    // Fifteen payload texts: placeholders that repeat, that the pattern lacks, or that are nested
    // or left open, stray braces, plain text and the empty string. Tasks prepared in advance must
    // treat each as a replacement in the payload would.
    const std::vector<std::string> entries = {
        "ORG-W {id}", "{id}{id}",    "{id}-{other}", "{missing}/{id}", "{na{id}", "{x {id}",
        "x{",         "{",           "}{id}",        "{{id}}",         "{id",     "plain",
        "",           "{other}{id}", "{ {id} }"};
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const std::string n = std::to_string(i);
        r.insertOrAssign("one" + n + "/{id}", route("loadView", {{"caseID", entries[i]}}));
        r.insertOrAssign(
            "two" + n + "/{id}/{other}",
            route("openAssignment", {{"caseID", entries[i]}, {"assignmentID", "{other}"}}));
        r.insertOrAssign("make" + n + "/{na}/{id}",
                         route("createWork", {{"caseTypeID", entries[i]}, {"processID", "{na}"}}));
        // The pattern captures the same name twice, so both ways must agree on which value takes
        // effect.
        r.insertOrAssign("same" + n + "/{id}/{id}", route("loadView", {{"caseID", entries[i]}}));
        // A value that ends a "{na" of the entry makes "{na}" for the argument replaced after it.
        r.insertOrAssign("after" + n + "/{id}/{na}", route("loadView", {{"caseID", entries[i]}}));
    }
    r.insertOrAssign("brace/{a{b}", route("loadView", {{"caseID", "{a{b}-{b}"}}));
    // This route and the next lack a field that their task needs, so both ways have to agree on
    // giving no task as well.
    r.insertOrAssign("absent/{id}", route("openAssignment", {{"caseID", "{id}"}}));
    r.insertOrAssign("none/{id}", route("createWork", {{"processID", "{id}"}}));
    // Holds a number beside the text. If such an entry makes the cast fail, it has to fail in both
    // ways.
    r.insertOrAssign(
        "number/{id}",
        RoutingInfo::Route{"loadView", SerializablePage::make({{"caseID", StringPrimitive("{id}")},
                                                               {"count", IntPrimitive{7}}})});
    const std::shared_ptr<const RoutingInfo> shared = table;
    const URL app = *URL::make(kApp);
    // Tells three outcomes apart: an empty outer optional is a failed cast, an empty inner one is
    // no task, and otherwise there is a task. The table parameter is generic because the tests
    // pass it both as a reference and as a shared pointer.
    const auto routed = [&](const auto& by, const std::string& path) {
        try {
            return std::optional<std::optional<RoutedTask>>(task(by, app, path));
        } catch (const TypeCastException&) {
            return std::optional<std::optional<RoutedTask>>();
        }
    };
    std::size_t direct = 0;
    // Values that can be confused with the syntax itself. The last one turns into "{id}" only when
    // the path is decoded.
    for (const std::string value :
         {"7", "W-7", "{id}", "{other}", "a}", "}", "{na", "}{", "%7Bid%7D"}) {
        std::vector<std::string> paths = {"brace/" + value, "absent/" + value, "none/" + value,
                                          "number/" + value};
        for (std::size_t i = 0; i < entries.size(); ++i) {
            const std::string n = std::to_string(i);
            for (const std::string& path :
                 {"one" + n + "/" + value, "two" + n + "/" + value + "/x" + value,
                  "make" + n + "/" + value + "/y", "same" + n + "/" + value + "/z",
                  "after" + n + "/" + value + "/q"})
                paths.push_back(path);
        }
        for (const std::string& path : paths) {
            const auto byPayload = routed(*table, path);
            EXPECT_EQ(routed(shared, path), byPayload) << path;
            // Counts the paths that gave a task, leaving out failed casts and paths without one.
            direct += byPayload && *byPayload;
        }
    }
    // Nine values with 79 paths each, 4 and 15 times 5, make 711 comparisons. Without this lower
    // bound the test would also pass if both ways found nothing at all.
    EXPECT_GT(direct, 200u) << "most paths route";
}

TEST(RouteRegex, TakesPlaceholdersInOrderAndTreatsStrayBracesAsText) {
    // The last brace is never closed, so it is text that the path has to repeat: "a/1/2/{" matches
    // and "a/1/2/3" does not.
    const auto regex = RouteRegex::make("a/{x}/{y}/{");
    ASSERT_TRUE(regex);
    EXPECT_EQ(regex->argumentNames(), (std::vector<std::string>{"x", "y"}));
    EXPECT_EQ(regex->match("a/1/2/{"), (std::vector<std::string>{"1", "2"}));
    EXPECT_EQ(regex->match("a/1/2/3"), std::nullopt);
    EXPECT_EQ(regex->match("a/1/x/2/{"), std::nullopt);  // a placeholder never spans "/"
    // Braces without a name are text too. The match succeeds with an empty list, which is not the
    // same as the empty optional of a failed match.
    EXPECT_EQ(RouteRegex::make("{}")->match("{}"), std::vector<std::string>{});
}

TEST(ResolvePayload, ReplacesCapturedArgumentsAndLeavesOthers) {
    const auto r = route("loadView", {{"caseID", "{caseType}-{id}"}, {"other", "{missing}/{id}"}});
    // The names captured from the path are replaced wherever they stand in the payload. A name
    // that was not captured keeps its braces, so "{missing}/{id}" becomes "{missing}/7".
    const auto resolved = resolvePayload(r, {{"caseType", "W"}, {"id", "7"}});
    EXPECT_EQ(*resolved.get("caseID"), "W-7");
    EXPECT_EQ(*resolved.get("other"), "{missing}/7");

    // An entry that is not a string is refused with an exception, even when there are no arguments
    // to put in.
    RoutingInfo::Route numeric{"loadView", SerializablePage::make({{"caseID", IntPrimitive{7}}})};
    EXPECT_THROW(resolvePayload(numeric, {}), TypeCastException);
}

TEST_F(RoutingLog, BuildsTheSemanticUrlOfACase) {
    RoutingInfo info;
    info.routes.insertOrAssign("other", route("showView", {}));
    // The way back: the payload text is matched against the case ID, and what {workID} captures is
    // put into the route's path. "org.app-work C-12" gives "C-12" and so "/case/C-12". Upper and
    // lower case do not matter, either in the ID or in the route key, which is written here with a
    // capital.
    info.routes.insertOrAssign("case/{workID}",
                               route("OpenWorkByHandle", {{"caseID", "ORG.APP-WORK {workID}"}}));
    const URL app = *URL::make(kApp);

    EXPECT_EQ(semanticUrlForOpenWorkByHandle(info, app, "org.app-work C-12"),
              URL::make(std::string(kApp) + "/case/C-12"));
    // "." is text, not any character.
    EXPECT_EQ(semanticUrlForOpenWorkByHandle(info, app, "orgXapp-work C-12"), std::nullopt);
    // One line for two calls: the successful one logs nothing.
    ASSERT_EQ(lines().size(), 1u);
    EXPECT_EQ(lines()[0].second,
              "Could not create semantic link for case: orgXapp-work C-12. Cannot find "
              "'openWorkByHandle' route with payload.caseID: orgXapp-work C-12 {workID}. Most "
              "probably routing table is outdated.");

    // The path also needs {tab}, which the payload cannot supply. The route is found but its URL
    // cannot be completed, and that is an exception, not the empty result of a missing route.
    RoutingInfo stray;
    stray.routes.insertOrAssign("case/{workID}/{tab}",
                                route("openWorkByHandle", {{"caseID", "W {workID}"}}));
    try {
        semanticUrlForOpenWorkByHandle(stray, app, "W C-1");
        FAIL() << "expected a failed requirement";
    } catch (const IllegalArgumentException& e) {
        EXPECT_STREQ(e.what(), "Failed requirement.");
    }
}

TEST_F(RoutingLog, BuildsTheSemanticUrlOfAPage) {
    UrlResolverAurivo resolver(source(sampleTable()), "https://srv.example/kxweb", "Sales");
    EXPECT_EQ(resolver.semanticUrlForShowView(resolver.appUrl(), "HomePage", "Data-Portal"),
              URL::make(std::string(kApp) + "/home?noPortal=true"));
    // The table has a route for this page but without a page class, so asking for it with one
    // finds nothing. The page and its class have to match together.
    EXPECT_EQ(resolver.semanticUrlForShowView(resolver.appUrl(), "qxWork", "Data-Portal"),
              std::nullopt);
    ASSERT_EQ(lines().size(), 1u);
    EXPECT_EQ(lines()[0].second, "Route not found for page: qxWork, pageClass: Data-Portal");
}

}  // namespace
}  // namespace orvane

namespace orvane {
namespace {

TEST(UrlResolverAurivo, TurnsACaseUrlIntoTheTaskThatOpensTheCaseOnTheVisibleStack) {
    UrlResolverAurivo resolver(source(sampleTable()), "https://srv.example/kxweb", "Sales");
    const auto open = resolver.applicationTask(std::string(kApp) + "/assignment/C-7/A-2");
    ASSERT_TRUE(open);
    const auto* seed = open->as<SeedTaskComposed>();
    ASSERT_NE(seed, nullptr);
    EXPECT_EQ(seed->viewId.navigationId(), STACKLESS_NAV_ID);
    EXPECT_FALSE(seed->viewId.isRoot());
    // The case to load and the assignment to open in it travel apart: the request names C-7, and
    // the action that runs after the start names C-7 and A-2.
    EXPECT_EQ(seed->requestParams, (std::optional<SeedRequestParams>(SeedRequestCase{"C-7"})));
    EXPECT_EQ(seed->postInitAction,
              (std::optional<CaseAction>(CaseActionOpenAssignment{"C-7", "A-2"})));
    EXPECT_TRUE(seed->visible && seed->ensureFormIsClosed);

    // A creation route becomes a task that opens a form. Case type and process come from the
    // route's payload, "{caseType}" filled from the path and "qxFlow" fixed in the table.
    EXPECT_EQ(resolver.applicationTask(std::string(kApp) + "/flow/Org-Order"),
              (std::optional<ApplicationTask>(ApplicationTask{
                  OpenFormTask{FormOpenCreateCase{"Org-Order", "qxFlow", nullptr}, true}})));
    const auto page = resolver.applicationTask(std::string(kApp) + "/cases/my-open-work?x=1");
    ASSERT_TRUE(page && page->as<SeedTaskComposed>());
    EXPECT_EQ(page->as<SeedTaskComposed>()->title, "My open work");
    // A URL that belongs to another server gives no task, just as it gives no route.
    EXPECT_EQ(resolver.applicationTask("https://other.example/kxweb/KXAuth/app/Sales/case/C-1"),
              std::nullopt);
}

TEST(ZtRelativePath, FillsTheRouteMetaPathOfEachTargetAndRefusesTheRest) {
    RoutingInfo info;
    const auto meta = [](std::string endpoint) {
        return RoutingInfo::RouteMeta{std::nullopt, {std::move(endpoint), "GET", {}}};
    };
    // This endpoint carries the API prefix and the two below do not. The result is relative to the
    // API in each case, so the prefix has to be cut off: the first expected path starts with
    // "/cases".
    info.routesMeta.insertOrAssign("caseWideActions",
                                   meta("/api/application/v2/cases/{caseID}/actions/{actionID}"));
    info.routesMeta.insertOrAssign("openProcessAction",
                                   meta("/cases/{caseID}/processes/{actionID}"));
    info.routesMeta.insertOrAssign("refreshCaseData",
                                   meta("/cases/{ID}/actions/{actionID}/refresh"));

    EXPECT_EQ(ztRelativePath(info, FormActionCaseWide{"Approve", "C-12", "Approve"}),
              "/cases/C-12/actions/Approve");
    // The last part is the process, "qxStart", and not the action's name, "Start", even though the
    // placeholder is called {actionID}.
    EXPECT_EQ(ztRelativePath(info, FormActionOpenProcess{"Start", "C-12", "qxStart"}),
              "/cases/C-12/processes/qxStart");
    EXPECT_EQ(ztRelativePath(info, FormActionCaseRefresh{"Approve", "C-12"}),
              "/cases/C-12/actions/Approve/refresh");
    try {
        ztRelativePath(info, FormActionAssignment{"A-1", "Review", "/assignments/A-1"});
        ADD_FAILURE() << "an assignment has no route meta";
    } catch (const IllegalStateException& error) {
        EXPECT_STREQ(error.what(), "Cannot find appropriate route meta in the routing table.");
    }
    // Now an entry that looks suitable exists under another key. The assignment is still refused,
    // but with a different exception: first the meta was missing, here the target itself is turned
    // down.
    info.routesMeta.insertOrAssign("not-relevant", meta("/assignments/{ID}"));
    EXPECT_THROW(ztRelativePath(info, FormActionAssignment{"A-1", "Review", "/assignments/A-1"}),
                 IllegalArgumentException);
}

}  // namespace
}  // namespace orvane
