// Deferred sections: a fetch builds the section's content and makes it the one child, a newer
// fetch replaces an older one, and `load` reports once, when every section is loaded or when a
// fetch fails.

#include <gtest/gtest.h>

#include <deque>

#include "Orvane/Application/Injection/UseCases.h"
#include "Orvane/Runtime/Event.h"
#include "Orvane/Tests/Widgets/Model/WidgetHarness.h"
#include "Orvane/UseCases/EngineUseCases.h"
#include "Orvane/Widgets/Model/DeferredLoading.h"

namespace orvane::view {
namespace {

using testing::WidgetHarness;

// Answers each fetch in turn: the content `sectionContent` builds, or a failure; an answer may
// wait for its gate.
class ScriptedFetch final : public FetchDeferLoad {
  public:
    // The defaults describe an immediate success. In the scripts below, {true, nullptr} fails at
    // once and {false, gate} succeeds after the gate is set.
    struct Answer {
        bool fail = false;
        std::shared_ptr<orvane::detail::Event> gate;
    };

    explicit ScriptedFetch(WidgetHarness& harness) : harness_(harness) {}

    // This is no coroutine itself: the answer is taken and the call counted as soon as it is
    // invoked, so a fetch that is later cancelled or fails still counts. Answers go out in call
    // order, and once the queue is empty the default success applies.
    Task<Result> invoke(std::shared_ptr<WidgetViewModel> viewModel) const override {
        Answer answer;
        if (!answers.empty()) {
            answer = answers.front();
            answers.pop_front();
        }
        ++calls;
        return answerWith(answer, viewModel->id(), harness_.injector,
                          harness_.field<TextState>("content"));
    }

    mutable std::deque<Answer> answers;
    mutable int calls = 0;

  private:
    // A static coroutine with parameters by value keeps its own copies in its frame, so an answer
    // suspended at its gate does not depend on the fetch object or on the caller's locals.
    static Task<Result> answerWith(Answer answer, IdRef section, std::shared_ptr<Injector> injector,
                                   std::shared_ptr<widgets::WidgetTree> content) {
        // The wait comes before the failure check, so a gated failure would also be held back
        // until the gate is set.
        if (answer.gate)
            co_await answer.gate->wait();
        if (answer.fail)
            throw IllegalStateException("no view for the section");
        // The section's id is passed as the parent, which is what the parentId check in the first
        // test relies on.
        co_return Result{buildWidgetTree(*injector, *content, section), {}, {}};
    }

    WidgetHarness& harness_;
};

// Opens a view over two sections, A and B, that start without content. Opening fetches nothing, so
// the call counts in the tests start from zero.
class DeferredSections : public ::testing::Test {
  protected:
    DeferredSections() {
        UseCaseFactories factories;
        // The factory hands out the same instance each time, so a test can script the answers and
        // read the count of the fetch that the sections really use.
        factories.fetchDeferLoad = [fetch = fetch] { return fetch; };
        harness.injector->useCaseFactories = std::make_shared<UseCaseFactories>(factories);
        auto section = [&](const char* name) {
            return harness.container<DeferLoadState>(
                {}, {delegates::deferLoad(), delegates::container()}, name);
        };
        root = harness.open(harness.container<ViewWidgetState>({section("A"), section("B")}, {}));
        a = std::static_pointer_cast<DeferLoadWidget>((*root->viewModel()->children())[0]);
        b = std::static_pointer_cast<DeferLoadWidget>((*root->viewModel()->children())[1]);
    }

    // Loads on the main thread, as the native case view does.
    void loadOnMain(std::vector<std::shared_ptr<DeferLoadWidget>> widgets) {
        // The callbacks add to the fixture's members, which are not reset between loads, so the
        // expected numbers in a test are running totals.
        harness.dispatchers->onMain([&] {
            load(
                widgets, [this] { ++completed; },
                [this](const ErrorPtr& error) { failures.push_back(errorText(error)); });
        });
        harness.dispatchers->drain();
    }

