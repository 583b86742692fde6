#include "Platform/Foundation/UserDefaults.h"

#include <gtest/gtest.h>

#include <fstream>
#include <thread>

#include "Platform/Foundation/ApplicationHome.h"
#include "Platform/Foundation/NotificationCenter.h"
#include "TestSupport/TemporaryHome.h"
#include "TestSupport/TestProcess.h"

namespace fs = std::filesystem;

namespace {

class UserDefaultsTest : public ::testing::Test {
  protected:
    UserDefaultsTest() { UserDefaults::resetStandardUserDefaults(); }
    ~UserDefaultsTest() override { UserDefaults::resetStandardUserDefaults(); }

    fs::path fileOf(const UserDefaults& defaults) const {
        return ApplicationHome::preferencesDirectory() / (defaults.suiteName() + ".plist");
    }

    TemporaryHome home_;
};

}  // namespace

TEST_F(UserDefaultsTest, StoresAndReadsTypedValues) {
    auto defaults = UserDefaults::standard();
    ASSERT_NE(defaults, nullptr);
    EXPECT_EQ(defaults, UserDefaults::standard());

    defaults->setObject("example.com", "VKTServerURL");
    defaults->setBool(true, "VKTRunToken");
    defaults->setInteger(-12, "count");
    defaults->setDouble(2.5, "ratio");
    defaults->setObject(PropertyList::Data{1, 2, 3}, "blob");
    defaults->setObject(PropertyList::Array{"a", 1}, "list");
    defaults->setObject(PropertyList::Dictionary{{"k", "v"}}, "map");

    EXPECT_EQ(defaults->stringForKey("VKTServerURL"), "example.com");
    EXPECT_TRUE(defaults->boolForKey("VKTRunToken"));
    EXPECT_EQ(defaults->integerForKey("count"), -12);
    EXPECT_EQ(defaults->doubleForKey("ratio"), 2.5);
    EXPECT_EQ(defaults->dataForKey("blob"), (PropertyList::Data{1, 2, 3}));
    EXPECT_EQ(defaults->arrayForKey("list"), (PropertyList::Array{"a", 1}));
    EXPECT_EQ(defaults->dictionaryForKey("map"), (PropertyList::Dictionary{{"k", "v"}}));
    EXPECT_EQ(defaults->objectForKey("count"), PropertyList(-12));

    EXPECT_EQ(defaults->objectForKey("missing"), std::nullopt);
    EXPECT_FALSE(defaults->boolForKey("missing"));
    EXPECT_EQ(defaults->integerForKey("missing"), 0);
    EXPECT_EQ(defaults->dataForKey("VKTServerURL"), std::nullopt);
    EXPECT_EQ(defaults->arrayForKey("map"), std::nullopt);
}

TEST_F(UserDefaultsTest, ConvertsBetweenScalarTypes) {
    struct Case {
        PropertyList stored;
        std::optional<std::string> text;
        bool flag;
        std::int64_t integer;
        double real;
    };
    const std::vector<Case> cases{
        {42, "42", true, 42, 42.0},
        {0, "0", false, 0, 0.0},
        {2.75, "2.75", true, 2, 2.75},
        {-1e300, "-1e+300", true, std::numeric_limits<std::int64_t>::min(), -1e300},
        {true, "1", true, 1, 1.0},
        {"YES", "YES", true, 0, 0.0},
        {"no", "no", false, 0, 0.0},
        {" 17 apples", " 17 apples", true, 17, 17.0},
        {"+3.5", "+3.5", true, 3, 3.5},
        {"-0", "-0", false, 0, -0.0},
        {"true", "true", true, 0, 0.0},
        {"99999999999999999999", "99999999999999999999", true,
         std::numeric_limits<std::int64_t>::max(), 1e20},
        {PropertyList::Data{1}, std::nullopt, false, 0, 0.0},
    };
    auto defaults = UserDefaults::standard();
    for (const Case& c : cases) {
        defaults->setObject(c.stored, "key");
        EXPECT_EQ(defaults->stringForKey("key"), c.text) << c.text.value_or("(data)");
        EXPECT_EQ(defaults->boolForKey("key"), c.flag) << c.text.value_or("(data)");
        EXPECT_EQ(defaults->integerForKey("key"), c.integer) << c.text.value_or("(data)");
        EXPECT_EQ(defaults->doubleForKey("key"), c.real) << c.text.value_or("(data)");
    }
}

