#include <gtest/gtest.h>

#include <fstream>

#include "Platform/Foundation/Bundle.h"
#include "Platform/Foundation/BundleRegistration.h"
#include "Platform/Foundation/UserDefaults.h"
#include "TestSupport/TestSupport.h"
#include "VeltraMobileSDK/Sources/Core/VKTVeltra.h"

using Key = VKTVeltra::Key;
using Phase = VKTVeltra::ChangePhase;

namespace {

URL url(const char* text) {
    return *URL::make(text);
}

std::string text(const std::optional<URL>& value) {
    return value ? value->absoluteString() : "<absent>";
}

class VKTVeltraTest : public VeltraTest {
  protected:
    VKTVeltraTest() { UserDefaults::resetStandardUserDefaults(); }

    std::optional<std::string> storedHost() {
        return UserDefaults::standard()->stringForKey("VKTServerURL");
    }

    VKTVeltra veltra;
};

}  // namespace

TEST_F(VKTVeltraTest, FreshSettings) {
    EXPECT_EQ(veltra.targetServerVersion(), (VKTVersion{8, 5, 0}));
    EXPECT_FALSE(veltra.accessGroup() || veltra.portal() || veltra.channelId() ||
                 veltra.bundledAccessGroup() || veltra.navigationRule() || veltra.tenantHash() ||
                 veltra.applicationAlias());
    EXPECT_FALSE(veltra.serverURL() || veltra.runtimeURL() || veltra.serviceURL() ||
                 veltra.webURL() || veltra.webSessionURL());
    EXPECT_FALSE(veltra.orvaneUIMode() || veltra.debuggable() || veltra.skyrampMode());
    EXPECT_EQ(VKTVeltra::shared().get(), VKTVeltra::shared().get());
}

TEST_F(VKTVeltraTest, DerivedURLs) {
    struct Case {
        VKTVersion target;
        std::optional<std::string> alias, tenant;
        const char *service, *web, *webSession;
    };
    const Case cases[] = {
        {{8, 3, 0},
         {},
         {},
         "https://h.example/base/KXRestService",
         "https://h.example/base/KXAuth",
         "https://h.example/base/KXAuth/mobile"},
        {{8, 2, 9},
         {},
         {},
         "https://h.example/base/KXRestService",
         "https://h.example/base/KXMobileOAuth2",
         "https://h.example/base/KXMobileOAuth2"},
        {{8, 3, 0},
         "A",
         {},
         "https://h.example/base/KXRestService",
         "https://h.example/base/KXAuth/app/A",
         "https://h.example/base/KXAuth/app/A/mobile"},
        {{8, 2, 0},
         "A",
         {},
         "https://h.example/base/KXRestService",
         "https://h.example/base/KXMobileOAuth2/app/A",
         "https://h.example/base/KXMobileOAuth2/app/A"},
        {{8, 7, 0},
         "Claims",
         "t1",
         "https://h.example/base/KXRestService/t1",
         "https://h.example/base/KXAuth/app/Claims/t1/!STANDARD",
         "https://h.example/base/KXAuth/app/Claims/mobile/t1/!STANDARD"},
        {{8, 5, 0},
         "",
         "a b",
         "https://h.example/base/KXRestService/a%20b",
         "https://h.example/base/KXAuth/a%20b/!STANDARD",
         "https://h.example/base/KXAuth/mobile/a%20b/!STANDARD"},
        {{8, 5, 0},
         {},
         "a%2F",
         "https://h.example/base/KXRestService/a%2F",
         "https://h.example/base/KXAuth/a%2F/!STANDARD",
         "https://h.example/base/KXAuth/mobile/a%2F/!STANDARD"},
        {{8, 5, 0},
         {},
         "",
         "https://h.example/base/KXRestService",
         "https://h.example/base/KXAuth",
         "https://h.example/base/KXAuth/mobile"},
    };
    veltra.setServerURL(url("https://h.example/base"));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.web);
        veltra.setTargetServerVersion(c.target);
        veltra.setApplicationAlias(c.alias);
        veltra.setTenantHash(c.tenant);
        EXPECT_EQ(text(veltra.serviceURL()), c.service);
        EXPECT_EQ(text(veltra.webURL()), c.web);
        EXPECT_EQ(text(veltra.webSessionURL()), c.webSession);
    }
}

TEST_F(VKTVeltraTest, ServerAndRuntimeURLsKeepOnlyTheHostInTheUserDefaults) {
    veltra.setServerURL(url("https://server.example:8443/app"));
    EXPECT_EQ(storedHost(), "server.example");
    veltra.setServerURL(url("file:///local/path"));
    EXPECT_EQ(storedHost(), std::nullopt);
    veltra.setRuntimeURL(url("https://runtime.example:444/path/x?y=1"));
    EXPECT_EQ(storedHost(), "runtime.example");
    veltra.setRuntimeURL(std::nullopt);
    EXPECT_EQ(storedHost(), std::nullopt);
}

