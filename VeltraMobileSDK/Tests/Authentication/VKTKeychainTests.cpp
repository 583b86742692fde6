/*
 * Exercises the keychain wrapper by adding, finding, updating and removing generic passwords, then
 * checks how items, queries and statuses translate to and from the platform's own. Items are told
 * apart by service and account, and a query selects by the same two. Failures arrive as thrown
 * errors, which a helper turns into codes to compare. Several tests store the same service and
 * account, so each must start without the items of the others.
 */
#include <gtest/gtest.h>

#include <functional>
#include <set>

#include "TestSupport/TestSupport.h"
#include "VeltraMobileSDK/Sources/Authentication/VKTKeychain.h"

namespace {

using Attribute = VKTKeychainItem::Attribute;
using Class = VKTKeychainItem::Class;

// Without an account the query matches the whole service. No limit is set here, and such a query
// finds a single item however many match.
VKTKeychainQuery query(const std::string& service,
                       std::optional<std::string> account = std::nullopt) {
    VKTKeychainQuery q(Class::genericPassword, {{Attribute::service, service}});
    if (account)
        q.attributes()[Attribute::account] = *account;
    return q;
}

// Adds and never replaces: a second call with the same service and account throws duplicateItem,
// so a test must remove the item before storing it again.
void store(const std::string& service, const std::string& account, Bytes value) {
    VKTKeychainItem item(
        Class::genericPassword,
        {{Attribute::service, service},
         {Attribute::account, account},
         {Attribute::accessible, kSecAttrAccessibleAfterFirstUnlockThisDeviceOnly}});
    item.setValue(std::move(value));
    VKTKeychain::add(item);
}

// ADD_FAILURE does not stop the test, so a value must still be returned; the test fails even if
// the caller expected unknown. Exceptions of other types pass through.
VKTKeychainError::Code thrownCode(const std::function<void()>& operation) {
    try {
        operation();
    } catch (const VKTKeychainError& error) {
        return error.errorCode();
    }
    ADD_FAILURE() << "no VKTKeychainError thrown";
    return VKTKeychainError::Code::unknown;
}

class VKTKeychainTest : public VeltraTest {};

}  // namespace

TEST_F(VKTKeychainTest, FindForAnAccountNeverStoredThrowsItemNotFound) {
    EXPECT_EQ(thrownCode([] { VKTKeychain::find(query("svc", "nobody")); }),
              VKTKeychainError::Code::itemNotFound);
}

TEST_F(VKTKeychainTest, FindAllReturnsEveryItemWithClassValueAndAttributes) {
    for (std::uint8_t i = 0; i < 3; ++i)
        store("svc", "account" + std::to_string(i), Bytes{i, 42});
    // The same account name under another service: it must not turn up among the three found
    // below.
    store("other", "account0", Bytes{9});
    auto q = query("svc");
    q.setLimit(VKTKeychainQuery::Limit::all());
    auto items = VKTKeychain::find(q);
    ASSERT_EQ(items.size(), 3u);
    std::set<std::string> accounts;
    for (const auto& item : items) {
        EXPECT_EQ(item.itemClass(), Class::genericPassword);
        EXPECT_EQ(item.attributes().at(Attribute::service), "svc");
        ASSERT_TRUE(item.value());
        // The first byte differs from item to item (0, 1, 2), so the shared second byte is
        // compared, in whatever order the items come.
        EXPECT_EQ(item.value()->at(1), 42);
        accounts.insert(item.attributes().at(Attribute::account));
    }
    EXPECT_EQ(accounts, (std::set<std::string>{"account0", "account1", "account2"}));

    // Three items match: a limit of 2 returns two of them, and a query with no limit set returns
    // one.
    q.setLimit(VKTKeychainQuery::Limit::max(2));
    EXPECT_EQ(VKTKeychain::find(q).size(), 2u);
    EXPECT_EQ(VKTKeychain::find(query("svc")).size(), 1u);
}

TEST_F(VKTKeychainTest, AddingAnExistingItemThrowsDuplicateAndDeleteThenAddSucceeds) {
    store("svc", "a", Bytes{1});
    // The values differ, so service and account alone make the duplicate.
    EXPECT_EQ(thrownCode([] { store("svc", "a", Bytes{2}); }),
              VKTKeychainError::Code::duplicateItem);
    VKTKeychain::remove(query("svc", "a"));
    store("svc", "a", Bytes{2});
    EXPECT_EQ(VKTKeychain::find(query("svc", "a")).at(0).value(), (Bytes{2}));
}