TEST_F(UserDefaultsTest, PersistsAcrossObjects) {
    auto defaults = UserDefaults::standard();
    defaults->setObject("host.example", "VKTServerURL");
    defaults->setBool(true, "VKTRunToken");
    defaults->setBool(false, "removed");
    defaults->removeObject("removed");

    // The file is a property list of the stored values.
    auto stored = PropertyList::readFile(fileOf(*defaults));
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored.value(), PropertyList(PropertyList::Dictionary{
                                  {"VKTServerURL", "host.example"}, {"VKTRunToken", true}}));
    // Written by rename: nothing else is left in the folder.
    EXPECT_EQ(std::distance(fs::directory_iterator(ApplicationHome::preferencesDirectory()),
                            fs::directory_iterator()),
              1);

    UserDefaults::resetStandardUserDefaults();
    auto reread = UserDefaults::standard();
    EXPECT_NE(reread, defaults);
    EXPECT_EQ(reread->stringForKey("VKTServerURL"), "host.example");
    EXPECT_TRUE(reread->boolForKey("VKTRunToken"));
    EXPECT_EQ(reread->objectForKey("removed"), std::nullopt);
}

// Runs in a child process, in the parent's home ($VELTRA_HOME).
TEST(UserDefaultsChild, DISABLED_ReadsWhatTheParentWrote) {
    if (!TestProcess::isChild())
        GTEST_SKIP();
    auto defaults = UserDefaults::standard();
    EXPECT_EQ(defaults->stringForKey("VKTServerURL"), "from.parent");
    defaults->setObject("from.child", "answer");
}

TEST_F(UserDefaultsTest, SurvivesAProcessRestart) {
    UserDefaults::standard()->setObject("from.parent", "VKTServerURL");
    TestProcess child("UserDefaultsChild.DISABLED_ReadsWhatTheParentWrote");
    EXPECT_EQ(child.wait(), 0);
    UserDefaults::resetStandardUserDefaults();
    EXPECT_EQ(UserDefaults::standard()->stringForKey("answer"), "from.child");
}

TEST_F(UserDefaultsTest, RegisteredDefaultsAnswerButAreNotStored) {
    auto defaults = UserDefaults::standard();
    defaults->registerDefaults({{"mode", "auto"}, {"limit", 10}});
    EXPECT_EQ(defaults->stringForKey("mode"), "auto");
    EXPECT_EQ(defaults->integerForKey("limit"), 10);

    defaults->setObject("manual", "mode");
    EXPECT_EQ(defaults->stringForKey("mode"), "manual");
    EXPECT_EQ(defaults->dictionaryRepresentation(),
              (PropertyList::Dictionary{{"mode", "manual"}, {"limit", 10}}));
    defaults->removeObject("mode");
    EXPECT_EQ(defaults->stringForKey("mode"), "auto");

    defaults->setBool(true, "other");
    auto stored = PropertyList::readFile(fileOf(*defaults));
    EXPECT_EQ(stored.value(), PropertyList(PropertyList::Dictionary{{"other", true}}));
}

TEST_F(UserDefaultsTest, NullRemovesTheKey) {
    auto defaults = UserDefaults::standard();
    defaults->setObject("value", "key");
    defaults->setObject(nullptr, "key");
    EXPECT_EQ(defaults->objectForKey("key"), std::nullopt);
}

