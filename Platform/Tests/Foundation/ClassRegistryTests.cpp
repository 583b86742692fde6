/*
 * Checks a registry that maps names to factories, with one shared instance for each base type. The
 * static registrations below fill it before main, and the tests then add, replace and remove names
 * in that same instance. Each test takes out what it added, because others compare the full list
 * of names and expect only "FirstPlugin" to remain.
 */
#include "Platform/Foundation/ClassRegistry.h"

#include <gtest/gtest.h>

#include <thread>

namespace {

struct Plugin {
    virtual ~Plugin() = default;
    virtual std::string name() const = 0;
};
struct FirstPlugin : Plugin {
    std::string name() const override { return "first"; }
};
struct SecondPlugin : Plugin {
    std::string name() const override { return "second"; }
};

// An unrelated base type has a registry of its own.
struct Component {
    virtual ~Component() = default;
};
struct FirstComponent : Component {};

// Joins during static initialisation, before main().
const ClassRegistration<Plugin, FirstPlugin> firstRegistration("FirstPlugin");
// The same name as above under another base: the two must not collide.
const ClassRegistration<Component, FirstComponent> componentRegistration("FirstPlugin");

}  // namespace

TEST(ClassRegistry, StaticRegistrationIsThereBeforeMain) {
    auto plugin = ClassRegistry<Plugin>::shared().create("FirstPlugin");
    ASSERT_NE(plugin, nullptr);
    EXPECT_EQ(plugin->name(), "first");
    // The first object is still held, so a different address proves that create makes a new one
    // each time.
    EXPECT_NE(ClassRegistry<Plugin>::shared().create("FirstPlugin"), plugin);
    EXPECT_NE(ClassRegistry<Component>::shared().create("FirstPlugin"), nullptr);
}

TEST(ClassRegistry, UnknownNamesGiveNull) {
    auto& registry = ClassRegistry<Plugin>::shared();
    EXPECT_EQ(registry.create("NoSuchPlugin"), nullptr);
    EXPECT_FALSE(registry.contains("NoSuchPlugin"));
    EXPECT_EQ(registry.create(""), nullptr);
    EXPECT_FALSE(ClassRegistry<Component>::shared().contains("SecondPlugin"));
}

TEST(ClassRegistry, RegisterReplaceAndUnregister) {
    auto& registry = ClassRegistry<Plugin>::shared();
    EXPECT_TRUE(registry.registerClass<SecondPlugin>("Zed"));
    EXPECT_TRUE(registry.registerClass("Alpha", [] { return std::make_shared<SecondPlugin>(); }));
    // Sorted by name, not in the order of registration.
    EXPECT_EQ(registry.names(), (std::vector<std::string>{"Alpha", "FirstPlugin", "Zed"}));

    // False reports that the name was taken, yet the new class replaces the old one, as the next
    // line shows.
    EXPECT_FALSE(registry.registerClass<FirstPlugin>("Zed"));
    EXPECT_EQ(registry.create("Zed")->name(), "first");

    EXPECT_TRUE(registry.unregisterClass("Zed"));
    EXPECT_FALSE(registry.unregisterClass("Zed"));
    EXPECT_TRUE(registry.unregisterClass("Alpha"));
    EXPECT_EQ(registry.names(), (std::vector<std::string>{"FirstPlugin"}));
}

TEST(ClassRegistry, FactoryMayUseTheRegistry) {
    auto& registry = ClassRegistry<Plugin>::shared();
    // The factory calls create while an outer create is running it. A plain lock held across the
    // factory call would deadlock here.
    registry.registerClass("Delegating", [&registry] { return registry.create("FirstPlugin"); });
    EXPECT_EQ(registry.create("Delegating")->name(), "first");
    registry.unregisterClass("Delegating");
}

TEST(ClassRegistry, ConcurrentUse) {
    auto& registry = ClassRegistry<Plugin>::shared();
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&registry, t] {
            // Each thread has a name of its own, "Plugin0" to "Plugin3", so no other thread can
            // remove it between registering and creating. "FirstPlugin" is read by all of them
            // meanwhile.
            const std::string name = "Plugin" + std::to_string(t);
            for (int i = 0; i < 200; ++i) {
                registry.registerClass<SecondPlugin>(name);
                EXPECT_NE(registry.create("FirstPlugin"), nullptr);
                EXPECT_NE(registry.create(name), nullptr);
                registry.unregisterClass(name);
            }
        });
    }
    for (auto& thread : threads)
        thread.join();
    EXPECT_EQ(registry.names(), (std::vector<std::string>{"FirstPlugin"}));
}
