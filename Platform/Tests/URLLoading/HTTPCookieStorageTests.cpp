/*
 * Checks the cookie store through its public calls: Set-Cookie texts are parsed into cookies,
 * handed to a store, and read back as names, values or counts. Parsing and storing are separate
 * steps, so a text the parser refuses reaches the tests as a null pointer before the store is
 * involved. Time comes from the fixture's clock, which the tests move by hand, so that expiry,
 * creation order and eviction are exact. The site rules are checked twice, on the site type alone
 * and then through what the store keeps.
 */
#include "Platform/URLLoading/HTTPCookieStorage.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "Platform/Foundation/NotificationCenter.h"
#include "TestSupport/VeltraTest.h"

namespace {

// Dereferences the parse result unchecked, so it is only for texts that URL::make accepts.
URL url(std::string_view text) {
    return *URL::make(text);
}

class HTTPCookieStorageTest : public VeltraTest {
  protected:
    // Parses one header value as if a response from that address carried it. A refused cookie
    // comes back as null, so a caller that dereferences the result must pass a text the parser
    // accepts.
    HTTPCookiePtr received(const std::string& setCookie, std::string_view from) {
        auto cookies = HTTPCookie::cookies(std::vector<std::string>{setCookie}, url(from));
        return cookies.empty() ? nullptr : cookies.front();
    }

    // Keeps the order of the list it is given, so comparing its result also checks the store's
    // ordering.
    std::vector<std::string> names(const std::vector<HTTPCookiePtr>& cookies) {
        std::vector<std::string> result;
        for (const auto& cookie : cookies)
            result.push_back(cookie->name());
        return result;
    }

    // GoogleTest builds a new fixture object for each test, so no cookie carries over from one
    // test to the next.
    std::shared_ptr<HTTPCookieStorage> storage_ = HTTPCookieStorage::make();
};

}  // namespace

TEST_F(HTTPCookieStorageTest, SendsMatchingCookiesLongestPathFirst) {
    storage_->setCookie(received("root=1; Path=/", "https://a.example/"));
    // Makes "root" one second older than the rest. It shares the path "/" with "secure", and this
    // age difference settles which of the two comes first.
    clock().advance(std::chrono::seconds(1));
    storage_->setCookie(received("deep=2; Path=/app/x", "https://a.example/"));
    storage_->setCookie(received("app=3; Path=/app", "https://a.example/"));
    storage_->setCookie(received("other=4", "https://b.example/"));
    storage_->setCookie(received("secure=5; Secure", "https://a.example/"));
    // Paths sort as "/app/x", "/app", then the two cookies on "/", the older first. The cookie of
    // b.example stays out because its host differs.
    EXPECT_EQ(names(storage_->cookies(url("https://a.example/app/x/page"))),
              (std::vector<std::string>{"deep", "app", "root", "secure"}));
    // Plain http drops the Secure cookie, and "/app/x" does not cover the shorter "/app".
    EXPECT_EQ(names(storage_->cookies(url("http://a.example/app"))),
              (std::vector<std::string>{"app", "root"}));
    // Without a URL the store lists the cookies of all hosts, so the b.example one counts too.
    EXPECT_EQ(storage_->cookies().size(), 5u);
}

TEST_F(HTTPCookieStorageTest, ReplacesACookieOfTheSameIdentityAndDeletesWithAnExpiredOne) {
    storage_->setCookie(received("sid=old", "https://a.example/"));
    // The host differs only in letter case. With the same name and path this is the same cookie,
    // so the new value takes the place of the old one.
    storage_->setCookie(received("sid=new", "https://A.example/"));
    ASSERT_EQ(storage_->cookies().size(), 1u);
    EXPECT_EQ(storage_->cookies()[0]->value(), "new");
    // Max-Age=0 yields a cookie that is already expired; storing it removes the one it matches and
    // leaves nothing in its place.
    storage_->setCookie(received("sid=gone; Max-Age=0", "https://a.example/"));
    EXPECT_TRUE(storage_->cookies().empty());
}

