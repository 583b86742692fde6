// A small form's widgets built from a tree, driven as a native view drives them: field edits and
// the value changes they report, errors that travel up to every container, properties from
// expressions, children replaced, and the subscriptions the views hold.

#include <gtest/gtest.h>

#include "Orvane/Tests/Widgets/Model/WidgetHarness.h"

namespace orvane::view {
namespace {

using testing::WidgetHarness;

// Records the data-loading intents that reach a widget (its selectable delegate's).
class LoadRecorder final : public WidgetViewModelDelegate {
  public:
    // The list is shared with the fixture, because the widget makes its delegate from a factory
    // and the test never holds the delegate itself.
    explicit LoadRecorder(std::shared_ptr<std::vector<std::string>> seen)
        : seen_(std::move(seen)) {}
    // Only the refreshable family is claimed. Claiming more would give intents such as SetValue
    // two takers, which the view model logs as a mistake.
    bool canHandle(const Intent& intent) const override {
        return intent.as<widget::refreshable::Family>() != nullptr;
    }
    // The intent is taken by value, so the coroutine's frame keeps it alive. The handler records
    // and returns without loading or changing any state.
    Task<void> handle(std::shared_ptr<WidgetViewModel>, IntentPtr intent, StateUpdate) override {
        seen_->push_back(intent->toString());
        co_return;
    }

  private:
    std::shared_ptr<std::vector<std::string>> seen_;
};

// The tree is a view "v" with two containers: a group holding the text field a and the drop-down
// b, and a region "r" holding the checkbox c. The drop-down starts hidden and has a data page, and
// the checkbox starts at "false". Errors from a or b therefore pass through the group, never
// through the region.
class SmallForm : public ::testing::Test {
  protected:
    SmallForm() {
        auto dropDown = harness.field<DropDownState>("b");
        // The factory captures its own pointer to the list, so every recorder it makes writes to
        // the list the tests read.
        dropDown->delegates.push_back(
            {"LoadRecorder", [seen = loads] { return std::make_shared<LoadRecorder>(seen); }});
        dropDown->internalState.dataSourceDefinition = widgets::DataSourceDefinition{"D_qyB"};
        // The changed state is assigned back, because with() hands out an altered state and does
        // not edit the one in place.
        dropDown->state = stateAs<DropDownState>(dropDown->state)->with([](DropDownState& state) {
            state.visible = false;
        });
        auto group = harness.container<GroupState>(
            {harness.field<TextState>("a"), dropDown},
            {delegates::groupSetProperties(), delegates::container()});
        auto region = harness.container<RegionState>(
            {harness.field<CheckboxState>("c", "false")},
            {delegates::regionSetProperties(), delegates::container()}, "r");
        root = std::static_pointer_cast<ContainerWidget>(
            harness.open(harness.container<ViewWidgetState>(
                {group, region}, {delegates::viewSetProperties(), delegates::container()}, "v")));
        // The locals named group and region are tree descriptions and hide the members of the same
        // name, hence this->. The indexes follow the order in which the children were given above.
        this->group = std::static_pointer_cast<ContainerWidget>(root->children()[0]);
        this->region = std::static_pointer_cast<ContainerWidget>(root->children()[1]);
        a = std::static_pointer_cast<FieldWidget>(this->group->children()[0]);
        b = std::static_pointer_cast<FieldWidget>(this->group->children()[1]);
        c = std::static_pointer_cast<FieldWidget>(this->region->children()[0]);
    }

    // A copy of the list, so a test that wants to start afresh has to clear harness.host->intents
    // itself.
    std::vector<std::string> hostIntents() const { return harness.host->intents; }
    static const FieldErrors& errorsOf(const ContainerWidget& container) {
        return container.state()->fieldErrors;
    }
    // An intent sent from the test's thread is only queued for main. The drain makes its effects
    // visible before the next check.
    void send(const WidgetPtr& widget, IntentPtr intent) {
        widget->viewModel()->onIntent(std::move(intent));
        harness.dispatchers->drain();
    }
    void setProperties(const WidgetPtr& widget, OrderedMap<PropertyName, bool> values) {
        send(widget, std::make_shared<widget::SetProperties>(std::move(values)));
    }