TEST_F(VKTKeychainTest, DeleteIgnoresTheLimitAndAServiceQueryRemovesEveryAccount) {
    store("svc", "a", Bytes{1});
    store("svc", "b", Bytes{2});
    store("keep", "a", Bytes{3});
    auto q = query("svc");
    // A limit of 1 against two matching items: both must go, or the next find would return the one
    // left.
    q.setLimit(VKTKeychainQuery::Limit::max(1));
    VKTKeychain::remove(q);
    EXPECT_EQ(thrownCode([] { VKTKeychain::find(query("svc")); }),
              VKTKeychainError::Code::itemNotFound);
    EXPECT_EQ(VKTKeychain::find(query("keep")).size(), 1u);
    // Removing what is no longer there is an error, not a silent success.
    EXPECT_EQ(thrownCode([] { VKTKeychain::remove(query("svc")); }),
              VKTKeychainError::Code::itemNotFound);
}

TEST_F(VKTKeychainTest, UpdateReplacesTheValue) {
    store("svc", "a", Bytes{1});
    // The item carries the new value, while the query passed to update picks the stored item to
    // change.
    VKTKeychainItem changed(Class::genericPassword,
                            {{Attribute::service, "svc"}, {Attribute::account, "a"}});
    changed.setValue(Bytes{5, 6});
    VKTKeychain::update(changed, query("svc", "a"));
    EXPECT_EQ(VKTKeychain::find(query("svc", "a")).at(0).value(), (Bytes{5, 6}));
}

TEST_F(VKTKeychainTest, AnItemWithoutValueIsAddedWithoutData) {
    VKTKeychainItem item(Class::genericPassword,
                         {{Attribute::service, "svc"}, {Attribute::account, "empty"}});
    // No value means absent data, not an empty byte string, and it is still absent when read back.
    EXPECT_FALSE(item.secItemAttributes().data);
    VKTKeychain::add(item);
    EXPECT_FALSE(VKTKeychain::find(query("svc", "empty")).at(0).value());
}

TEST_F(VKTKeychainTest, PlatformDictionariesUseThePlatformKeys) {
    VKTKeychainItem item(
        Class::genericPassword,
        {{Attribute::service, "s"}, {Attribute::account, "a"}, {Attribute::accessible, "x"}});
    item.setValue(Bytes{1});
    auto platform = item.secItemAttributes();
    EXPECT_EQ(platform.itemClass, SecClass::genericPassword);
    EXPECT_EQ(
        platform.attributes,
        (SecAttributes{{kSecAttrService, "s"}, {kSecAttrAccount, "a"}, {kSecAttrAccessible, "x"}}));
    EXPECT_EQ(platform.data, (Bytes{1}));

    auto q = query("s");
    q.setLimit(VKTKeychainQuery::Limit::all());
    auto platformQuery = q.secItemQuery();
    EXPECT_EQ(platformQuery.limit, SecQuery::Limit::all);
    // Both are requested because find hands back items with their attributes and their value.
    EXPECT_TRUE(platformQuery.returnAttributes);
    EXPECT_TRUE(platformQuery.returnData);

    EXPECT_EQ(VKTKeychainItem::attributeForPlatformKey("tokenID"), Attribute::tokenID);
    // A platform key with no matching attribute gives nullopt instead of throwing.
    EXPECT_EQ(VKTKeychainItem::attributeForPlatformKey("somethingElse"), std::nullopt);
}

TEST_F(VKTKeychainTest, StatusesMapToCases) {
    // errSecDecode shows the fallback: it is reported as unknown.
    const std::pair<OSStatus, VKTKeychainError::Code> cases[] = {
        {errSecParam, VKTKeychainError::Code::invalidParameter},
        {errSecDuplicateItem, VKTKeychainError::Code::duplicateItem},
        {errSecItemNotFound, VKTKeychainError::Code::itemNotFound},
        {errSecNoSuchAttr, VKTKeychainError::Code::attributeNotFound},
        {errSecDecode, VKTKeychainError::Code::unknown},
    };
    for (auto [status, code] : cases) {
        auto error = VKTKeychainError::fromStatus(status);
        EXPECT_EQ(error, code) << status;
        EXPECT_EQ(error.code(), static_cast<std::int64_t>(code));
        EXPECT_EQ(error.domain(), "VeltraMobileSDK.VKTKeychainError");
    }
}

TEST_F(VKTKeychainTest, RandomBytesHaveTheRequestedCountAndDiffer) {
    auto a = randomBytesOfCount(32);
    auto b = randomBytesOfCount(32);
    EXPECT_EQ(a.size(), 32u);
    // Two random draws of 32 bytes are equal with a chance of 1 in 2^256, so this does not fail by
    // accident.
    EXPECT_NE(a, b);
    EXPECT_TRUE(randomBytesOfCount(0).empty());
}