TEST_F(HTTPCookieStorageTest, ExpiredCookiesDisappearAsTheClockMoves) {
    storage_->setCookie(received("short=1; Max-Age=10", "https://a.example/"));
    storage_->setCookie(received("session=1", "https://a.example/"));
    // Eleven seconds pass the ten-second lifetime. The session cookie has no expiry date, so it
    // stays, both in the full list and in the one for a URL.
    clock().advance(std::chrono::seconds(11));
    EXPECT_EQ(names(storage_->cookies()), std::vector<std::string>{"session"});
    EXPECT_EQ(names(storage_->cookies(url("https://a.example/"))),
              std::vector<std::string>{"session"});
}

TEST_F(HTTPCookieStorageTest, PostsOneNotificationPerChangeWithTheStorageAsObject) {
    std::vector<const void*> senders;
    // Declared after the vector and therefore destroyed before it, since the callback holds a
    // reference to that vector.
    auto observer = NotificationCenter::defaultCenter()->addObserver(
        NSHTTPCookieManagerCookiesChangedNotification, nullptr,
        [&](const Notification& notification) { senders.push_back(notification.object); });
    // Two cookies stored in one call make one notification, not two.
    storage_->setCookies(
        {received("a=1", "https://a.example/"), received("b=2", "https://a.example/")},
        url("https://a.example/"), std::nullopt);
    EXPECT_EQ(senders, std::vector<const void*>{storage_.get()});
    // Deleting a stored cookie adds the second notification; deleting one that is not there adds
    // none.
    storage_->deleteCookie(*received("a=1", "https://a.example/"));
    storage_->deleteCookie(*received("missing=1", "https://a.example/"));
    EXPECT_EQ(senders.size(), 2u);
    // The first call empties the store and brings the count to three. The second finds nothing to
    // remove and stays silent.
    storage_->removeAllCookies();
    storage_->removeAllCookies();
    EXPECT_EQ(senders.size(), 3u);
}

TEST_F(HTTPCookieStorageTest, AppliesTheAcceptPolicy) {
    const auto cookie = received("a=1", "https://a.example/");
    storage_->setCookieAcceptPolicy(HTTPCookieAcceptPolicy::never);
    storage_->setCookies({cookie}, url("https://a.example/"), std::nullopt);
    EXPECT_TRUE(storage_->cookies().empty());

    storage_->setCookieAcceptPolicy(HTTPCookieAcceptPolicy::onlyFromMainDocumentDomain);
    // The main document is on another domain than the cookie's URL, so the cookie is refused; with
    // a page on a.example the same cookie is kept.
    storage_->setCookies({cookie}, url("https://a.example/"), url("https://other.example/page"));
    EXPECT_TRUE(storage_->cookies().empty());
    storage_->setCookies({cookie}, url("https://a.example/"), url("https://a.example/page"));
    EXPECT_EQ(storage_->cookies().size(), 1u);

    // A policy given with the call wins over the storage's own.
    storage_->removeAllCookies();
    // The store has to be emptied first, or the cookie kept just before would still be counted.
    storage_->setCookies({cookie}, url("https://a.example/"), std::nullopt,
                         HTTPCookieAcceptPolicy::never);
    EXPECT_TRUE(storage_->cookies().empty());
}

// Sites as browsers compare them for cookies: scheme and registrable domain, WebSockets with the
// pages that open them.
TEST(SiteForCookiesTest, ASiteIsASchemeAndARegistrableDomain) {
    struct Case {
        const char* site;
        const char* address;
        bool firstParty;
    } cases[] = {
        {"https://a.example/page", "https://www.a.example:8443/x", true},
        {"https://A.Example./", "https://a.example/", true},
        {"https://a.example/", "http://a.example/", false},
        {"https://a.example/", "wss://a.example/socket", true},
        {"http://a.example/", "ws://sub.a.example/", true},
        {"https://a.example/", "https://b.example/", false},
        {"https://x.example.co.uk/", "https://y.example.co.uk/", true},
        {"https://example.co.uk/", "https://other.co.uk/", false},
        {"http://127.0.0.1:1/", "http://127.0.0.1:2/", true},
        {"http://127.0.0.1/", "http://localhost/", false},
        {"http://localhost/", "http://localhost:9/", true},
    };
    for (const auto& c : cases) {
        // The first operand must become a std::string, because two character pointers cannot be
        // added.
        SCOPED_TRACE(std::string(c.site) + " and " + c.address);
        const auto site = SiteForCookies::of(url(c.site));
        EXPECT_EQ(site.isFirstPartyFor(url(c.address)), c.firstParty);
        // Narrowing to an address of another site leaves the null site, so this result has to be
        // the opposite of the first-party answer.
        EXPECT_EQ(site.narrowedTo(url(c.address)).isNull(), !c.firstParty);
    }
    EXPECT_TRUE(SiteForCookies().isNull());
    // The null site has no first party at all.
    EXPECT_FALSE(SiteForCookies().isFirstPartyFor(url("https://a.example/")));
    EXPECT_EQ(SiteForCookies::of(url("https://www.a.example/")).description(), "https://a.example");
}