    // Must stay declared before fetch, whose initializer takes a reference to it. Being first, it
    // is also destroyed last, after the widgets and the fetch.
    WidgetHarness harness;
    std::shared_ptr<ScriptedFetch> fetch = std::make_shared<ScriptedFetch>(harness);
    WidgetPtr root;
    std::shared_ptr<DeferLoadWidget> a, b;
    int completed = 0;
    std::vector<std::string> failures;
};

TEST_F(DeferredSections, ALoadOfTwoSectionsCompletesOnceWhenBothHoldTheirContent) {
    loadOnMain({a, b});
    EXPECT_EQ(completed, 1);
    EXPECT_EQ(fetch->calls, 2);
    for (const auto& section : {a, b}) {
        EXPECT_TRUE(section->state()->contentLoaded);
        ASSERT_EQ(section->state()->children.size(), 1u);
        const WidgetPtr content = (*section->viewModel()->children())[0];
        EXPECT_EQ(section->state()->children[0], content->id());
        EXPECT_EQ(content->viewModel()->parentId(), section->id());
    }
    // The count form of the vector constructor gives two equal entries, one StructureChanged for
    // each section. The outer parentheses keep the macro from splitting its arguments at the
    // commas.
    EXPECT_EQ(harness.host->intents,
              (std::vector<std::string>(2,
                                        "StructureChanged(dependencies=ValueDependencies("
                                        "widgetAffectingWidgets={}, expressions={}, "
                                        "whenConditions={}, declarativeWidgets=[], "
                                        "duplicated={}, addresses={}, dangling=[]), "
                                        "refreshableWidgets=[])")));

    // A later reload of a section reports nothing to the finished load.
    a->fetch();
    harness.dispatchers->drain();
    EXPECT_EQ(completed, 1);
    // An empty list fetches nothing and never reports.
    loadOnMain({});
    EXPECT_EQ(completed, 1);
    // Two fetches from the first load and one from the reload make three; the empty load added
    // none.
    EXPECT_EQ(fetch->calls, 3);
}

TEST_F(DeferredSections, AFailingFetchEndsTheLoadOnceAndALaterFetchTriesAgain) {
    // The first answer goes to A and the second to B, so A fails while B still gets its content.
    // One failed section is enough to keep the load from completing.
    fetch->answers = {{true, nullptr}, {false, nullptr}};
    loadOnMain({a, b});
    EXPECT_EQ(completed, 0);
    EXPECT_EQ(failures, std::vector<std::string>{"IllegalStateException: no view for the section"});
    EXPECT_FALSE(a->state()->contentLoaded);
    EXPECT_TRUE(b->state()->contentLoaded);
    // The failure also reached the screen.
    EXPECT_EQ(harness.host->intents.front(),
              "ReportError(throwable=IllegalStateException: no view for the section)");

    // Both scripted answers are used up, so this fetch gets the default success. The failure count
    // stays at the one from before.
    loadOnMain({a});
    EXPECT_EQ(completed, 1);
    EXPECT_EQ(failures.size(), 1u);
    EXPECT_TRUE(a->state()->contentLoaded);
}

TEST_F(DeferredSections, ANewerFetchCancelsTheRunningOneAndDestroysReplacedContent) {
    auto gate = std::make_shared<orvane::detail::Event>();
    // The first fetch stops at its gate, the second overtakes it, and the third answer is for the
    // replacement further down. The drain after the first fetch lets it reach the gate before the
    // second one starts.
    fetch->answers = {{false, gate}, {false, nullptr}, {false, nullptr}};
    a->fetch();
    harness.dispatchers->drain();
    a->fetch();
    harness.dispatchers->drain();
    // Opening the gate now must change nothing: the waiting fetch was cancelled, so although two
    // calls were made, the section has one child.
    gate->set();
    harness.dispatchers->drain();
    EXPECT_EQ(fetch->calls, 2);
    ASSERT_EQ(a->viewModel()->children()->size(), 1u);
    // Keeps the old widget alive after its replacement, so that its state can still be read.
    const WidgetPtr first = (*a->viewModel()->children())[0];

    a->fetch();
    harness.dispatchers->drain();
    const WidgetPtr second = (*a->viewModel()->children())[0];
    EXPECT_NE(first, second);
    // The replaced content takes no intents.
    std::static_pointer_cast<FieldWidget>(first)->setValue("late");
    harness.dispatchers->drain();
    EXPECT_EQ(std::static_pointer_cast<TextWidget>(first)->state()->value, "");
    // The same call on the current content does change the value, which shows that the first
    // widget stayed unchanged because it was replaced.
    std::static_pointer_cast<FieldWidget>(second)->setValue("now");
    harness.dispatchers->drain();
    EXPECT_EQ(std::static_pointer_cast<TextWidget>(second)->state()->value, "now");
}

TEST_F(DeferredSections, ALoadedSectionLeavesTheLoadDuringItsOwnSubscription) {
    a->fetch();
    harness.dispatchers->drain();
    ASSERT_TRUE(a->state()->contentLoaded);
    fetch->answers = {{false, nullptr}, {false, nullptr}};
    // A is already loaded and comes last, while B still has to fetch. The load therefore waits for
    // B and reports once, and B's next fetch finds no load left to report to.
    loadOnMain({b, a});
    EXPECT_EQ(completed, 1);
    b->fetch();
    harness.dispatchers->drain();
    EXPECT_EQ(completed, 1);
}

// Sections that already hold their content complete the load while the last one subscribes: its
// subscription, returned after the load ended, is cancelled at once, so none outlives the load.
TEST_F(DeferredSections, NoSubscriptionOutlivesALoadThatCompletedWhileSubscribing) {
    a->fetch();
    b->fetch();
    harness.dispatchers->drain();
    ASSERT_TRUE(a->state()->contentLoaded && b->state()->contentLoaded);
    // The scopes may have tasks of their own, so the counts are compared with those from before
    // the load and not with zero. A subscription left behind would raise one of them.
    const std::size_t tasksOfA = a->viewModel()->scope().activeTaskCount();
    const std::size_t tasksOfB = b->viewModel()->scope().activeTaskCount();

    loadOnMain({a, b});
    EXPECT_EQ(completed, 1);
    EXPECT_EQ(a->viewModel()->scope().activeTaskCount(), tasksOfA);
    EXPECT_EQ(b->viewModel()->scope().activeTaskCount(), tasksOfB);
}

}  // namespace
}  // namespace orvane::view
