// One Injector per application: shared services made once on first read and published by
// compare-and-set, values taken when a component binds them, replaceable factory slots, and the
// context and use-case registry whose members are made once under their own lock.

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "LoopbackServer/BoundedWait.h"
#include "Orvane/Application/Injection/Context.h"
#include "Orvane/Application/Injection/Injector.h"
#include "Orvane/Application/Injection/UseCases.h"
#include "Orvane/Application/UrlResolver.h"
#include "Orvane/CaseAPI/ZT.h"
#include "Orvane/CaseClient/OfflineAurivoZTClient.h"
#include "Orvane/CaseClient/OnlineZTClient.h"
#include "Orvane/CaseClient/Repository.h"
#include "Orvane/Engine/ApplicationTasks.h"
#include "Orvane/Http/HttpClientBuilder.h"
#include "Orvane/OfflineAPI/NZTIO.h"
#include "Orvane/Tests/Host/HostDoubles.h"
#include "Orvane/Tests/OfflineAPI/StoreBridgeDouble.h"

namespace orvane {

// Use cases only declared by the registry get a body here, so tests can tell instances apart.
class FetchOperatorDetails {
  public:
    explicit FetchOperatorDetails(std::string variant) : variant(std::move(variant)) {}
    virtual ~FetchOperatorDetails() = default;
    std::string variant;
};
// Empty bodies are enough for these two: the tests compare their instances by pointer and look at
// nothing inside.
class ParseListItems {};
class FetchDeferLoad {};

namespace {

// The defaults describe an online application on the platform server. A test changes only the
// fields it is about; the runtime and API URLs start empty because they belong to the skyramp
// mode.
struct Settings {
    std::optional<std::string> serverUrl = "https://server.example/kxweb/KXAuth";
    std::optional<std::string> appName = "OrderApp";
    std::optional<std::string> channelId = "MobileChannel";
    bool offlineEnabled = false;
    bool skyramp = false;
    std::optional<std::string> portal;
    std::optional<std::string> runtimeUrl;
    std::optional<std::string> ztApiUrl;
    std::shared_ptr<NZTIOClientStoreBridge> bridge;
};

// Each call makes a separate Injector with its own authorization helper, task subject and
// lifecycle, so two injectors in one test share none of these.
std::shared_ptr<Injector> makeInjector(Settings settings = {}) {
    return std::make_shared<Injector>(
        settings.serverUrl, settings.appName, settings.channelId, settings.offlineEnabled,
        settings.skyramp, settings.portal, settings.runtimeUrl, settings.ztApiUrl, nullptr,
        std::make_shared<testing::FakeAuthorizationHelper>(), settings.bridge,
        std::make_shared<ApplicationTaskSubject>(), std::make_shared<LifecycleImpl>());
}

// A component that binds its members in its constructor, as the engine's components do.
struct Component {
    // Binding happens here, reading later. The context and the use cases are not made until get()
    // is called on the member, while the builder is taken during this constructor.
    explicit Component(Injector& injector)
        : context(injector.inject<Context>()),
          useCases(injector.inject<UseCases>()),
          builder(injector.inject<HttpClientBuilder>()) {}
    Injected<Context> context;
    Injected<UseCases> useCases;
    Injected<HttpClientBuilder> builder;
};

// Turns a failure into one comparable string, such as "IllegalStateException: not yet", so that a
// test checks type and text together. A missing message counts as empty text. An exception that is
// not a Throwable passes through and fails the test.
std::string failureOf(const std::function<void()>& action) {
    try {
        action();
    } catch (const Throwable& error) {
        return std::string(error.name()) + ": " + error.message().value_or("");
    }
    return "no failure";
}

TEST(Injector, SharesOneContextPerInjectorCreatedOnFirstRead) {
    auto injector = makeInjector();
    int made = 0;
    // Counts its runs, so the test can tell binding from reading: the count stays 0 after two
    // components have bound the context and is 1 after both have read it.
    injector->contextInjector = [&made](Injector& owner) -> std::shared_ptr<Context> {
        ++made;
        return std::make_shared<ContextImpl>(owner, ContextServiceFactories{});
    };
    Component first(*injector);
    Component second(*injector);
    EXPECT_EQ(made, 0);

    EXPECT_EQ(first.context.get(), second.context.get());
    EXPECT_EQ(made, 1);

    auto other = makeInjector();
    EXPECT_NE(Component(*other).context.get(), first.context.get());
    // Values are taken at binding time: every component gets a new HTTP client builder.
    EXPECT_NE(first.builder.get(), second.builder.get());
    // The comparison above would also hold if one of the two were null, hence this check.
    EXPECT_NE(first.builder.get(), nullptr);
}

TEST(Injector, AFailedFactoryLeavesTheCellEmptyAndTheNextReadTriesAgain) {
    auto injector = makeInjector();
    int attempts = 0;
    // Throws on the first run and succeeds on the second. The first get() passes the exception on,
    // the second makes the registry, and the third finds it in the cell, which is why attempts
    // ends at 2 and not 3.
    injector->registerFactory<UseCases>([&]() -> std::shared_ptr<UseCases> {
        if (++attempts == 1)
            throw IllegalStateException("not yet");
        return std::make_shared<UseCasesImpl>(*makeInjector(), nullptr);
    });
    Injected<UseCases> member = injector->inject<UseCases>();
    EXPECT_EQ(failureOf([&] { member.get(); }), "IllegalStateException: not yet");
    auto registry = member.get();
    EXPECT_EQ(attempts, 2);
    EXPECT_EQ(member.get(), registry);
}

TEST(Injector, ConcurrentFirstReadsShareTheFirstPublishedObject) {
    auto injector = makeInjector();
    std::atomic<int> made{0};
    TestGate bothInside;
    std::atomic<int> inside{0};
    // The gate forces the overlap. The first thread waits inside the factory until the second has
    // entered as well, so neither can publish its object before both are making one. Were
    // factories run under a lock of the Injector, the second thread could not get in to open the
    // gate.
    injector->registerFactory<DispatcherProvider>([&]() -> std::shared_ptr<DispatcherProvider> {
        ++made;
        if (++inside == 2)
            bothInside.open();
        bothInside.wait();
        return std::make_shared<DispatcherProvider>();
    });
    // Both threads read through this one member. Each writes its own result variable, and the main
    // thread looks at them only after the joins, which order those writes before the comparison.
    Injected<DispatcherProvider> member = injector->inject<DispatcherProvider>();
    std::shared_ptr<DispatcherProvider> a, b;
    std::thread first([&] { a = member.get(); });
    std::thread second([&] { b = member.get(); });
    first.join();
    second.join();
    // Both factories ran; one object won for both readers.
    EXPECT_EQ(made, 2);
    EXPECT_EQ(a, b);
    // A later read returns the published object too; the one that lost the race does not come
    // back.
    EXPECT_EQ(member.get(), a);
}

TEST(Injector, ReplacingASlotCountsOnlyWhileItsCellIsEmpty) {
    auto injector = makeInjector();
    Injected<Context> bound = injector->inject<Context>();
    // Replaced after binding, before the first read: the replacement makes the object.
    auto replacement = std::make_shared<ContextImpl>(*injector, ContextServiceFactories{});
    // The factory hands out an object the test already holds, so pointer equality proves that this
    // factory, and not the built-in one, filled the cell.
    injector->registerFactory<Context>([replacement] { return replacement; });
    EXPECT_EQ(bound.get(), replacement);
    // Replaced after the cell was filled: no effect.
    injector->registerFactory<Context>(
        [&] { return std::make_shared<ContextImpl>(*injector, ContextServiceFactories{}); });
    EXPECT_EQ(injector->inject<Context>().get(), replacement);

    // The task sink is replaced at once, also when it was read before.
    Injected<ApplicationTaskSink> sink = injector->inject<ApplicationTaskSink>();
    // Read once before the replacement. With a cell like the context's, this read would fix the
    // value, and the comparison with newSink below would fail.
    EXPECT_EQ(sink.get(), injector->applicationTaskSink());
    auto newSink = std::make_shared<ApplicationTaskSubject>();
    injector->registerFactory<ApplicationTaskSink>([newSink] { return newSink; });
    EXPECT_EQ(sink.get(), newSink);
}

TEST(Injector, ChoosesTheUrlResolverOfTheServerMode) {
    Settings cloud;
    cloud.skyramp = true;
    cloud.runtimeUrl = "https://runtime.example/";
    // The runtime URL is there but the API URL is not. Binding still succeeds, since the resolver
    // is made on the first read, and that read reports the missing value.
    auto missingApi = makeInjector(cloud);
    Injected<UrlResolver> resolver = missingApi->inject<UrlResolver>();
    EXPECT_EQ(failureOf([&] { resolver.get(); }),
              "IllegalArgumentException: Required value was null.");

    cloud.ztApiUrl = "https://api.example/";
    // The first get() gives the shared pointer, the second the raw pointer for the cast. The
    // temporary Injector lives until the end of the whole expression, so it is still there while
    // its resolver is made and examined.
    EXPECT_NE(
        dynamic_cast<UrlResolverSkyramp*>(makeInjector(cloud)->inject<UrlResolver>().get().get()),
        nullptr);
    EXPECT_NE(dynamic_cast<UrlResolverAurivo*>(makeInjector()->inject<UrlResolver>().get().get()),
              nullptr);

    // The routing table is read through the Injector's source, anew on every use.
    auto injector = makeInjector();
    // Made while the Injector has no routing source. That is no obstacle to construction; only
    // asking for the table fails. Once the source is set below, the same resolver returns the
    // table, so it cannot have kept an early copy of the source.
    auto platform = injector->inject<UrlResolver>().get();
    EXPECT_EQ(failureOf([&] { platform->routingInfo(); }),
              "IllegalStateException: Required value was null.");
    auto table = std::make_shared<RoutingInfo>();
    injector->routingInfoSource = [table] { return table; };
    EXPECT_EQ(platform->routingInfo(), table);
}

TEST(Injector, TheOfflineClientFallsBackToTheOnlineRoot) {
    EXPECT_NE(dynamic_cast<OnlineZTClient*>(makeInjector()->inject<ZTClient>().get().get()),
              nullptr);

    Settings offline;
    offline.offlineEnabled = true;
    offline.bridge = std::make_shared<testing::StoreBridgeDouble>();
    auto injector = makeInjector(offline);
    std::shared_ptr<ZT> fallback;
    // Receives the online root and the bridge from the settings and returns the online root
    // unchanged. Keeping it in fallback lets the test see both that the factory ran and that it
    // was given an online client to fall back to.
    injector->nztioFactory = [&](std::shared_ptr<ZT> online,
                                 std::shared_ptr<NZTIOClientStoreBridge> bridge,
                                 std::shared_ptr<NZTIOLogger>) {
        EXPECT_EQ(bridge, offline.bridge);
        fallback = online;
        return online;
    };
    auto client = injector->inject<ZTClient>().get();
    EXPECT_NE(dynamic_cast<OfflineAurivoZTClient*>(client.get()), nullptr);
    EXPECT_NE(fallback, nullptr);

    // Without a factory of its own, the offline client's root is the store's case API tree.
    auto byDefault = std::dynamic_pointer_cast<OfflineAurivoZTClient>(
        makeInjector(offline)->inject<ZTClient>().get());
    ASSERT_NE(byDefault, nullptr);
    EXPECT_NE(dynamic_cast<const NZTIO*>(byDefault->nztio().get()), nullptr);

    // Without a bridge, asking for it fails at once.
    EXPECT_EQ(failureOf([&] { makeInjector()->inject<NZTIOClientStoreBridge>(); }),
              "IllegalArgumentException: Required value was null.");
}

TEST(Injector, TheStorageReadsCasesTheWayOfTheServerMode) {
    auto platform = makeInjector()->inject<Storage>().get();
    EXPECT_NE(dynamic_cast<const StorageCaseAurivoFetcher*>(platform->caseFetcher().get()),
              nullptr);
    // Both cloud URLs are given, because the resolver of this mode cannot be made without the API
    // URL.
    Settings cloud;
    cloud.skyramp = true;
    cloud.runtimeUrl = "https://runtime.example/";
    cloud.ztApiUrl = "https://api.example/";
    auto skyramp = makeInjector(cloud)->inject<Storage>().get();
    EXPECT_NE(dynamic_cast<const StorageCaseSkyrampFetcher*>(skyramp->caseFetcher().get()),
              nullptr);
}

TEST(ContextImpl, MakesItsServicesOnFirstReadFromTheSharedOnes) {
    auto injector = makeInjector();
    std::vector<std::string> made;
    // Each shared factory writes its name when it runs, so the list shows which services were
    // made, in which order, and that none was made twice.
    injector->registerFactory<UrlResolver>([&]() -> std::shared_ptr<UrlResolver> {
        made.push_back("UrlResolver");
        return std::make_shared<UrlResolverAurivo>(nullptr, "https://s.example/", "A");
    });
    injector->registerFactory<UseCases>([&]() -> std::shared_ptr<UseCases> {
        made.push_back("UseCases");
        return std::make_shared<UseCasesImpl>(*injector, nullptr);
    });
    // A component that asked for the registry first shares it with the context.
    Injected<UseCases> early = injector->inject<UseCases>();
    auto registry = early.get();

    auto helperAtConstruction = injector->authorizationHelper();
    std::shared_ptr<AuthorizationHelper> handedToCaseManager;
    auto factories = std::make_shared<ContextServiceFactories>();
    factories->caseManager = [&](std::shared_ptr<AuthorizationHelper> helper,
                                 auto) -> std::shared_ptr<CaseManager> {
        // Stored before the throw: the factory makes no case manager, but the test can still
        // compare the helper it was given with the Injector's own.
        handedToCaseManager = helper;
        throw IllegalStateException("case manager unavailable");
    };
    // Starts with a text that is neither empty nor the expected channel, so a factory that did not
    // run cannot be mistaken for one that received the right value.
    std::optional<std::string> channelSeen = "unset";
    factories->applicationShell = [&](std::optional<std::string> channelId, auto, auto, bool,
                                      auto) -> std::shared_ptr<ApplicationShellService> {
        channelSeen = channelId;
        throw IllegalArgumentException(kRequiredValueWasNull);
    };
    injector->contextServiceFactories = factories;

    auto context = injector->inject<Context>().get();
    EXPECT_EQ(context->useCases(), registry);
    // Making the context and reading its registry has not touched the URL resolver, which waits
    // for the first service that needs it.
    EXPECT_EQ(made, std::vector<std::string>{"UseCases"});

    // The shell service's factory sees the channel id and the shared services made in order;
    // its failure leaves the member unset, and the next read tries again.
    for (int attempt = 0; attempt < 2; ++attempt) {
        EXPECT_EQ(failureOf([&] { context->applicationShell(); }),
                  "IllegalArgumentException: Required value was null.");
    }
    EXPECT_EQ(channelSeen, "MobileChannel");
    // The shell's factory ran twice, but the resolver appears once: it was made for the first
    // attempt and stayed in the Injector's cell although the shell itself failed.
    EXPECT_EQ(made, (std::vector<std::string>{"UseCases", "UrlResolver"}));

    EXPECT_EQ(failureOf([&] { context->caseManager(); }),
              "IllegalStateException: case manager unavailable");
    EXPECT_EQ(handedToCaseManager, helperAtConstruction);
    // A service with no factory in this build fails clearly.
    EXPECT_EQ(failureOf([&] { context->dataManager(); }),
              "IllegalStateException: No implementation of DataManager is configured for Injector");
}

TEST(UseCasesImpl, MakesEachMemberOnceAndChoosesTheVariantOfTheServerMode) {
    for (bool skyramp : {false, true}) {
        Settings settings;
        settings.skyramp = skyramp;
        auto injector = makeInjector(settings);
        auto factories = std::make_shared<UseCaseFactories>();
        std::atomic<int> rootBuilds{0};
        // Both variants are present in both rounds, so the one that comes back depends on the
        // server mode and not on which factory happens to be set.
        factories->fetchOperatorDetailsSkyramp = [](Injector&) {
            return std::make_shared<FetchOperatorDetails>("cloud");
        };
        factories->fetchOperatorDetailsAurivo = [](Injector&) {
            return std::make_shared<FetchOperatorDetails>("platform");
        };
        // The counter is atomic because either thread may be the one that runs this factory.
        factories->parseListItems = [&](Injector&) {
            ++rootBuilds;
            return std::make_shared<ParseListItems>();
        };
        factories->fetchDeferLoad = [] { return std::make_shared<FetchDeferLoad>(); };
        injector->useCaseFactories = factories;
        auto registry = injector->inject<UseCases>().get();

        EXPECT_EQ(registry->widget().fetchOperatorDetails()->variant,
                  skyramp ? "cloud" : "platform");
        EXPECT_NE(registry->widget().fetchDeferLoad(), nullptr);

        std::shared_ptr<ParseListItems> a, b;
        std::thread first([&] { a = registry->widget().parseListItems(); });
        std::thread second([&] { b = registry->widget().parseListItems(); });
        first.join();
        second.join();
        EXPECT_EQ(a, b);
        // One build, whether or not the threads overlapped, because the registry makes its members
        // under a lock. The Injector's own cells allow two factories to run and keep one result.
        EXPECT_EQ(rootBuilds, 1);
        EXPECT_EQ(failureOf([&] { registry->form().refresh(); }),
                  "IllegalStateException: No implementation of Refresh is configured for Injector");
    }
}

TEST(UseCasesImpl, AFailingFactoryLeavesItsMemberUnsetForTheNextRead) {
    auto injector = makeInjector();
    auto factories = std::make_shared<UseCaseFactories>();
    int attempts = 0;
    factories->parseListItems = [&](Injector&) -> std::shared_ptr<ParseListItems> {
        // Run 1 throws and run 2 makes the object; the third read returns it without a run, so
        // attempts stays at 2. The second read comes from the same thread, so it also shows that
        // the exception released the registry's lock.
        if (++attempts == 1)
            throw IllegalStateException("not ready");
        return std::make_shared<ParseListItems>();
    };
    injector->useCaseFactories = factories;
    auto registry = injector->inject<UseCases>().get();
    EXPECT_EQ(failureOf([&] { registry->widget().parseListItems(); }),
              "IllegalStateException: not ready");
    auto made = registry->widget().parseListItems();
    EXPECT_EQ(registry->widget().parseListItems(), made);
    EXPECT_EQ(attempts, 2);
}

}  // namespace
}  // namespace orvane