// A browser's request kept every cookie its answer set, whatever site asked: a frame or a script
// of another site planted a site's Lax and default cookies, which later went with that site's
// own pages. Only SameSite=None ones (and only Secure) come from another site's request.
TEST_F(HTTPCookieStorageTest, ABrowsersRequestKeepsOnlyTheCookiesItsSiteAllows) {
    constexpr const char* noSite = "";
    constexpr const char* opaque = "none";
    // A row may name a site, an opaque one, or none. SameSite=None without Secure shows the
    // difference: it is refused even from its own site once a site is given, yet kept when none
    // is.
    struct Case {
        const char* setCookie;
        const char* from;
        const char* site;  // of a URL, opaque, or no browser's request
        bool kept;
    } cases[] = {
        {"qx=1; SameSite=Lax", "https://www.a.example/", "https://a.example/", true},
        {"qx=1; SameSite=Strict", "https://a.example/", "https://a.example/top", true},
        {"qx=1", "https://a.example/", "https://a.example/", true},
        {"qx=1; SameSite=Lax", "https://a.example/", "https://b.example/", false},
        {"qx=1; SameSite=Strict", "https://a.example/", "https://b.example/", false},
        {"qx=1", "https://a.example/", "https://b.example/", false},
        {"qx=1; SameSite=None; Secure", "https://a.example/", "https://b.example/", true},
        {"qx=1; SameSite=None", "https://a.example/", "https://a.example/", false},
        {"qx=1; SameSite=Lax", "https://a.example/", opaque, false},
        {"qx=1", "https://a.example/", opaque, false},
        {"qx=1; SameSite=None; Secure", "https://a.example/", opaque, true},
        {"qx=1; SameSite=Lax", "http://a.example/", "https://a.example/", false},
        {"qx=1; SameSite=Lax", "https://www.a.co.uk/", "https://b.co.uk/", false},
        {"qx=1; SameSite=Strict", "https://a.example/", noSite, true},
        {"qx=1; SameSite=None", "https://a.example/", noSite, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.setCookie) + " from " + c.from + " for " + c.site);
        // The rows share one store, so a cookie kept by an earlier row would spoil this row's
        // count.
        storage_->removeAllCookies();
        std::optional<SiteForCookies> site;
        // Compares the text; comparing the two pointers directly would compare addresses.
        if (std::string_view(c.site) == opaque) {
            site = SiteForCookies();
        } else if (*c.site) {
            site = SiteForCookies::of(url(c.site));
        }
        const auto cookie = received(c.setCookie, c.from);
        // Rules out a refusal by the parser, so that a count of zero below can only come from the
        // site rule.
        ASSERT_TRUE(cookie);
        // Asks the filter by itself first; the store must then keep exactly what the filter lets
        // through.
        EXPECT_EQ(HTTPCookieStorage::sameSiteAllowed({cookie}, url(c.from), site).size(),
                  c.kept ? 1u : 0u);
        storage_->setCookies({cookie}, url(c.from), std::nullopt, std::nullopt, site);
        EXPECT_EQ(storage_->cookies().size(), c.kept ? 1u : 0u);
    }
    // Nor can another site's request remove a site's cookie.
    storage_->removeAllCookies();
    storage_->setCookie(received("qx=1; SameSite=Lax", "https://a.example/"));
    // The expired cookie is dropped by the site rule before it can act as a deletion. The same
    // header for a.example's own site does remove the cookie.
    storage_->setCookies({received("qx=; SameSite=Lax; Max-Age=0", "https://a.example/")},
                         url("https://a.example/"), std::nullopt, std::nullopt,
                         SiteForCookies::of(url("https://b.example/")));
    EXPECT_EQ(names(storage_->cookies()), std::vector<std::string>{"qx"});
    storage_->setCookies({received("qx=; SameSite=Lax; Max-Age=0", "https://a.example/")},
                         url("https://a.example/"), std::nullopt, std::nullopt,
                         SiteForCookies::of(url("https://a.example/")));
    EXPECT_TRUE(storage_->cookies().empty());
}

