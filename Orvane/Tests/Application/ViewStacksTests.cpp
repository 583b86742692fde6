// The view stacks: which stack is visible, the errors of the stack operations, and the order of
// the binders' lifecycle calls as screens are added, removed and shown and as the application's
// lifecycle moves.

#include <gtest/gtest.h>

#include "Orvane/Application/Controller/BindersManager.h"
#include "Orvane/Tests/Application/StackBinderDoubles.h"
#include "Orvane/Tests/Host/HostDoubles.h"
#include "TestSupport/TestSupport.h"

namespace orvane {
namespace {

using testing::BinderFactoryDouble;
using testing::ComposedDouble;
using testing::EventLog;
using testing::shortName;

// Runs a BindersManager over recording binders. Its reactions are queued on a manual main
// executor, so the helpers that change something drain the executors before they return, and the
// log is then complete for the step just taken. A test that needs several changes queued together
// calls lifecycle and manager directly.
class ViewStacksTest : public VeltraTest {
  protected:
    // Adds a screen with id `id` on the stack of `nav`.
    std::shared_ptr<ComposedDouble> add(bool root, std::int32_t id, std::int32_t nav,
                                        bool visible = true) {
        const ViewId viewId = root ? ViewId::root(id, NavigationItemId{nav})
                                   : ViewId::simple(id, NavigationItemId{nav});
        // The seed is built by hand so that the test picks the screen id. The binder exists before
        // the manager asks for it, which lets the caller get the concrete double back, and the
        // factory's composed() is not involved.
        auto binder = std::make_shared<ComposedDouble>(
            SeedTaskComposed{viewId, "", visible, std::nullopt, std::nullopt, std::nullopt, true},
            log);
        manager.add(viewId, visible, [&] { return binder; });
        // Reached only when the manager accepts the screen; a refusal throws out of the line above
        // and nothing is drained.
        executors.drain();
        return binder;
    }
    void lifecycleTo(LifecycleState state) {
        lifecycle->onNext(state);
        executors.drain();
    }
    // Returns just the entries added since the previous call. With 5 entries and consumed at 3, it
    // returns the last 2 and moves consumed to 5. Calling it and dropping the result skips the
    // lines of the setup.
    std::vector<std::string> takeLog() {
        auto entries = log->entries();
        entries.erase(entries.begin(), entries.begin() + static_cast<long>(consumed));
        consumed = log->size();
        return entries;
    }
    std::string visibleName() const {
        auto visible = manager.state()->visible();
        return visible ? shortName(visible->viewId()) : "none";
    }

