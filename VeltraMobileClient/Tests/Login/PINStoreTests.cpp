/*
 * Checks how the PIN, its count of wrong entries and the last known user are kept between runs.
 * The PIN tests go through the static functions of the store and also read the raw keychain item,
 * to see that it holds a salted hash. A keychain that cannot be read is a third state beside set
 * and not set, and the tests make sure it is taken for neither. The policy that turns a number of
 * failures into a wait or a log-off is checked on its own, without a screen.
 */
#include <gtest/gtest.h>

#include "Platform/Foundation/UserDefaults.h"
#include "TestSupport/VeltraTest.h"
#include "VeltraMobileClient/Tests/Login/LoginTestSupport.h"
#include "VeltraMobileClient/VeltraMobileClient/Login/AuthenticationConfiguration.h"
#include "VeltraMobileClient/VeltraMobileClient/Login/LastKnownUser.h"
#include "VeltraMobileClient/VeltraMobileClient/Login/PINStore.h"

using PINStoreTest = VeltraTest;

TEST_F(PINStoreTest, StoresASaltedHashAndChecksExactlyTheSameDigits) {
    EXPECT_EQ(PINStore::state(), PINStore::State::notSet);
    EXPECT_FALSE(PINStore::isPINValid(""));

    ASSERT_TRUE(PINStore::setPIN("975310"));
    EXPECT_TRUE(PINStore::isPINSet());
    const auto stored = storedPINItemText();
    // rfind with position 0 can match only at the very start, which makes this a test for the
    // prefix.
    EXPECT_EQ(stored.rfind("pbkdf2-sha256$", 0), 0u) << stored;
    EXPECT_EQ(stored.find("975310"), std::string::npos);

    EXPECT_TRUE(PINStore::isPINValid("975310"));
    // One digit too many in front and one too few at the end: containing the PIN or being
    // contained in it is not enough.
    EXPECT_FALSE(PINStore::isPINValid("1975310"));
    EXPECT_FALSE(PINStore::isPINValid("97531"));

    // The same PIN stored again gets another salt; a new PIN replaces the old one.
    ASSERT_TRUE(PINStore::setPIN("975310"));
    EXPECT_NE(storedPINItemText(), stored);
    ASSERT_TRUE(PINStore::setPIN("2468"));
    EXPECT_TRUE(PINStore::isPINValid("2468"));
    EXPECT_FALSE(PINStore::isPINValid("975310"));
}

TEST_F(PINStoreTest, CountsWrongEntriesUntilARightOne) {
    ASSERT_TRUE(PINStore::setPIN("1357"));
    EXPECT_EQ(PINStore::checkPIN("0000"), PINStore::Check::invalid);
    EXPECT_EQ(PINStore::checkPIN("1111"), PINStore::Check::invalid);
    EXPECT_EQ(PINStore::failedAttempts(), 2);
    EXPECT_EQ(PINStore::checkPIN("1357"), PINStore::Check::valid);
    EXPECT_EQ(PINStore::failedAttempts(), 0);

    using namespace std::chrono_literals;
    // The wait starts with the third failure at 30 s, doubles with the fourth and stands at 900 s
    // for the ninth. Doubling all the way would have given 1920 s by then.
    EXPECT_EQ(PINAttemptPolicy::delayAfter(2), 0s);
    EXPECT_EQ(PINAttemptPolicy::delayAfter(3), 30s);
    EXPECT_EQ(PINAttemptPolicy::delayAfter(4), 60s);
    EXPECT_EQ(PINAttemptPolicy::delayAfter(9), 900s);
    // The tenth failure is the first to demand a log-off; the ninth still only waits.
    EXPECT_FALSE(PINAttemptPolicy::requiresLogOff(9));
    EXPECT_TRUE(PINAttemptPolicy::requiresLogOff(10));
}

TEST_F(PINStoreTest, AnUnreadableKeychainIsNeitherNoPINNorAValidOne) {
    ASSERT_TRUE(PINStore::setPIN("1357"));
    {
        BrokenKeychain broken;
        EXPECT_EQ(PINStore::state(), PINStore::State::unreadable);
        // Also false when no PIN was ever set, so code that has to tell the two cases apart must
        // ask state().
        EXPECT_FALSE(PINStore::isPINSet());
        EXPECT_EQ(PINStore::checkPIN("1357"), PINStore::Check::unreadable);
        EXPECT_FALSE(PINStore::setPIN("0000"));  // reported, not only logged
    }
    // Once the keychain works again the old PIN is still valid: the failed attempt to set 0000
    // neither replaced nor removed it.
    EXPECT_TRUE(PINStore::isPINValid("1357"));
}

TEST_F(PINStoreTest, ClearRemovesThePINAndTheSystemLockFlag) {
    UserDefaults::standard()->setBool(true, VKASystemLockEnabledKey);
    PINStore::clear();  // nothing stored: silent
    // The flag is gone altogether, not merely set to false, and that although there was no PIN to
    // remove with it.
    EXPECT_FALSE(UserDefaults::standard()->objectForKey(VKASystemLockEnabledKey));

    ASSERT_TRUE(PINStore::setPIN("1357"));
    PINStore::clear();
    EXPECT_EQ(PINStore::state(), PINStore::State::notSet);
}

TEST_F(PINStoreTest, LastKnownUserIsOneKeychainItem) {
    // A token left in the user defaults is not taken over: reading the last known user returns
    // nothing and deletes the old entry.
    UserDefaults::standard()->setObject(std::string("qx-old"), "VKAUserToken");
    EXPECT_EQ(lastKnownUserToken(), std::nullopt);
    EXPECT_FALSE(UserDefaults::standard()->objectForKey("VKAUserToken"));

    setLastKnownUserToken("qx-operator-ü");
    // The second token replaces the first instead of being added beside it, and setting no token
    // removes the item.
    setLastKnownUserToken("qx-operator-2");
    EXPECT_EQ(lastKnownUserToken(), "qx-operator-2");
    setLastKnownUserToken(std::nullopt);
    EXPECT_EQ(lastKnownUserToken(), std::nullopt);
}