TEST_F(HTTPCookieStorageTest, RemovesCookiesMadeSinceADate) {
    storage_->setCookie(received("old=1", "https://a.example/"));
    clock().advance(std::chrono::seconds(5));
    // The clock does not move again before "new" is stored, so that cookie is made exactly at this
    // date. Its removal shows that the bound includes the date itself.
    const auto since = clock().date();
    storage_->setCookie(received("new=1", "https://a.example/"));
    storage_->removeCookies(since);
    EXPECT_EQ(names(storage_->cookies()), std::vector<std::string>{"old"});
}

TEST_F(HTTPCookieStorageTest, SharedStorageIsOneObject) {
    // Shared pointers compare by address, so this checks for one object and not for equal
    // contents.
    EXPECT_EQ(HTTPCookieStorage::shared(), HTTPCookieStorage::shared());
    EXPECT_NE(HTTPCookieStorage::make(), HTTPCookieStorage::shared());
}

TEST_F(HTTPCookieStorageTest, KeepsAtMostOneHundredAndEightyCookiesPerSite) {
    // Two hosts of one site share the bound; the oldest go first.
    for (int i = 0; i < 200; ++i) {
        // Odd numbers go to one host and even ones to the other, 100 each. Neither host alone
        // reaches 180, so the eviction shows that the count is taken per site.
        storage_->setCookie(
            received("c" + std::to_string(i) + "=1",
                     i % 2 ? "https://a.example.co.uk/" : "https://b.example.co.uk/"));
        // Gives each cookie its own creation time, which makes "oldest" unambiguous.
        clock().advance(std::chrono::seconds(1));
    }
    storage_->setCookie(received("elsewhere=1", "https://example.org/"));
    const auto kept = names(storage_->cookies());
    // 180 cookies of example.co.uk and the one of example.org, which has a bound of its own.
    EXPECT_EQ(kept.size(), 181u);
    // 200 - 180 = 20 cookies had to go, c0 to c19; c20 is then the oldest one left.
    for (int i = 0; i < 20; ++i)
        EXPECT_EQ(std::count(kept.begin(), kept.end(), "c" + std::to_string(i)), 0) << i;
    for (const char* name : {"c20", "c199", "elsewhere"})
        EXPECT_EQ(std::count(kept.begin(), kept.end(), name), 1) << name;
}

TEST_F(HTTPCookieStorageTest, KeepsAtMostThreeThousandCookiesInAll) {
    for (int site = 0; site < 20; ++site) {
        // 160 stays under the bound per site, so only the total of 20 * 160 = 3200 can cause
        // eviction.
        for (int i = 0; i < 160; ++i) {
            storage_->setCookie(received("c" + std::to_string(i) + "=1",
                                         "https://s" + std::to_string(site) + ".example/"));
            clock().advance(std::chrono::seconds(1));
        }
    }
    const auto kept = storage_->cookies();
    EXPECT_EQ(kept.size(), HTTPCookieStorage::maximumCookies);
    // The two hundred oldest went: all of the first site's, forty of the second's.
    EXPECT_EQ(storage_->cookies(url("https://s0.example/")).size(), 0u);
    // 160 - 40 = 120 remain, and the newest site keeps all its cookies.
    EXPECT_EQ(storage_->cookies(url("https://s1.example/")).size(), 120u);
    EXPECT_EQ(storage_->cookies(url("https://s19.example/")).size(), 160u);
}