    // Declared first and so destroyed last: the widgets below are released while the harness they
    // were built with still exists.
    WidgetHarness harness;
    std::shared_ptr<std::vector<std::string>> loads = std::make_shared<std::vector<std::string>>();
    std::shared_ptr<ContainerWidget> root, group, region;
    std::shared_ptr<FieldWidget> a, b, c;
};

TEST_F(SmallForm, AnEditedFieldReportsOneValueChangeWhenItLosesFocus) {
    a->focus();
    a->setValue("Ada");
    // Two values are set during one focus. Only the last one is kept, and the report waits for the
    // unfocus.
    a->setValue("Grace");
    a->unfocus();
    harness.dispatchers->drain();

    // The report names the widget but not its value, which the receiver has to read from the
    // state.
    EXPECT_EQ(hostIntents(),
              std::vector<std::string>{"ValueChanged(widgetId=" + a->id().toString() +
                                       ", requireRefresh=false)"});
    EXPECT_EQ(a->state()->value, "Grace");
    // The const view model is asked on purpose, so that the const overload of internalState() is
    // used to read the flag.
    EXPECT_TRUE(std::as_const(*a->viewModel()).internalState().field->dirty);

    // Focus and unfocus alone change nothing.
    c->focus();
    c->unfocus();
    harness.dispatchers->drain();
    // Still the one report from the field above: without an edit the checkbox is not dirty and has
    // nothing to report.
    EXPECT_EQ(hostIntents().size(), 1u);
    EXPECT_FALSE(std::as_const(*c->viewModel()).internalState().field->dirty);
}

TEST_F(SmallForm, IdentifiersAndSingleSelectionTablesAskForARefresh) {
    struct Case {
        std::string name;
        bool singleTable;
        bool refresh;
    };
    // The name must match exactly, letter case included: "Order.qyID" asks for a refresh, but
    // "Order.QYID" and "Order.qyIDs" do not. For a table the name plays no part, only whether a
    // single row can be selected.
    const Case cases[] = {{"Order.qyID", false, true},  {"Order.qyGUID", false, true},
                          {"Order.QYID", false, false}, {"Order.qyIDs", false, false},
                          {"Parts", true, true},        {"Parts", false, false}};
    for (const Case& c : cases) {
        auto tree = harness.field<TextState>(c.name);
        if (c.name == "Parts") {
            // The whole state is replaced by one of another kind, so the name has to be set again.
            auto table = std::make_shared<SimpleTableSelectState>();
            table->name = c.name;
            table->multiselect = !c.singleTable;
            tree->state = table;
        }
        WidgetPtr field = buildWidgetTree(*harness.injector, *tree);
        harness.host->intents.clear();
        // This unfocus carries true and reports a value change although nothing was edited, which
        // spares the cases a focus and a value.
        send(field, std::make_shared<widget::field::Unfocus>(true));
        ASSERT_EQ(hostIntents().size(), 1u) << c.name;
        EXPECT_EQ(hostIntents()[0], "ValueChanged(widgetId=" + field->id().toString() +
                                        ", requireRefresh=" + (c.refresh ? "true" : "false") + ")")
            << c.name << " single=" << c.singleTable;
        // These widgets stand outside the fixture's tree, so each case ends its own.
        field->viewModel()->onDestroy();
    }
}

TEST_F(SmallForm, AFieldErrorShowsInEveryContainerAboveItUntilItIsCleared) {
    send(a, std::make_shared<widget::field::SetError>(FieldStateError::required()));
    EXPECT_EQ(a->state()->error, FieldStateError::required());
    // The maps are keyed by the field's id, and the same entry appears in the group and in the
    // root. The region is only a sibling on the path and stays empty.
    EXPECT_EQ(errorsOf(*group), (FieldErrors{{a->id(), FieldStateError::required()}}));
    EXPECT_EQ(errorsOf(*root), (FieldErrors{{a->id(), FieldStateError::required()}}));
    EXPECT_TRUE(errorsOf(*region).empty());

    // Clearing removes the entry from every map above. It does not leave an entry with a "none"
    // error behind, which would make a container look as if it still had errors.
    send(a, std::make_shared<widget::field::SetError>(FieldStateError::none()));
    EXPECT_TRUE(errorsOf(*group).empty());
    EXPECT_TRUE(errorsOf(*root).empty());
}

TEST_F(SmallForm, PropertiesFromExpressionsApplyToTheirKinds) {
    setProperties(group, {{PropertyName::VISIBLE, false}, {PropertyName::SHOW_LABEL, false}});
    EXPECT_FALSE(std::static_pointer_cast<GroupWidget>(group)->state()->visible);

    // An optional field loses its error; a still required one keeps it.
    send(a, std::make_shared<widget::field::SetError>(FieldStateError::required()));
    setProperties(a, {{PropertyName::REQUIRED, true}});
    EXPECT_EQ(a->state()->error, FieldStateError::required());
    // Setting read-only to false is no reason to drop an error, as the field can be edited and is
    // still required.
    setProperties(a, {{PropertyName::READ_ONLY, false}});
    EXPECT_EQ(a->state()->error, FieldStateError::required());
    setProperties(a, {{PropertyName::REQUIRED, false}});
    EXPECT_EQ(a->state()->error, FieldStateError::none());
    EXPECT_FALSE(a->state()->required);
    // The error cleared by the property also leaves the containers' maps, just as one cleared by
    // SetError does.
    EXPECT_TRUE(errorsOf(*root).empty());

    // A region takes only its row permissions.
    setProperties(region, {{PropertyName::VISIBLE, false}, {PropertyName::ALLOW_ROW_EDIT, false}});
    auto regionState = std::static_pointer_cast<RegionWidget>(region)->state();
    EXPECT_FALSE(regionState->allowRowEdit);
    // Only the edit permission was in the map. A property that is not named keeps its value, so
    // deleting rows stays allowed.
    EXPECT_TRUE(regionState->allowRowDelete);
}

// A field that becomes read-only, optional or disabled loses its shown error; any other change
// keeps it.
TEST_F(SmallForm, BecomingReadOnlyOptionalOrDisabledClearsAFieldsError) {
    // The second value of each pair tells whether the error must be gone after the properties were
    // applied.
    const std::pair<OrderedMap<PropertyName, bool>, bool> cases[] = {
        {{{PropertyName::READ_ONLY, true}}, true}, {{{PropertyName::REQUIRED, false}}, true},
        {{{PropertyName::DISABLED, true}}, true},  {{{PropertyName::READ_ONLY, false}}, false},
        {{{PropertyName::REQUIRED, true}}, false}, {{{PropertyName::DISABLED, false}}, false},
        {{{PropertyName::VISIBLE, true}}, false},
    };
    for (const auto& [values, cleared] : cases) {
        SCOPED_TRACE(std::string(toString(values.begin()->first)) +
                     (values.begin()->second ? " true" : " false"));
        // Every round starts from an editable, required and enabled field. Without this the
        // read-only flag of the first case would still be set in the later ones, and their results
        // would depend on the order of the table.
        setProperties(a, {{PropertyName::READ_ONLY, false},
                          {PropertyName::REQUIRED, true},
                          {PropertyName::DISABLED, false}});
        // The error is set anew in each round, since the round before may have cleared it.
        send(a, std::make_shared<widget::field::SetError>(FieldStateError::required()));
        setProperties(a, values);
        EXPECT_EQ(a->state()->error,
                  cleared ? FieldStateError::none() : FieldStateError::required());
        // The field and the root must agree: an error that is gone from the field but still listed
        // above would keep the form marked as faulty.
        EXPECT_EQ(errorsOf(*root).empty(), cleared);
    }
}

TEST_F(SmallForm, PropertiesApplyAtOnceOnMainNotInADestroyedWidgetAndAFailureReachesTheScreen) {
    auto hide = std::make_shared<widget::SetProperties>(
        OrderedMap<PropertyName, bool>{{PropertyName::VISIBLE, false}});
    // Sent off the main queue: applied when main runs it.
    a->viewModel()->onIntent(hide);
    // The call has returned, but the intent is still in the main queue, so nothing has changed
    // yet.
    EXPECT_TRUE(a->state()->visible);
    harness.dispatchers->drain();
    EXPECT_FALSE(a->state()->visible);

    // On main: applied before the call returns.
    harness.dispatchers->onMain([&] {
        a->viewModel()->onIntent(std::make_shared<widget::SetProperties>(
            OrderedMap<PropertyName, bool>{{PropertyName::VISIBLE, true}}));
        EXPECT_TRUE(a->state()->visible);
    });

    // A destroyed widget takes nothing more.
    auto gone = std::static_pointer_cast<FieldWidget>(
        buildWidgetTree(*harness.injector, *harness.field<TextState>("g")));
    gone->viewModel()->onDestroy();
    harness.dispatchers->onMain([&] { gone->viewModel()->onIntent(hide); });
    // Anything the destroyed widget might still have queued gets its chance to run, so the
    // unchanged state is a result and not just an early look.
    ASSERT_TRUE(harness.dispatchers->fastForwardBy({}));
    EXPECT_TRUE(gone->state()->visible);

    // A field's delegate over a state of another kind fails; the screen is told, nothing thrown.
    testing::InstalledLogger logger;
    // A group gets the delegate that sets a field's properties. The delegate expects a field state
    // and fails on the first intent it handles.
    WidgetPtr odd = buildWidgetTree(
        *harness.injector, *harness.container<GroupState>({}, {delegates::fieldSetProperties()}));
    harness.host->intents.clear();
    // The failure happens inside the call, as on main the intent is applied at once, yet it must
    // not pass to the caller. It is turned into a ReportError intent for the host.
    harness.dispatchers->onMain([&] { EXPECT_NO_THROW(odd->viewModel()->onIntent(hide)); });
    ASSERT_EQ(hostIntents().size(), 1u);
    EXPECT_EQ(hostIntents()[0].rfind("ReportError", 0), 0u) << hostIntents()[0];
    odd->viewModel()->onDestroy();
}

TEST_F(SmallForm, AHiddenDataPageFieldLoadsWhenItBecomesVisibleOnALoadedScreen) {
    // Still loading: only visible.
    harness.host->hostState = WidgetHostState::loading();
    setProperties(b, {{PropertyName::VISIBLE, true}});
    EXPECT_TRUE(b->state()->visible);
    EXPECT_TRUE(loads->empty());

    // The field is hidden again, because only the step from hidden to visible starts a load.
    // Staying visible while the screen opens would not be such a step.
    setProperties(b, {{PropertyName::VISIBLE, false}});
    harness.host->hostState =
        std::make_shared<WidgetHostState::Opened>(false, std::nullopt, harness.host->root);
    // On the opened screen the same change now sends one Show, marked as caused by visibility,
    // which the recorder takes in place of a real load.
    setProperties(b, {{PropertyName::VISIBLE, true}});
    EXPECT_EQ(*loads, std::vector<std::string>{"Show(dueToVisibilityChange=true)"});
    // Already visible: nothing more.
    setProperties(b, {{PropertyName::VISIBLE, true}});
    EXPECT_EQ(loads->size(), 1u);
}

// Without a data page, typed text keeps the options whose primary or secondary text holds it,
// whatever its letter case.
TEST(LocalOptions, TypedTextKeepsTheOptionsWhosePrimaryOrSecondaryTextHoldsIt) {
    WidgetHarness harness;
    auto tree = harness.field<AutoCompleteState>("qxCity");
    tree->delegates.push_back(delegates::selectable());
    SelectableSubState options;
    // The third option has no secondary text, so the filter must cope with a missing one.
    options.allOptions = {{"AMS", "Amsterdam", "Noord-Holland"},
                          {"RTM", "Rotterdam", "Zuid-Holland"},
                          {"UTR", "Utrecht", std::nullopt}};
    // With a local source the options are picked out of allOptions and no data page is asked.
    options.datasourceType = SelectableSubState::DatasourceType::LOCAL;
    tree->internalState.selectable = std::move(options);
    auto city = std::dynamic_pointer_cast<SelectableWidget>(harness.open(tree));
    ASSERT_TRUE(city);
    harness.dispatchers->drain();
    struct Case {
        const char* text;
        std::vector<std::string> kept;
    };
    // "dam" is in Amsterdam and Rotterdam, "holland" is found in secondary texts only, and "ZUID"
    // shows that letter case is ignored. Each filter starts again from all options: "ZUID" leaves
    // one, yet the "t" after it finds all three.
    for (const Case& c :
         {Case{"dam", {"AMS", "RTM"}}, Case{"holland", {"AMS", "RTM"}}, Case{"ZUID", {"RTM"}},
          Case{"t", {"AMS", "RTM", "UTR"}}, Case{"zz", {}}}) {
        SCOPED_TRACE(c.text);
        city->filter(c.text);
        harness.dispatchers->drain();
        std::vector<std::string> kept;
        for (const SelectableOption& option : city->state()->options)
            kept.push_back(option.key);
        // Comparing the lists also checks that the kept options stay in their first order.
        EXPECT_EQ(kept, c.kept);
    }
}

// The one-line address: the parts of its fields joined by ", ", a selectable field by its option's
// text, an empty field leaving no part; a Japanese address marks its postal code with "〒".
TEST(OneLineAddress, JoinsItsFieldsAndMarksAJapanesePostalCode) {
    struct Case {
        const char* country;
        const char* line;
    };
    for (const Case& c : {Case{"JPN", "Main St 1, United States, \u3012100-0001"},
                          Case{"NLD", "Main St 1, United States, 100-0001"},
                          Case{"jpn", "Main St 1, United States, 100-0001"}}) {
        SCOPED_TRACE(c.country);
        WidgetHarness harness;
        // The state holds the key "US". Its text "United States" comes from the option with that
        // key, which is why the options are filled in here.
        auto country = harness.field<DropDownState>("qxHome.qyCountry", "US");
        country->state = stateAs<DropDownState>(country->state)->with([](DropDownState& state) {
            state.options = {{"US", "United States"}};
        });
        // The parts follow the order of the children. The city has no value and sits in the
        // middle, so a part left in for it would show as a doubled comma.
        auto tree = harness.container<AddressState>(
            {harness.field<TextState>("qxHome.qyStreet", "Main St 1"),
             harness.field<TextState>("qxHome.qyCity"), country,
             harness.field<TextState>("qxHome.qyPostalCode", "100-0001")},
            {delegates::address(), delegates::container()}, "qxHome");
        tree->state = stateAs<AddressState>(tree->state)->with([&](AddressState& state) {
            state.value = c.country;
            state.lineConfig = "single";
        });
        auto address = std::dynamic_pointer_cast<AddressWidget>(harness.open(tree));
        ASSERT_TRUE(address);
        harness.dispatchers->drain();
        EXPECT_EQ(address->state()->commaSeparatedValue, c.line);
    }
}

TEST_F(SmallForm, UpdateChildrenReordersKeepingViewModelsAndDestroysADroppedSubtree) {
    const std::shared_ptr<WidgetViewModel> groupModel = group->viewModel();
    // The same two ids are sent in the other order, with no new widgets, so the change is a pure
    // move.
    send(root, std::make_shared<widget::container::UpdateChildren>(
                   std::vector<IdRef>{region->id(), group->id()}, std::vector<WidgetPtr>{}));
    EXPECT_EQ(root->state()->children, (std::vector<IdRef>{region->id(), group->id()}));
    // The group keeps its view model through the move, and with it its scope, its subscriptions
    // and any unfinished work.
    EXPECT_EQ(root->children()[1]->viewModel(), groupModel);

    // The new list leaves the group out, which destroys it with its fields. The id 999 belongs to
    // no child and no widget is supplied for it, so it is skipped and only the region remains.
    send(root, std::make_shared<widget::container::UpdateChildren>(
                   std::vector<IdRef>{region->id(),
                                      IdRef::make<WidgetId>(AdapterViewId(harness.screen), 999)},
                   std::vector<WidgetPtr>{}));
    EXPECT_EQ(root->state()->children, std::vector<IdRef>{region->id()});
    // The dropped group's field takes no further intents.
    a->setValue("too late");
    harness.dispatchers->drain();
    EXPECT_EQ(a->state()->value, "");
    // The region's field still takes values, so only the dropped subtree was destroyed.
    c->setValue("true");
    harness.dispatchers->drain();
    EXPECT_EQ(c->state()->value, "true");
}

TEST_F(SmallForm, IntentsNoDelegateOrSeveralDelegatesTakeAreLogged) {
    testing::InstalledLogger logger;
    // A text field has no delegate for search results. The intent is dropped with a log line that
    // names both the intent and the view model.
    send(a, std::make_shared<widget::search::ClickResult>("x"));
    auto doubled = harness.field<TextState>("d");
    // The field already comes with this delegate, so the second one makes every field intent have
    // two takers.
    doubled->delegates.push_back(delegates::field());
    WidgetPtr twice = buildWidgetTree(*harness.injector, *doubled);
    send(twice, std::make_shared<widget::field::SetValue>("v"));

    // Taken once, after both intents were sent and drained, so the two checks below look at the
    // same lines.
    const auto lines = logger->lines();
    auto logged = [&](const std::string& text) {
        return std::any_of(lines.begin(), lines.end(), [&](const std::string& line) {
            return line.find(text) != std::string::npos;
        });
    };
    EXPECT_TRUE(logged("Misdirect intent: ClickResult(id=x) (view model: WidgetViewModel(id=" +
                       a->id().toString() + "))"));
    EXPECT_TRUE(logged("More than single delegate to handle intent: SetValue(value=v)"));
    // The double delegate is only logged: the value is still set.
    EXPECT_EQ(static_cast<const TextState&>(*twice->state()).value, "v");
    twice->viewModel()->onDestroy();
}

TEST_F(SmallForm, SubscriptionsDeliverOnMainWhileStarted) {
    // The callbacks write to these lists by reference, so the lists must live as long as the
    // subscriptions.
    std::vector<std::string> first, second;
    std::shared_ptr<Subscriber> one, two;
    harness.dispatchers->onMain([&] {
        // Subscribing is done on main, where the current state can be delivered during the call
        // itself. The first entry is therefore the empty starting value and not a change.
        one = a->onWidgetChanged([&](const WidgetStatePtr& s) {
            first.push_back(static_cast<const TextState&>(*s).value);
        });
        // Delivered before onWidgetChanged returned.
        EXPECT_EQ(first, std::vector<std::string>{""});
    });
    harness.dispatchers->onMain([&] {
        two = a->onWidgetChanged([&](const WidgetStatePtr& s) {
            second.push_back(static_cast<const TextState&>(*s).value);
            // The first delivery is the starting value, so the count reaches two with the "1" set
            // below. The value is recorded before the throw and so appears in the list.
            if (second.size() == 2)
                throw IllegalStateException("a view failed");
        });
    });
    a->setValue("1");
    harness.dispatchers->drain();
    a->setValue("1");  // equal: not delivered
    harness.dispatchers->drain();
    // The first subscriber still receives the "1" although the other one throws on it: a failing
    // callback does not disturb its neighbours.
    EXPECT_EQ(first, (std::vector<std::string>{"", "1"}));
    EXPECT_EQ(second, (std::vector<std::string>{"", "1"}));
    // The throwing callback ended its own subscription and reached the screen.
    EXPECT_EQ(hostIntents(), std::vector<std::string>{
                                 "ReportError(throwable=IllegalStateException: a view failed)"});

    // While the lifecycle is stopped the field goes on changing, but nothing is delivered.
    harness.lifecycle->stop();
    a->setValue("2");
    harness.dispatchers->drain();
    EXPECT_EQ(first.back(), "1");
    harness.lifecycle->start();
    harness.dispatchers->drain();
    // After the restart the latest state arrives. The second list stays at two entries, so a
    // restart does not revive the subscription that failed.
    EXPECT_EQ(first, (std::vector<std::string>{"", "1", "2"}));
    EXPECT_EQ(second.size(), 2u);

    one->cancel();
    // Cancelling again must have no effect, as a view may do so more than once while it is torn
    // down.
    one->cancel();
    a->setValue("3");
    harness.dispatchers->drain();
    EXPECT_EQ(first.back(), "2");

    // Destroyed: a subscription delivers nothing more, a new one nothing at all.
    std::vector<std::string> before, after;
    std::shared_ptr<Subscriber> three, four;
    harness.dispatchers->onMain(
        [&] { three = c->onWidgetChanged([&](const WidgetStatePtr&) { before.push_back("c"); }); });
    // Unlike a stop, this cannot be undone. The third subscriber has its starting value by now,
    // which is the single entry counted at the end.
    harness.lifecycle->destroy();
    harness.dispatchers->drain();
    harness.dispatchers->onMain(
        [&] { four = c->onWidgetChanged([&](const WidgetStatePtr&) { after.push_back("c"); }); });
    c->setValue("true");
    harness.dispatchers->drain();
    EXPECT_EQ(before.size(), 1u);
    // On a destroyed lifecycle even the starting value is held back, so a late view gets no call
    // at all.
    EXPECT_TRUE(after.empty());
}

using SmallFormDeathTest = SmallForm;

// GoogleTest runs suites whose names end in DeathTest before the others, which is why the fixture
// has a second name here: death tests work best before other tests have started threads.
TEST_F(SmallFormDeathTest, ATreeChangeOffTheMainThreadStopsTheProcess) {
    // The call comes straight from the test's thread and not through onMain. The statement runs in
    // a child process, which must end with this text in its error output, so the test process
    // itself goes on.
    EXPECT_DEATH(group->viewModel()->setChildren({}),
                 "A widget tree changes on the main thread only");
}

}  // namespace
}  // namespace orvane::view