    testing::InstalledLogger logger;
    std::shared_ptr<EventLog> log = std::make_shared<EventLog>();
    BinderFactoryDouble factory{log};
    testing::ManualExecutors executors;
    // Starts before CREATED, so a test that never moves the lifecycle sees no lifecycle calls on
    // its screens.
    std::shared_ptr<LifecycleSubject> lifecycle =
        std::make_shared<LifecycleSubject>(LifecycleState::PREINIT);
    // Has to stay below factory, lifecycle and executors: members are built in declaration order
    // and destroyed in reverse, so these exist before the manager and outlast it.
    BindersManager manager{factory, lifecycle, executors.main};
    std::size_t consumed = 0;
};

TEST_F(ViewStacksTest, TheFirstScreenMakesItsStackVisibleAndLaterStacksStayHidden) {
    lifecycleTo(LifecycleState::CREATED);
    lifecycleTo(LifecycleState::STARTED);
    takeLog();

    // The visible flag is false here and true for the second stack, yet the first one ends up
    // visible: with no stack shown so far, the first screen's stack is taken whatever the flag
    // says.
    add(true, 1, 1, /*visible=*/false);
    EXPECT_EQ(visibleName(), "Root(1@1)");
    EXPECT_EQ(takeLog(), (std::vector<std::string>{"Root(1@1) onCreate", "Root(1@1) onStart",
                                                   "Root(1@1) onShow"}));

    add(true, 2, 2, /*visible=*/true);
    EXPECT_EQ(visibleName(), "Root(1@1)");
    // A screen on a hidden stack is still created and started; only onShow is held back.
    EXPECT_EQ(takeLog(), (std::vector<std::string>{"Root(2@2) onCreate", "Root(2@2) onStart"}));
    ASSERT_EQ(manager.state()->stacks().size(), 2u);
}

TEST_F(ViewStacksTest, PushingHidingRemovingAndSwitchingCallTheLifecycleInOrder) {
    lifecycleTo(LifecycleState::CREATED);
    lifecycleTo(LifecycleState::STARTED);
    add(true, 1, 1);
    add(true, 2, 2);
    takeLog();

    // The new top is created and started before the old one is hidden, and shown last.
    add(false, 3, 1);
    EXPECT_EQ(takeLog(), (std::vector<std::string>{"Simple(3@1) onCreate", "Simple(3@1) onStart",
                                                   "Root(1@1) onHide", "Simple(3@1) onShow"}));

    manager.remove(ViewId::simple(3, NavigationItemId{1}));
    executors.drain();
    // The removed screen goes through all its closing calls before the root beneath it is shown
    // again. The root was only hidden, so it gets no second onCreate or onStart.
    EXPECT_EQ(takeLog(), (std::vector<std::string>{"Simple(3@1) onHide", "Simple(3@1) onStop",
                                                   "Simple(3@1) onDestroy", "Root(1@1) onShow"}));

    // The top of a hidden stack goes without any showing or hiding.
    add(false, 4, 2);
    takeLog();
    manager.remove(ViewId::simple(4, NavigationItemId{2}));
    executors.drain();
    EXPECT_EQ(takeLog(), (std::vector<std::string>{"Simple(4@2) onStop", "Simple(4@2) onDestroy"}));

    // Stack 1 is already the visible one, so switching to it must cause no calls.
    manager.changeVisibleStack(NavigationItemId{1});
    executors.drain();
    EXPECT_TRUE(takeLog().empty());
    manager.changeVisibleStack(NavigationItemId{2});
    executors.drain();
    // The old stack's top is hidden before the new one's is shown, and neither is stopped or
    // destroyed.
    EXPECT_EQ(takeLog(), (std::vector<std::string>{"Root(1@1) onHide", "Root(2@2) onShow"}));
    EXPECT_EQ(visibleName(), "Root(2@2)");
}

TEST_F(ViewStacksTest, ScreensFollowTheApplicationLifecycle) {
    add(true, 1, 1);
    add(false, 2, 1);
    add(true, 3, 2);
    EXPECT_TRUE(takeLog().empty()) << "screens made before onCreate wait for it";

    lifecycleTo(LifecycleState::CREATED);
    // Shell and form come first, then the screens stack by stack, each from the root upwards.
    EXPECT_EQ(takeLog(),
              (std::vector<std::string>{"shell onCreate", "form onCreate", "Root(1@1) onCreate",
                                        "Simple(2@1) onCreate", "Root(3@2) onCreate"}));
    lifecycleTo(LifecycleState::STARTED);
    // Showing waits until everything has started, and among the screens only the top of the
    // visible stack is shown: Simple(2@1), not the root under it or the hidden Root(3@2).
    EXPECT_EQ(takeLog(),
              (std::vector<std::string>{"shell onStart", "form onStart", "Root(1@1) onStart",
                                        "Simple(2@1) onStart", "Root(3@2) onStart", "shell onShow",
                                        "Simple(2@1) onShow"}));
    lifecycleTo(LifecycleState::STOPPED);
    // Hiding comes first and runs from the screen to the shell. The screens then stop in the same
    // order as they started, while form and shell stop after them.
    EXPECT_EQ(takeLog(),
              (std::vector<std::string>{"Simple(2@1) onHide", "shell onHide", "Root(1@1) onStop",
                                        "Simple(2@1) onStop", "Root(3@2) onStop", "form onStop",
                                        "shell onStop"}));

    // Made while stopped: created, not started, until the next start.
    add(false, 4, 2);
    EXPECT_EQ(takeLog(), (std::vector<std::string>{"Simple(4@2) onCreate"}));
    lifecycleTo(LifecycleState::STARTED);
    EXPECT_EQ(takeLog().back(), "Simple(2@1) onShow");

    lifecycleTo(LifecycleState::DESTROYED);
    // The lifecycle goes from STARTED straight to DESTROYED here, and onDestroy is the only call
    // expected, with no onHide or onStop before it.
    EXPECT_EQ(takeLog(), (std::vector<std::string>{"Root(1@1) onDestroy", "Simple(2@1) onDestroy",
                                                   "Root(3@2) onDestroy", "Simple(4@2) onDestroy",
                                                   "form onDestroy", "shell onDestroy"}));
}

TEST_F(ViewStacksTest, AScreenAddedWhileTheLifecycleMovesIsCreatedAndStartedOnce) {
    // Both streams queue their reactions to the main thread before either runs.
    lifecycle->onNext(LifecycleState::CREATED);
    // Not lifecycleTo(), which would drain after each state and leave nothing pending when the
    // screen is added.
    lifecycle->onNext(LifecycleState::STARTED);
    const ViewId first = ViewId::root(1, NavigationItemId{1});
    manager.add(first, true, [&] {
        return std::make_shared<ComposedDouble>(
            SeedTaskComposed{first, "", true, std::nullopt, std::nullopt, std::nullopt, true}, log);
    });
    executors.drain();
    // The whole log is compared, so a second onCreate or onStart for the screen would fail the
    // test. The calls stay grouped by state: all creations, then all starts, then the showing.
    EXPECT_EQ(takeLog(),
              (std::vector<std::string>{"shell onCreate", "form onCreate", "Root(1@1) onCreate",
                                        "shell onStart", "form onStart", "Root(1@1) onStart",
                                        "shell onShow", "Root(1@1) onShow"}));
}

TEST_F(ViewStacksTest, StackOperationsRefuseWhatBreaksTheStacksAndChangeNothing) {
    add(true, 1, 1);
    add(false, 2, 1);
    add(false, 3, 1);
    // Stack 1 now holds screens 1, 2 and 3 with 3 on top. The cases run one after another on this
    // same manager, so each relies on the earlier ones having changed nothing.
    const auto before = manager.state();
    // Turns a thrown Throwable into "name: message", so that type and text are checked in one
    // comparison, and a step that throws nothing gives "no error".
    const auto failure = [&](const std::function<void()>& step) -> std::string {
        try {
            step();
        } catch (const Throwable& error) {
            return std::string(error.name()) + ": " + error.what();
        }
        return "no error";
    };
    const struct {
        std::string name;
        std::function<void()> step;
        std::string expected;
    } cases[] = {
        {"root for an existing stack", [&] { add(true, 4, 1); },
         "IllegalArgumentException: Cannot add root to existing stack"},
        {"simple screen without a stack", [&] { add(false, 4, 9); },
         "IllegalArgumentException: Missing view stack"},
        {"a stack's root", [&] { manager.remove(ViewId::root(1, NavigationItemId{1})); },
         "IllegalStateException: Cannot remove stack root"},
        {"below the top", [&] { manager.remove(ViewId::simple(2, NavigationItemId{1})); },
         "IllegalArgumentException: Unable to harvest view not from stack top"},
        {"switch to a missing stack", [&] { manager.changeVisibleStack(NavigationItemId{5}); },
         "IllegalArgumentException: Missing view stack"},
        {"find the shell", [&] { manager.find(APPLICATION_SHELL_VIEW_ID); },
         "IllegalArgumentException: Missing view"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(failure(c.step), c.expected) << c.name;
        EXPECT_EQ(manager.state(), before) << c.name;
    }

    // Unlike the shell, which the last case could not find, the form can be looked up by its id.
    EXPECT_EQ(manager.find(FORM_VIEW_ID), factory.formBinder);
    // Removing what is in no stack is no error.
    EXPECT_EQ(failure([&] { manager.remove(ViewId::simple(77, NavigationItemId{1})); }),
              "no error");
    // Stack 1 exists but has no screen 77, so the call leaves a single debug line instead of
    // throwing.
    EXPECT_EQ(logger->count("DEBUG BindersManager: Cannot find view: " +
                            ViewId::simple(77, NavigationItemId{1}).toString()),
              1u);
}

TEST_F(ViewStacksTest, AFailingLifecycleCallIsReportedToTheShellAndLaterScreensStillStart) {
    lifecycleTo(LifecycleState::CREATED);
    lifecycleTo(LifecycleState::STARTED);
    const ViewId first = ViewId::root(1, NavigationItemId{1});
    auto failing = std::make_shared<ComposedDouble>(
        SeedTaskComposed{first, "", true, std::nullopt, std::nullopt, std::nullopt, true}, log);
    // Set before the binder is added, because the lifecycle is already STARTED and the drain below
    // runs onCreate at once.
    failing->failOnCreate = "binder broke";
    manager.add(first, true, [&] { return failing; });
    executors.drain();
    takeLog();

    add(false, 2, 1);
    // The root whose onCreate threw still counts as the shown screen of its stack, so pushing on
    // it calls its onHide as usual.
    EXPECT_EQ(takeLog(), (std::vector<std::string>{"Simple(2@1) onCreate", "Simple(2@1) onStart",
                                                   "Root(1@1) onHide", "Simple(2@1) onShow"}));
    // Reads the full log because the takeLog() above has already passed over the report. The count
    // of 1 shows that the failure was reported once and not again when the second screen was
    // pushed.
    const auto all = log->entries();
    EXPECT_EQ(std::count(all.begin(), all.end(), "shell reportError binder broke no retry"), 1);
}

}  // namespace
}  // namespace orvane
