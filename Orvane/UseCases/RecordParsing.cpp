/*
 * Turns data pages into widgets for lists, newly added records, selectable tables and deferred
 * sections. The invoke methods resolve what they need and start the coroutines above them, which
 * do the work. parseRecords is the common core: it visits the pages under a context path and
 * builds one result per visited tree, and the list, table and new-record coroutines reach it
 * through the ParseRecords use case and add their own data to the rows. Deferred sections take
 * another way: they fetch a case view, build its root and then fill the sections nested in it.
 * Rows and records are tied together by position, so their order must be kept throughout.
 */
#include "Orvane/UseCases/RecordParsing.h"

#include <algorithm>

#include "Orvane/Host/Logger.h"
#include "Orvane/Utils/PageAccessors.h"
#include "Orvane/Utils/TextUtils.h"
#include "Orvane/ViewModels/NavigationDelegates.h"
#include "Orvane/ViewModels/WidgetViewModelImpl.h"
#include "Orvane/Widgets/Model/WidgetQueries.h"
#include "Orvane/Widgets/View/Intent.h"
#include "Platform/Foundation/ASCII.h"

namespace orvane {
namespace {

// Only a WidgetId carries a host, so an id of another type is refused with an exception.
const ViewId& hostOf(const view::IdRef& id) {
    const auto* widgetId = id.as<view::WidgetId>();
    if (!widgetId)
        throw IllegalArgumentException("A widget is named by a WidgetId");
    return widgetId->hostId().id();
}

// A missing key and an element that is not a string both give an empty result. An empty string in
// the page is still a value, so it counts as present in the checks of parseListItems.
std::optional<std::string> stringOrNull(const SerializablePage& page, std::string_view key) {
    const SerializablePageElement* element = page.get(key);
    const std::string* text = element ? element->string() : nullptr;
    return text ? std::optional<std::string>(*text) : std::nullopt;
}

Task<std::vector<BuildWidget::Result>> parseRecords(
    widgets::WidgetEnvironment environment, std::shared_ptr<UseCases> useCases,
    view::RecordListSubState state, std::vector<PageRef> records, std::int32_t startIndex,
    std::string contextPath, std::optional<views::AnnotatedString> allowRowDelete,
    std::optional<views::AnnotatedString> allowRowEdit) {
    std::vector<BuildWidget::Result> rows;
    // Comes before the check of the response, so a list without records needs no response, while
    // one with records throws if it has none.
    if (records.empty())
        co_return rows;
    if (!state.response)
        throw IllegalArgumentException(kRequiredValueWasNull);
    auto visitor = widgets::WidgetVisitor::build(std::move(environment), state.response.shared());
    // An empty context path is passed on as no path at all, not as a path of length zero.
    std::optional<std::string> path;
    if (!contextPath.empty())
        path = contextPath;
    // The records are visited inside the callback so that the context path applies to them.
    std::vector<widgets::WidgetTreeRef> trees = visitor->data().withContext(path, false, [&] {
        // A negative start index is raised to 0 before the conversion; converted directly, -1
        // would become the largest std::size_t.
        return visitor->records(records, state.referenceList, state.columns, state.contextClass,
                                static_cast<std::size_t>(std::max(startIndex, 0)), std::nullopt,
                                allowRowDelete, allowRowEdit);
    });
    std::shared_ptr<BuildWidget> build = useCases->common().buildWidget();
    rows.reserve(trees.size());
    // The rows are built one after another and keep the order of the trees, which parseListItems
    // relies on to pair them with their records.
    for (widgets::WidgetTreeRef& tree : trees) {
        Task<BuildWidget::Result> building = build->invoke(std::move(tree));
        rows.push_back(co_await std::move(building));
    }
    co_return rows;
}

// Makes a record that holds nothing but its class and parses it like any other row. The list
// itself is not changed here; the caller receives the finished row.
Task<BuildWidget::Result> createRecord(std::shared_ptr<UseCases> useCases,
                                       std::shared_ptr<view::WidgetViewModel> viewModel) {
    const view::WidgetInternalState& internal = std::as_const(*viewModel).internalState();
    if (!internal.recordList || !internal.multiRecordList)
        throw IllegalArgumentException(kRequiredValueWasNull);
    // Holding the state in a local keeps it alive while `list` points into it.
    view::WidgetStatePtr state = viewModel->state();
    const auto* list = view::stateAs<view::NamedWidgetState>(state.get());
    // A state without a name gives an empty context, which ParseRecordsImpl treats as no context
    // path.
    const std::string context = MultiRecordCreateRecordImpl::contextPathOf(
        list ? list->name : std::string(), internal.recordList->referenceList);
    PageRef record = serializablePage([&](SerializablePageBuilder& page) {
        page.scalar("classID", internal.recordList->contextClass);
    });
    // Indexes count from 0, so with three rows present the new one gets index 3.
    const auto index = static_cast<std::int32_t>(viewModel->children()->size());
    std::shared_ptr<ParseRecords> parse = useCases->widget().parseRecords();
    Task<std::vector<BuildWidget::Result>> parsing = parse->invoke(
        viewModel->id(), *internal.recordList, {record}, index, context,
        internal.multiRecordList->allowRowDelete, internal.multiRecordList->allowRowEdit);
    std::vector<BuildWidget::Result> rows = co_await std::move(parsing);
    // One record went in, so the lack of a row is an error and not an empty result.
    if (rows.empty())
        throw NoSuchElementException("List is empty.");
    co_return std::move(rows.front());
}

// Only a follow action carries the followed flag. The others become icon actions, in which an
// absent icon or label turns into empty text.
view::Action actionOf(const SwipeAction& action, std::int32_t id, bool followed) {
    if (ParseListItemsImpl::isFollow(action))
        return view::ActionFollow{id, followed, action.format};
    return view::ActionIcon{id, action.icon.value_or(""), action.label.value_or(""), action.format};
}

// The injector is held weakly, so a parse that is still waiting does not by itself keep it alive.
Task<std::vector<ParseListItems::Result>> parseListItems(
    std::weak_ptr<Injector> weakInjector, std::shared_ptr<UseCases> useCases, view::IdRef listId,
    view::RecordListSubState state, std::vector<SwipeAction> leftActions,
    std::vector<SwipeAction> rightActions, std::vector<PageRef> records) {
    // Whether a row is followed matters only to a follow action, so without one on either side the
    // fetch is spared.
    const bool follows =
        std::any_of(leftActions.begin(), leftActions.end(), ParseListItemsImpl::isFollow) ||
        std::any_of(rightActions.begin(), rightActions.end(), ParseListItemsImpl::isFollow);
    std::vector<std::string> followedIds;
    if (follows) {
        std::shared_ptr<FetchFollowedIds> fetch = useCases->widget().fetchFollowedIds();
        Task<std::vector<std::string>> fetching = fetch->invoke();
        followedIds = co_await std::move(fetching);
    }
    std::shared_ptr<ParseRecords> parse = useCases->widget().parseRecords();
    // The records are copied into the call and not moved, because the loop below reads them again
    // beside their rows.
    Task<std::vector<BuildWidget::Result>> parsing = parse->invoke(listId, state, records, 0);
    std::vector<BuildWidget::Result> rows = co_await std::move(parsing);
    // Locked after the last await, so a strong reference exists only for the rest of the work,
    // which runs without suspending. If the injector went away during the waits, this is where it
    // shows.
    std::shared_ptr<Injector> injector = weakInjector.lock();
    if (!injector)
        failInjectorGone();

    std::vector<ParseListItems::Result> items;
    // Taking the smaller count keeps both accesses within bounds: five records with four rows give
    // four items.
    const std::size_t count = std::min(rows.size(), records.size());
    for (std::size_t k = 0; k < count; ++k) {
        const SerializablePage& record = *records[k];
        BuildWidget::Result& row = rows[k];
        const std::optional<std::string> insKey = stringOrNull(record, "qzInsKey");
        const std::optional<std::string> refObjectKey = stringOrNull(record, "qxRefObjectKey");
        const std::optional<std::string> id = stringOrNull(record, "ID");
        const std::optional<std::string> contextId = stringOrNull(record, "ContextID");
        // A record without qzInsKey is never shown as followed, whatever the fetched ids are.
        const bool followed = insKey && std::find(followedIds.begin(), followedIds.end(),
                                                  *insKey) != followedIds.end();

        auto itemState = std::make_shared<view::ListItemState>();
        std::map<std::int32_t, std::string> names;
        // The numbering runs on from the left actions to the right ones, so a number names one
        // action across both sides. Two left actions and one right action get 0, 1 and 2, and
        // `names` leads the delegate from the number back to the action's name.
        std::int32_t next = 0;
        for (const SwipeAction& action : leftActions) {
            itemState->leftActions.push_back(actionOf(action, next, followed));
            names.emplace(next++, action.name);
        }
        for (const SwipeAction& action : rightActions) {
            itemState->rightActions.push_back(actionOf(action, next, followed));
            names.emplace(next++, action.name);
        }
        // The state refers to the row by id, while the row widget itself goes in as the only child
        // of the view model below; both must mean the same root.
        itemState->content = row.rootWidget->id();
        // qxRefObjectKey or ContextID alone does not make an item clickable.
        itemState->clickable = insKey.has_value() || id.has_value();

        // The case comes from the first key present, in the order qxRefObjectKey, qzInsKey,
        // ContextID, ID. With qxRefObjectKey R and qzInsKey K, the case is R and the assignment K.
        // With K, ContextID C and ID 7, the case is K and the assignment 7; without C there is no
        // assignment. C and 7 give case C with assignment 7, and 7 alone is the case. If all four
        // are absent, both stay empty.
        std::optional<std::string> caseId;
        std::optional<std::string> assignmentId;
        if (refObjectKey) {
            caseId = refObjectKey;
            assignmentId = insKey;
        } else if (insKey) {
            caseId = insKey;
            if (contextId)
                assignmentId = id;
        } else if (contextId) {
            caseId = contextId;
            assignmentId = id;
        } else {
            caseId = id;
        }
        // The item's own id: an id search for the row then finds the row, not its item.
        view::IdRef itemId = view::IdRef::make<view::WidgetId>(
            view::AdapterViewId(hostOf(row.rootWidget->id())), injector->idValueFactory()->next());
        auto viewModel = std::make_shared<view::WidgetViewModelImpl>(
            *injector, std::move(itemId), std::nullopt, view::WidgetInternalState{},
            std::move(itemState),
            std::vector<view::DelegatePtr>{std::make_shared<view::ListItemViewModelDelegate>(
                std::move(caseId), std::move(assignmentId), std::move(names))},
            std::vector<WidgetPtr>{row.rootWidget});
        // The unchecked cast relies on makeWidget producing a ListItemWidget for a view model
        // whose state is a ListItemState.
        auto item = std::static_pointer_cast<view::ListItemWidget>(view::makeWidget(viewModel));
        items.push_back(
            {std::move(item), std::move(row.dependencies), std::move(row.refreshableWidgets)});
    }
    co_return items;
}

// The view model must have both a record list and a table sub-state, or the task fails before
// anything is parsed.
Task<ParseInitialSimpleTableSelectRecords::Result> parseTableRecords(
    std::shared_ptr<UseCases> useCases, std::shared_ptr<view::WidgetViewModel> viewModel,
    std::vector<PageRef> records) {
    const view::WidgetInternalState& internal = std::as_const(*viewModel).internalState();
    if (!internal.recordList || !internal.simpleTableSelect)
        throw IllegalArgumentException(kRequiredValueWasNull);
    std::shared_ptr<ParseRecords> parse = useCases->widget().parseRecords();
    Task<std::vector<BuildWidget::Result>> parsing =
        parse->invoke(viewModel->id(), *internal.recordList, records, 0);
    ParseInitialSimpleTableSelectRecords::Result result;
    result.records = co_await std::move(parsing);
    // Looked up after the await through a reference into the view model, so the selection is
    // matched against the table as it stands now, not as it was when parsing began.
    const view::SimpleTableSelectSubState& table = *internal.simpleTableSelect;
    // A selection without a matching record comes back as -1 and is left out, so positions 2, -1,
    // 0 become selected indexes 2, 0.
    for (std::int32_t at : matchCaseSelection(table, records)) {
        if (at >= 0)
            result.selectedIndexes.push_back(at);
    }
    result.allRecordIds = createAllRecordIds(table, records);
    co_return result;
}

// The screen must be a widget host that is open and has a case id, and the widget's state must be
// a DeferLoadState. All of this is checked before the request goes out, and each failure throws.
Task<FetchDeferLoad::Result> fetchDeferLoad(std::shared_ptr<view::WidgetViewModel> viewModel) {
    auto host = std::dynamic_pointer_cast<view::WidgetHostReader>(viewModel->hostViewModel());
    if (!host)
        throw IllegalStateException("A deferred section's screen is a widget host");
    auto opened =
        std::dynamic_pointer_cast<const view::WidgetHostState::Opened>(host->widgetHostState());
    if (!opened)
        throw IllegalStateException("A deferred section loads in an open widget host");
    if (!opened->caseId)
        throw IllegalArgumentException(kRequiredValueWasNull);
    // The local pointer keeps the state alive, since `section` points into it.
    view::WidgetStatePtr state = viewModel->state();
    const auto* section = dynamic_cast<const view::DeferLoadState*>(state.get());
    if (!section)
        throw IllegalStateException("A deferred section has a DeferLoadState");
    std::shared_ptr<UseCases> useCases = viewModel->useCases();

    std::shared_ptr<FetchCaseView> fetch = useCases->widget().fetchCaseView();
    Task<ZTCaseResponse> fetching = fetch->invoke(*opened->caseId, section->name);
    ZTCaseResponse response = co_await std::move(fetching);
    // The new tree is built for the host named in the section's own id, so its widgets belong to
    // the same screen.
    std::shared_ptr<BuildRootWidget> build = useCases->widgetHost().buildRootWidget();
    Task<BuildWidget::Result> building =
        build->invoke(hostOf(viewModel->id()), std::move(response));
    BuildWidget::Result built = co_await std::move(building);

    // The list of nested deferred sections stays behind in `built`, where the loop below reads it.
    FetchDeferLoad::Result result{built.rootWidget, std::move(built.dependencies),
                                  std::move(built.refreshableWidgets)};
    ExecutorPtr main = viewModel->dispatchers()->mainImmediate();
    // Nested sections are loaded one at a time, each through the use cases of its own view model,
    // and such a load may in turn fill sections lying deeper. An exception from one of them is not
    // caught here, so it ends the whole load.
    for (const view::IdRef& id : built.deferLoadWidgets) {
        WidgetPtr nested = view::findOrNull(result.rootWidget, id);
        // An id that leads to no deferred section costs only that section: it is logged and the
        // others are still loaded. The kind check also permits the unchecked cast further down.
        if (!nested || nested->kind() != view::WidgetKind::DeferLoad) {
            Logger::companion().warn(FetchDeferLoadImpl::kTag,
                                     "Cannot find DeferLoadWidget with id: " + id.toString());
            continue;
        }
        view::WidgetStatePtr nestedState = nested->state();
        // Content that is already there is only reported; the section is still loaded and given
        // new children below.
        if (static_cast<const view::DeferLoadState&>(*nestedState).contentLoaded)
            Logger::companion().warn(FetchDeferLoadImpl::kTag,
                                     "Content of " + nestedState->toString() + " should be empty.");
        std::shared_ptr<view::WidgetViewModel> nestedModel = nested->viewModel();
        std::shared_ptr<FetchDeferLoad> load = nestedModel->useCases()->widget().fetchDeferLoad();
        Task<FetchDeferLoad::Result> loading = load->invoke(nestedModel);
        FetchDeferLoad::Result inner = co_await std::move(loading);
        // The intent below changes a tree, so it has to run on the main thread, wherever the load
        // finished.
        co_await on(main);
        nestedModel->onIntent(std::make_shared<view::widget::deferload::UpdateChildren>(
            std::vector<view::IdRef>{inner.rootWidget->id()},
            std::vector<WidgetPtr>{inner.rootWidget}));
        // The caller gets one graph and one set for the whole section, so those of the nested
        // content are folded into the outer result.
        result.dependencies = result.dependencies.plus(inner.dependencies);
        for (const view::IdRef& refreshable : inner.refreshableWidgets)
            result.refreshableWidgets.insert(refreshable);
    }
    // The new root hangs under the section; a tree's parents change on the main thread.
    co_await on(main);
    // When there are no nested sections, the switch just above is the first one to the main thread
    // in this coroutine, so it cannot be left to the loop.
    result.rootWidget->viewModel()->setParentId(viewModel->id());
    co_return result;
}

}  // namespace

// Gives one position per selected page, in the order of the selection, with -1 for a page that has
// no record. With ID as the only key, selected pages 7 and 9 against records 5 and 7 give 1 and
// -1. The first matching record wins, so among records with equal keys the lowest index is
// returned.
std::vector<std::int32_t> matchCaseSelection(const view::SimpleTableSelectSubState& table,
                                             const std::vector<PageRef>& records) {
    const auto sameKeys = [&](const SerializablePage& selection, const SerializablePage& record) {
        // The key values are compared as strings, and one difference is enough to reject the
        // record. Without any record keys two pages always count as equal, and a selection then
        // matches the first record.
        for (const std::string& key : table.recordKeys) {
            if (getStringValue(selection, key) != getStringValue(record, key))
                return false;
        }
        return true;
    };
    std::vector<std::int32_t> positions;
    for (const PageRef& selection : table.caseContentPageList) {
        std::int32_t found = -1;
        for (std::size_t at = 0; at < records.size(); ++at) {
            if (sameKeys(*selection, *records[at])) {
                found = static_cast<std::int32_t>(at);
                break;
            }
        }
        positions.push_back(found);
    }
    return positions;
}

// The values are laid out by key and not by record: entry k of each list belongs to record k.
// Records with ID 1, Name a and ID 2, Name b give ID the list 1, 2 and Name the list a, b.
OrderedMap<std::string, std::vector<std::string>> createAllRecordIds(
    const view::SimpleTableSelectSubState& table, const std::vector<PageRef>& records) {
    OrderedMap<std::string, std::vector<std::string>> ids;
    for (const std::string& key : table.recordKeys) {
        // A key listed twice is taken once, so append only ever gets a key that is not in the map
        // yet.
        if (ids.contains(key))
            continue;
        std::vector<std::string> values;
        values.reserve(records.size());
        for (const PageRef& record : records)
            values.push_back(getStringValue(*record, key));
        ids.append(key, std::move(values));
    }
    return ids;
}

std::string FetchDeferLoad::Result::toString() const {
    return "Result(rootWidget=" + (rootWidget ? rootWidget->id().toString() : "null") +
           ", dependencies=" + dependencies.toString() +
           ", refreshableWidgets=" + textOf(refreshableWidgets) + ")";
}

std::string ParseListItems::Result::toString() const {
    return "Result(item=" + (item ? item->id().toString() : "null") +
           ", dependencies=" + dependencies.toString() +
           ", refreshableWidgets=" + textOf(refreshableWidgets) + ")";
}

std::string ParseInitialSimpleTableSelectRecords::Result::toString() const {
    std::string rows;
    for (const BuildWidget::Result& record : records)
        rows += (rows.empty() ? "" : ", ") + record.toString();
    return "Result(records=[" + rows + "], selectedIndexes=" + textOf(selectedIndexes) +
           ", allRecordIds=" + textOf(allRecordIds) + ")";
}

// The list id serves only to find the host whose environment the visitor works in. This method is
// not a coroutine itself, so an id that is no WidgetId throws at the call and not when the task is
// awaited.
Task<std::vector<BuildWidget::Result>> ParseRecordsImpl::invoke(
    view::IdRef listId, view::RecordListSubState state, std::vector<PageRef> records,
    std::int32_t startIndex, std::string contextPath,
    std::optional<views::AnnotatedString> allowRowDelete,
    std::optional<views::AnnotatedString> allowRowEdit) const {
    return parseRecords(environment_.environment(hostOf(listId)), useCases_.get(), std::move(state),
                        std::move(records), startIndex, std::move(contextPath),
                        std::move(allowRowDelete), std::move(allowRowEdit));
}

// Cuts the list's own part off the end of its name, which leaves the path of what contains it. For
// the name Order.Items and a reference that comes down to Items, the erase leaves the text up to
// and including the dot, and the next step makes it Order. A name equal to the reference gives an
// empty context; a name that does not end with it stays, apart from a trailing dot.
std::string MultiRecordCreateRecordImpl::contextPathOf(const std::string& name,
                                                       const std::string& referenceList) {
    const std::string reference = removeNamePrefix(referenceList);
    std::string context = name;
    if (context.ends_with(reference))
        context.erase(context.size() - reference.size());
    if (context.ends_with('.'))
        context.pop_back();
    return context;
}

Task<BuildWidget::Result> MultiRecordCreateRecordImpl::invoke(
    std::shared_ptr<view::WidgetViewModel> viewModel) const {
    return createRecord(useCases_.get(), std::move(viewModel));
}

// The whole name must match, but ASCII case does not count, so Follow and FOLLOW qualify too. The
// same test decides whether followed ids are fetched and which actions show them, so the two
// cannot disagree.
bool ParseListItemsImpl::isFollow(const SwipeAction& action) {
    return equalsIgnoringASCIICase(action.name, "follow");
}

Task<std::vector<ParseListItems::Result>> ParseListItemsImpl::invoke(
    view::IdRef listId, view::RecordListSubState state, std::vector<SwipeAction> leftActions,
    std::vector<SwipeAction> rightActions, std::vector<PageRef> records) const {
    return parseListItems(injector_, useCases_.get(), std::move(listId), std::move(state),
                          std::move(leftActions), std::move(rightActions), std::move(records));
}

Task<ParseInitialSimpleTableSelectRecords::Result> ParseInitialSimpleTableSelectRecordsImpl::invoke(
    std::shared_ptr<view::WidgetViewModel> viewModel, std::vector<PageRef> records) const {
    return parseTableRecords(useCases_.get(), std::move(viewModel), std::move(records));
}

Task<FetchDeferLoad::Result> FetchDeferLoadImpl::invoke(
    std::shared_ptr<view::WidgetViewModel> viewModel) const {
    return fetchDeferLoad(std::move(viewModel));
}

}  // namespace orvane
