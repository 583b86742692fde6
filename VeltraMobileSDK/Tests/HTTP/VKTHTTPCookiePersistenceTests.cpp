/*
 * Follows the server host's cookies from the cookie storage into the keychain and back. The
 * fixture sets the server URL and starts observing the shared storage; changes are then copied
 * once the test clock has passed a quiet period and the main queue has run. Restoring is checked
 * by reading the keychain into a fresh, empty storage, and at the end by a second process. The
 * server URL, the ephemeral cookie names and the shared storage are process-wide, so tests have to
 * put them back.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include "Platform/Foundation/RunLoop.h"
#include "Platform/Foundation/UserDefaults.h"
#include "VeltraMobileSDK/Sources/Authentication/VKTKeychain.h"
#include "VeltraMobileSDK/Sources/HTTP/VKTHTTPCookieStorageAdditions.h"
#include "VeltraMobileSDK/Tests/HTTP/HTTPTestSupport.h"

namespace {

// The fixture's server URL and the default cookie domain both use this host, and the expected
// keychain accounts below spell it out, so they change together.
constexpr const char* serverHost = "cases.example";

// The path is fixed to "/", which supplies the last slash of the stored key. No expiry is set.
HTTPCookiePtr cookie(const std::string& name, const std::string& value,
                     const std::string& domain = serverHost) {
    return HTTPCookie::make({{HTTPCookiePropertyKey::name, name},
                             {HTTPCookiePropertyKey::value, value},
                             {HTTPCookiePropertyKey::domain, domain},
                             {HTTPCookiePropertyKey::path, std::string("/")}});
}

// Reads every item under the cookie service; the limit is set so that the result isn't confined to
// one match. An Error from the lookup counts as no copies, so callers can simply test for an empty
// vector.
std::vector<VKTKeychainItem> storedCopies() {
    VKTKeychainQuery query(VKTKeychainItem::Class::genericPassword,
                           {{VKTKeychainItem::Attribute::service, VKTStoredCookiesService}});
    query.setLimit(VKTKeychainQuery::Limit::all());
    try {
        return VKTKeychain::find(query);
    } catch (const Error&) {
        return {};
    }
}

// Looks a copy up by its stored cookie key. at() throws if an item has no account attribute, so
// items added by hand in these tests need one.
std::optional<std::string> storedValue(const std::string& account) {
    for (const auto& item : storedCopies()) {
        if (item.attributes().at(VKTKeychainItem::Attribute::account) == account && item.value())
            return std::string(item.value()->begin(), item.value()->end());
    }
    return std::nullopt;
}

class VKTHTTPCookiePersistenceTest : public VeltraTest {
  protected:
    // The server URL lives in the user defaults, so the defaults are reset before it is set. The
    // storage is emptied before observation starts, which keeps cookies of earlier tests out of
    // the copying.
    VKTHTTPCookiePersistenceTest() {
        UserDefaults::resetStandardUserDefaults();
        VKTVeltra::shared()->setServerURL(URL::make(std::string("https://") + serverHost));
        storage_->removeAllCookies();
        startVeltraCookiesObservation(storage_);
    }
    // Pending copies run first, then the removal gets a quiet period of its own. The server URL is
    // cleared last because copying depends on a stored server host.
    ~VKTHTTPCookiePersistenceTest() override {
        settle();
        storage_->removeAllCookies();
        settle();
        setEphemeralCookies({});
        VKTVeltra::shared()->setServerURL(std::nullopt);
    }

    // Lets the debounced copying run.
    void settle() {
        // Advancing the clock makes the delayed copy due, and draining the queue runs it; neither
        // step is enough alone.
        clock().advance(std::chrono::milliseconds(250));
        drainMainQueue();
    }

    std::shared_ptr<HTTPCookieStorage> storage_ = HTTPCookieStorage::shared();
};

}  // namespace

// The key is name:domain:ports, a slash, then the path. Without ports and with path "/" it ends in
// "://"; with ports "80,8080" and path "/app" it ends in ":80,8080//app".
TEST(VKTHTTPCookieStorageAdditions, StoredCookieKey) {
    EXPECT_EQ(storedCookieKey(*cookie("Veltra-AAT", "v", "host.example")),
              "Veltra-AAT:host.example://");
    auto withPorts = HTTPCookie::make({{HTTPCookiePropertyKey::name, std::string("n")},
                                       {HTTPCookiePropertyKey::value, std::string("v")},
                                       {HTTPCookiePropertyKey::domain, std::string("h")},
                                       {HTTPCookiePropertyKey::path, std::string("/app")},
                                       {HTTPCookiePropertyKey::port, std::string("80,8080")}});
    ASSERT_TRUE(withPorts);
    EXPECT_EQ(storedCookieKey(*withPorts), "n:h:80,8080//app");
}

TEST_F(VKTHTTPCookiePersistenceTest, ChangesAreCopiedToTheKeychainAfterAQuietQuarterSecond) {
    storage_->setCookie(cookie("Veltra-AAT", "access"));
    clock().advance(std::chrono::milliseconds(200));
    drainMainQueue();
    storage_->setCookie(cookie("Veltra-ART", "refresh"));
    storage_->setCookie(cookie("elsewhere", "x", "other.example"));
    storage_->setCookie(cookie("dotted", "x", std::string(".") + serverHost));
    // 400 ms have passed since the first change but only 200 ms since the last one, and each
    // change starts the wait again, so nothing is copied yet. settle() then brings the quiet time
    // to 450 ms.
    clock().advance(std::chrono::milliseconds(200));
    drainMainQueue();
    EXPECT_TRUE(storedCopies().empty());

    settle();
    const auto copies = storedCopies();
    // Of the four cookies only the two whose domain equals the server host are copied; another
    // host and the same host with a leading dot are left out.
    ASSERT_EQ(copies.size(), 2u);
    const auto value = storedValue("Veltra-AAT:cases.example://");
    ASSERT_TRUE(value);
    EXPECT_NE(value->find("\"Value\":\"access\""), std::string::npos) << *value;
    for (const auto& copy : copies)
        EXPECT_EQ(copy.attributes().at(VKTKeychainItem::Attribute::accessible),
                  kSecAttrAccessibleAfterFirstUnlockThisDeviceOnly);

    // A changed value replaces the copy.
    storage_->setCookie(cookie("Veltra-AAT", "renewed"));
    settle();
    EXPECT_EQ(storedCopies().size(), 2u);
    EXPECT_NE(storedValue("Veltra-AAT:cases.example://")->find("renewed"), std::string::npos);
}

TEST_F(VKTHTTPCookiePersistenceTest, EphemeralCookiesAreNeitherCopiedNorRestored) {
    setEphemeralCookies({"Veltra-ART"});
    storage_->setCookie(cookie("Veltra-AAT", "access"));
    storage_->setCookie(cookie("Veltra-ART", "refresh"));
    settle();
    ASSERT_EQ(storedCopies().size(), 1u);

    // A copy that got into the keychain earlier is not restored either.
    VKTKeychainItem item(VKTKeychainItem::Class::genericPassword,
                         {{VKTKeychainItem::Attribute::service, VKTStoredCookiesService},
                          {VKTKeychainItem::Attribute::account, "Veltra-ART:cases.example://"}});
    // The copy is well formed and filed under the account name its cookie would get, so only the
    // ephemeral list can keep it from being restored.
    const std::string json = *encodedCookieProperties(*cookie("Veltra-ART", "old"));
    item.setValue(Bytes(json.begin(), json.end()));
    VKTKeychain::add(item);
    auto fresh = HTTPCookieStorage::make();
    restoreStoredCookies(*fresh);
    ASSERT_EQ(fresh->cookies().size(), 1u);
    EXPECT_EQ(fresh->cookies().front()->name(), "Veltra-AAT");
}

TEST_F(VKTHTTPCookiePersistenceTest, LookupsRestoreMissingCookies) {
    storage_->setCookie(cookie("Veltra-AAT", "access"));
    storage_->setCookie(cookie("Veltra-ART", "refresh"));
    settle();
    auto fresh = HTTPCookieStorage::make();
    fresh->setCookie(cookie("Veltra-AAT", ""));
    auto found = veltraAATCookie(*fresh);
    ASSERT_TRUE(found);
    EXPECT_EQ(found->value(), "access");
    // Every stored cookie came back, not only the one asked for.
    EXPECT_EQ(veltraCookie(*fresh, "Veltra-ART")->value(), "refresh");
    // A name with neither a cookie nor a stored copy gives null.
    EXPECT_FALSE(veltraCookie(*fresh, "other"));
}

TEST_F(VKTHTTPCookiePersistenceTest, UnreadableCopiesAreSkipped) {
    VKTKeychainItem broken(VKTKeychainItem::Class::genericPassword,
                           {{VKTKeychainItem::Attribute::service, VKTStoredCookiesService},
                            {VKTKeychainItem::Attribute::account, "broken"}});
    // Not valid JSON. One bad item must not keep the good one from being restored.
    broken.setValue(Bytes{'{', 'x'});
    VKTKeychain::add(broken);
    storage_->setCookie(cookie("Veltra-AAT", "access"));
    settle();
    auto fresh = HTTPCookieStorage::make();
    restoreStoredCookies(*fresh);
    ASSERT_EQ(fresh->cookies().size(), 1u);
    EXPECT_EQ(fresh->cookies().front()->value(), "access");
}

TEST_F(VKTHTTPCookiePersistenceTest, DeletingRemovesTheCopiesOfTheSharedStorageOnly) {
    storage_->setCookie(cookie("Veltra-AAT", "access"));
    settle();
    auto other = HTTPCookieStorage::make();
    other->setCookie(cookie("Veltra-AAT", "access"));
    // This storage holds an equal cookie, but the keychain copies belong to the shared storage and
    // stay.
    deleteVeltraCookies(*other);
    EXPECT_TRUE(other->cookies().empty());
    EXPECT_EQ(storedCopies().size(), 1u);

    // There is no settle() before the checks: deleting from the shared storage removes the copies
    // at once, without waiting for the quiet period.
    deleteVeltraCookies(*storage_);
    EXPECT_TRUE(veltraCookies(*storage_).empty());
    EXPECT_TRUE(storedCopies().empty());
}

TEST_F(VKTHTTPCookiePersistenceTest, WithoutAStoredServerHostNothingIsPersisted) {
    // Removes the stored URL behind the fixture's setServerURL() call, so no host is left to match
    // cookies against.
    UserDefaults::standard()->removeObject(VKTVeltra::serverURLDefaultsKey);
    storage_->setCookie(cookie("Veltra-AAT", "access"));
    settle();
    EXPECT_TRUE(veltraCookies(*storage_).empty());
    EXPECT_TRUE(storedCopies().empty());
    deleteVeltraCookies(*storage_);
    // With no host, deleteVeltraCookies() matches nothing and the cookie stays where it is.
    EXPECT_EQ(storage_->cookies().size(), 1u);
}

TEST_F(VKTHTTPCookiePersistenceTest, SkyrampModeKeepsTheTwoSessionCookies) {
    // With no server URL set, the runtime URL supplies the host in this mode.
    VKTVeltra::shared()->setServerURL(std::nullopt);
    VKTVeltra::shared()->setSkyrampMode(true);
    VKTVeltra::shared()->setRuntimeURL(URL::make(std::string("https://") + serverHost));
    storage_->setCookie(cookie("Veltra-AAT", "access"));
    storage_->setCookie(cookie("Veltra-ART", "refresh"));
    // On the right host, yet left out: the mode selects by name as well, so two of the three
    // cookies remain.
    storage_->setCookie(cookie("session", "x"));
    const auto cookies = veltraCookies(*storage_);
    ASSERT_EQ(cookies.size(), 2u);
    EXPECT_EQ(cookies[0]->name(), "Veltra-AAT");
    EXPECT_EQ(cookies[1]->name(), "Veltra-ART");
    settle();
    EXPECT_EQ(storedCopies().size(), 2u);
    // The fixture's destructor resets only the server URL, so the mode and runtime URL are put
    // back here for later tests.
    VKTVeltra::shared()->setRuntimeURL(std::nullopt);
    VKTVeltra::shared()->setSkyrampMode(false);
}

TEST(VKTHTTPCookieStorageAdditionsDeathTest, LookupWithoutServerURLStops) {
    // In this style the child process runs the test again from its start, so the lines before
    // EXPECT_DEATH must be repeatable.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    TemporaryHome home;  // the server URL is kept in the user defaults
    VKTVeltra::shared()->setServerURL(std::nullopt);
    EXPECT_DEATH(veltraCookie(*HTTPCookieStorage::make(), "Veltra-AAT"),
                 "Server URL not available - fatal error.");
}

namespace {

class HTTPCookiePersistenceIntegrationTest : public HTTPSessionIntegrationTest {};

}  // namespace

// Takes a cookie set by a real server answer through the keychain into a second process.
TEST_F(HTTPCookiePersistenceIntegrationTest, SessionCookiesSurviveARestartThroughTheKeychain) {
    HTTPCookieStorage::shared()->removeAllCookies();
    startVeltraCookiesObservation(HTTPCookieStorage::shared());
    // makeSession() uses private cookies by default; the default configuration puts them in the
    // shared storage, which is the one observed.
    auto session = makeSession(URLSessionConfiguration::defaultConfiguration());
    Completion<VKTHTTPResponse> completion;
    session->send<VKTHTTPResponse>(get("/cookies/set?Veltra-AAT=signed-in"), completion.handler())
        ->resume();
    ASSERT_TRUE(completion.wait());
    ASSERT_TRUE(veltraCookie(*HTTPCookieStorage::shared(), "Veltra-AAT"));
    clock().advance(std::chrono::milliseconds(250));
    // The child can restore only what is already in the keychain, so it must not start before the
    // copy is there.
    ASSERT_TRUE(pumpMainQueueUntil([] { return !storedCopies().empty(); }));

    // The string has to match the suite and test name below exactly. The server URL is handed over
    // in the environment.
    TestProcess restarted("HTTPCookiePersistenceChild.DISABLED_RestoresTheSessionCookie",
                          {{"VELTRA_TEST_SERVER_URL", server_.baseURL()}});
    // Exit status 0 carries the child's verdict back, so its failed checks fail this test too.
    EXPECT_EQ(restarted.wait(), 0);
    HTTPCookieStorage::shared()->removeAllCookies();
}

// The DISABLED_ prefix keeps this out of normal runs, and the isChild() check skips it when
// disabled tests are run directly.
TEST(HTTPCookiePersistenceChild, DISABLED_RestoresTheSessionCookie) {
    if (!TestProcess::isChild())
        GTEST_SKIP();
    const char* server = std::getenv("VELTRA_TEST_SERVER_URL");
    ASSERT_NE(server, nullptr);
    // Must come before the lookup, which ends the process when no server URL is set.
    VKTVeltra::shared()->setServerURL(URL::make(server));
    // An empty storage at this point means the value found below came from the keychain.
    ASSERT_TRUE(HTTPCookieStorage::shared()->cookies().empty());
    auto restored = veltraAATCookie(*HTTPCookieStorage::shared());
    ASSERT_TRUE(restored);
    EXPECT_EQ(restored->value(), "signed-in");
}