TEST_F(UserDefaultsTest, NullInsideAValueStopsTheProcess) {
    auto defaults = UserDefaults::standard();
    EXPECT_DEATH(defaults->setObject(PropertyList::Array{1, nullptr}, "key"),
                 "Attempt to insert non-property list object null for key key");
}

TEST_F(UserDefaultsTest, SuitesAreSeparateFiles) {
    auto group = UserDefaults::make("group.com.example.shared");
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(group, UserDefaults::make("group.com.example.shared"));
    group->setObject("in group", "key");
    EXPECT_EQ(UserDefaults::standard()->objectForKey("key"), std::nullopt);
    EXPECT_TRUE(
        fs::exists(ApplicationHome::preferencesDirectory() / "group.com.example.shared.plist"));

    EXPECT_EQ(UserDefaults::make(UserDefaults::standard()->suiteName()), UserDefaults::standard());
    for (const std::string& name :
         std::vector<std::string>{"", "NSGlobalDomain", "../escape", "a/b", ".hidden", "..",
                                  std::string("nul\0x", 5), std::string(300, 'x')}) {
        EXPECT_EQ(UserDefaults::make(name), nullptr) << name;
    }
}

TEST_F(UserDefaultsTest, UnreadableFileStartsEmptyAndIsReplaced) {
    const std::string suite = "corrupt.suite";
    std::ofstream(ApplicationHome::preferencesDirectory() / (suite + ".plist"))
        << "this is not a property list";
    auto defaults = UserDefaults::make(suite);
    EXPECT_TRUE(defaults->dictionaryRepresentation().empty());
    defaults->setInteger(1, "fresh");
    EXPECT_EQ(PropertyList::readFile(fileOf(*defaults)).value(),
              PropertyList(PropertyList::Dictionary{{"fresh", 1}}));
}

TEST_F(UserDefaultsTest, FailedWriteIsRetriedBySynchronize) {
    auto defaults = UserDefaults::make("blocked");
    // A folder where the file belongs makes the rename fail, whoever runs the test.
    const fs::path file = fileOf(*defaults);
    fs::create_directories(file / "inside");
    defaults->setObject("kept in memory", "key");
    EXPECT_EQ(defaults->stringForKey("key"), "kept in memory");
    EXPECT_FALSE(defaults->synchronize());

    fs::remove_all(file);
    EXPECT_TRUE(defaults->synchronize());
    EXPECT_EQ(PropertyList::readFile(file).value(),
              PropertyList(PropertyList::Dictionary{{"key", "kept in memory"}}));
}

TEST_F(UserDefaultsTest, PostsChangeNotifications) {
    auto defaults = UserDefaults::standard();
    int changes = 0;
    auto token = NotificationCenter::defaultCenter()->addObserver(
        UserDefaults::didChangeNotification, defaults.get(), [&](const Notification&) {
            // The change is visible to the observer.
            EXPECT_TRUE(defaults->objectForKey("key") || changes == 1);
            ++changes;
        });
    defaults->setObject(1, "key");
    defaults->removeObject("key");
    defaults->removeObject("key");  // nothing to remove: no change
    EXPECT_EQ(changes, 2);
}

TEST_F(UserDefaultsTest, ConcurrentWritersKeepEveryValue) {
    auto defaults = UserDefaults::standard();
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([defaults, t] {
            for (int i = 0; i < 25; ++i) {
                defaults->setInteger(i, "key" + std::to_string(t) + "-" + std::to_string(i));
                EXPECT_EQ(defaults->integerForKey("key" + std::to_string(t) + "-0"), 0);
            }
        });
    }
    for (auto& thread : threads)
        thread.join();
    UserDefaults::resetStandardUserDefaults();
    EXPECT_EQ(UserDefaults::standard()->dictionaryRepresentation().size(), 100u);
    EXPECT_EQ(UserDefaults::standard()->integerForKey("key3-24"), 24);
}