TEST_F(VKTVeltraTest, SkyrampModeStoresTheServiceURLAsGiven) {
    veltra.setServerURL(url("https://h.example"));
    veltra.setSkyrampMode(true);
    EXPECT_EQ(veltra.serviceURL(), std::nullopt);
    veltra.setServiceURL(url("https://zt.example/api/"));
    EXPECT_EQ(text(veltra.serviceURL()), "https://zt.example/api/");
    veltra.setSkyrampMode(false);
    EXPECT_EQ(text(veltra.serviceURL()), "https://h.example/KXRestService");
}

TEST_F(VKTVeltraTest, ObserversHearTheirKeyAndWhatDerivesFromIt) {
    std::vector<std::pair<Key, Phase>> heard;
    std::vector<ObservationToken> tokens;
    for (Key key :
         {Key::tenantHash, Key::serviceURL, Key::webURL, Key::webSessionURL, Key::serverURL}) {
        tokens.push_back(
            veltra.addObserver(key, [&](Key k, Phase p) { heard.emplace_back(k, p); }));
    }
    veltra.setTargetServerVersion({8, 2, 0});
    EXPECT_EQ(heard, (std::vector<std::pair<Key, Phase>>{{Key::webURL, Phase::willChange},
                                                         {Key::webSessionURL, Phase::willChange},
                                                         {Key::webURL, Phase::didChange},
                                                         {Key::webSessionURL, Phase::didChange}}));
    heard.clear();
    veltra.setDebuggable(true);
    veltra.setSkyrampMode(false);
    EXPECT_TRUE(heard.empty());
    veltra.setTenantHash("t");
    ASSERT_EQ(heard.size(), 8u);
    EXPECT_EQ(heard[0], std::make_pair(Key::tenantHash, Phase::willChange));
    EXPECT_EQ(heard[1], std::make_pair(Key::serviceURL, Phase::willChange));
    EXPECT_EQ(heard[4], std::make_pair(Key::tenantHash, Phase::didChange));
    EXPECT_EQ(heard[7], std::make_pair(Key::webSessionURL, Phase::didChange));
    EXPECT_EQ(VKTVeltra::keyName(Key::webSessionURL), "webSessionURL");

    heard.clear();
    tokens.clear();
    veltra.setServerURL(url("https://h.example"));
    EXPECT_TRUE(heard.empty());
}

TEST_F(VKTVeltraTest, SDKVersionsComeFromTheSDKBundle) {
    EXPECT_EQ(veltra.version(), (VKTVersion{0, 0, 0}));
    VKTVeltra other;
    auto folder = home().root() / "VeltraMobileSDK.bundle";
    std::filesystem::create_directories(folder);
    std::ofstream(folder / "Info.plist") << R"(<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE plist PUBLIC "-//Apple//DTD PLIST 1.0//EN" "http://www.apple.com/DTDs/PropertyList-1.0.dtd">
<plist version="1.0"><dict>
<key>CFBundleIdentifier</key><string>com.veltra.VeltraMobileSDK</string>
<key>CFBundleShortVersionString</key><string>1.2.0</string>
<key>CFBundleVersion</key><string>1.2.0.517</string>
</dict></plist>)";
    Bundle::registerBundle(Bundle::make(folder));
    EXPECT_EQ(other.version(), (VKTVersion{1, 2, 0}));
    EXPECT_EQ(other.version().description(), "1.2");
    EXPECT_EQ(other.buildVersion(), (VKTVersion{1, 2, 0}));
    // Read once: the first answer stays.
    EXPECT_EQ(veltra.version(), (VKTVersion{0, 0, 0}));
    bundle_registration::unregister(folder);
}

using VKTVeltraDeathTest = VKTVeltraTest;

TEST_F(VKTVeltraDeathTest, SkyrampRulesArePreconditions) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The three rules share an empty message, so each statement makes exactly one call and the
    // state it needs is set up outside it.
    const char* emptyPrecondition = "Precondition failed: : file .*VKTVeltra\\.cpp, line [0-9]+\\.";
    veltra.setSkyrampMode(true);
    EXPECT_DEATH(veltra.setPortal("p"), emptyPrecondition);
    EXPECT_DEATH((void)veltra.webSessionURL(),
                 "Precondition failed: API not accessible with Skyramp mode\\.: file");
    veltra.setSkyrampMode(false);
    EXPECT_DEATH(veltra.setServiceURL(url("https://zt.example")), emptyPrecondition);
    veltra.setApplicationAlias("a");
    EXPECT_DEATH(veltra.setSkyrampMode(true), emptyPrecondition);
    veltra.setApplicationAlias(std::nullopt);
    veltra.setSkyrampMode(true);
    veltra.setPortal(std::nullopt);  // absent is always allowed
}
