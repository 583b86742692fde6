// The widget layer's view contract: ids, the states of the application and of widget-host
// screens, intents' equality and text forms, and subscriptions that deliver only while the
// application is started.

#include <gtest/gtest.h>

#include "Orvane/Application/Injection/Injector.h"
#include "Orvane/Engine/ApplicationTasks.h"
#include "Orvane/Runtime/ManualExecutor.h"
#include "Orvane/Tests/Engine/ManualDispatchers.h"
#include "Orvane/Tests/Host/HostDoubles.h"
#include "Orvane/Tests/Widgets/Model/WidgetHarness.h"
#include "Orvane/Widgets/View/Intent.h"
#include "Orvane/Widgets/View/OwnedSubscription.h"
#include "Orvane/Widgets/View/ViewModelImpl.h"

namespace orvane::view {
namespace {

const ViewId kScreen = ViewId::root(3, NavigationItemId{1});

TEST(ViewIds, PlainIdsAreEqualOnlyToThemselvesAndAdapterIdsByTheirScreen) {
    IdRef one, two;
    EXPECT_EQ(one, one);
    EXPECT_FALSE(one == two);

    IdRef a = IdRef::make<AdapterViewId>(kScreen);
    IdRef b = IdRef::make<AdapterViewId>(kScreen);
    EXPECT_EQ(a, b);
    EXPECT_EQ(a.hashCode(), b.hashCode());
    EXPECT_EQ(a.toString(), "AdapterViewId(id=" + kScreen.toString() + ")");
    EXPECT_FALSE(a == IdRef::make<AdapterViewId>(FORM_VIEW_ID));
    EXPECT_EQ(IdRef::make<WidgetId>(AdapterViewId(kScreen), 7),
              IdRef::make<WidgetId>(AdapterViewId(kScreen), 7));
}

TEST(ViewStates, ApplicationStateAndOpenedCompareByTheirFields) {
    EXPECT_EQ(ApplicationState().name, "App");
    EXPECT_TRUE(ApplicationState("X").equals(ApplicationState("X")));
    EXPECT_EQ(ApplicationState("X").hashCode(), ApplicationState("X").hashCode());
    EXPECT_EQ(ApplicationState().toString(), "ApplicationState(name=App)");

    testing::WidgetHarness harness;
    WidgetPtr root = harness.open(harness.field<view::TextState>("A"));
    WidgetPtr other = harness.open(harness.field<view::TextState>("A"));
    using Opened = WidgetHostState::Opened;
    EXPECT_TRUE(Opened(false, std::nullopt, root).equals(Opened(false, std::nullopt, root)));
    EXPECT_EQ(Opened(false, "C-1", root).hashCode(), Opened(false, "C-1", root).hashCode());
    EXPECT_FALSE(Opened(false, std::nullopt, root).equals(Opened(false, std::nullopt, other)));
    EXPECT_FALSE(Opened(false, "C-1", root).equals(Opened(true, "C-1", root)));
    EXPECT_TRUE(WidgetHostState::closed()->equals(*WidgetHostState::closed()));
    EXPECT_FALSE(WidgetHostState::closed()->equals(*WidgetHostState::loading()));
}

TEST(Intents, RecordsCompareByFieldsAndSingletonsByIdentity) {
    EXPECT_TRUE(RunAction(3).equals(RunAction(3)));
    EXPECT_EQ(RunAction(3).hashCode(), RunAction(3).hashCode());
    EXPECT_FALSE(RunAction(3).equals(RunAction(4)));
    EXPECT_EQ(RunAction(3).toString(), "RunAction(id=3)");
    EXPECT_TRUE(Click::instance()->equals(*Click::instance()));
    EXPECT_FALSE(Click::instance()->equals(*Back::instance()));
    EXPECT_EQ(Click::instance()->group(), Intent::Group::Widget);

    const IdRef widgetId = IdRef::make<WidgetId>(AdapterViewId(kScreen), 5);
    EXPECT_EQ(widgethost::ValueChanged(widgetId, true).toString(),
              "ValueChanged(widgetId=" + widgetId.toString() + ", requireRefresh=true)");
    EXPECT_EQ(application::OpenAssignment("C-1", "A-1").toString(),
              "OpenAssignment(caseId=C-1, assignmentId=A-1)");
    EXPECT_EQ(application::OpenAssignment("C-1", "A-1").group(), Intent::Group::Application);
    EXPECT_EQ(widgethost::Reload::instance()->group(), Intent::Group::WidgetHost);
    EXPECT_EQ(widget::field::SetError(FieldStateError::remoteValidation("Too long")).toString(),
              "SetError(error=RemoteValidation(message=Too long))");
}

TEST(Intents, BelongToTheirFamilyAndItsBasesOnly) {
    const widget::field::SetValue setValue("v");
    const widget::SetProperties setProperties({});
    const Intent& focus = *widget::field::Focus::instance();
    const Intent& cancel = *widget::attachment::Cancel::instance();
    EXPECT_EQ(setValue.as<widget::field::Family>(), &setValue);
    EXPECT_NE(focus.as<widget::field::Family>(), nullptr);
    EXPECT_NE(focus.as<WidgetIntent>(), nullptr);
    EXPECT_EQ(setProperties.as<widget::field::Family>(), nullptr);
    EXPECT_EQ(cancel.as<widget::field::Family>(), nullptr);
    EXPECT_NE(cancel.as<widget::attachment::Family>(), nullptr);
    EXPECT_EQ(Click::instance()->as<widget::field::Family>(), nullptr);
    EXPECT_EQ(widgethost::Reload::instance()->as<WidgetIntent>(), nullptr);
}

// A view model over a string state, on a main queue the test runs by hand.
struct LineState final : ViewState {
    explicit LineState(std::string text) : text(std::move(text)) {}
    std::string text;
    std::string toString() const override { return text; }
};

using testing::ManualDispatchers;

class TextViewModel final : public ViewModelImpl<LineState> {
  public:
    explicit TextViewModel(Injector& injector)
        : ViewModelImpl(injector, IdRef(), std::make_shared<LineState>("first")) {}
    void onIntent(const IntentPtr&) override {}
    void onError(const ErrorPtr&) override {}
    std::shared_ptr<DataPageCache> dataPageCache() const override { return nullptr; }
    void clearDataPageCache() override {}
    void show(std::string text) { setState(std::make_shared<LineState>(std::move(text))); }
};

// A text view over manual dispatchers, and the lifecycle that starts it.
struct TextViewHarness {
    std::shared_ptr<LifecycleImpl> lifecycle = std::make_shared<LifecycleImpl>();
    std::shared_ptr<ManualDispatchers> dispatchers = std::make_shared<ManualDispatchers>();
    std::shared_ptr<Injector> injector = [this] {
        auto made = std::make_shared<Injector>(
            "https://s.example/", "App", "Channel", false, false, std::nullopt, std::nullopt,
            std::nullopt, nullptr, std::make_shared<testing::FakeAuthorizationHelper>(), nullptr,
            std::make_shared<ApplicationTaskSubject>(), lifecycle);
        made->registerFactory<DispatcherProvider>(
            [dispatchers = dispatchers] { return dispatchers; });
        return made;
    }();
    std::shared_ptr<TextViewModel> viewModel = std::make_shared<TextViewModel>(*injector);
    WidgetHostView view{viewModel};
};

TEST(ViewSubscriptions, DeliverTheCurrentStateFirstAndOnlyWhileStarted) {
    TextViewHarness harness;
    auto& [lifecycle, dispatchers, injector, viewModel, view] = harness;
    std::vector<std::string> seen;
    auto subscriber =
        view.onViewChanged([&](const ViewStatePtr& state) { seen.push_back(state->toString()); });

    viewModel->show("second");
    dispatchers->queue->runAll();
    EXPECT_TRUE(seen.empty());  // stopped: nothing

    lifecycle->create();
    lifecycle->start();
    dispatchers->queue->runAll();
    EXPECT_EQ(seen, std::vector<std::string>{"second"});
    viewModel->show("third");
    dispatchers->queue->runAll();
    EXPECT_EQ(seen, (std::vector<std::string>{"second", "third"}));

    subscriber->cancel();
    subscriber->cancel();
    viewModel->show("fourth");
    dispatchers->queue->runAll();
    EXPECT_EQ(seen, (std::vector<std::string>{"second", "third"}));
    EXPECT_EQ(view.state()->toString(), "fourth");
}

TEST(ViewSubscriptions, AnOwnedSubscriptionEndsWithItsHolderOrItsReplacement) {
    TextViewHarness harness;
    harness.lifecycle->create();
    harness.lifecycle->start();
    std::vector<std::string> first, second;
    auto owned = ownedSubscription(harness.view.onViewChanged(
        [&](const ViewStatePtr& state) { first.push_back(state->toString()); }));
    harness.dispatchers->queue->runAll();
    EXPECT_TRUE(owned.isActive());
    owned = ownedSubscription(harness.view.onViewChanged(
        [&](const ViewStatePtr& state) { second.push_back(state->toString()); }));
    harness.viewModel->show("second");
    harness.dispatchers->queue->runAll();
    EXPECT_EQ(first, std::vector<std::string>{"first"});
    EXPECT_EQ(second, std::vector<std::string>{"second"});
    { const auto scoped = std::move(owned); }
    EXPECT_FALSE(owned.isActive());
    harness.viewModel->show("third");
    harness.dispatchers->queue->runAll();
    EXPECT_EQ(second, std::vector<std::string>{"second"});
    EXPECT_FALSE(ownedSubscription(nullptr).isActive());
}

}  // namespace
}  // namespace orvane::view
