/*
 * Fills record lists and selection tables with rows built from fetched data pages, and applies the
 * edits made to them: a row added, removed or selected, filters applied or cleared. A refresh
 * intent marks the list as loading and starts a background job, which fetches metadata, then the
 * page, then has parseRecords build the rows and put them into the view model. The base class owns
 * that path; the multi-record list and the table differ in how they store rows, and the table also
 * in its filter parameters and its first selection. Rows become children before the host hears of
 * a structure change. Across waits the coroutines hold the view model and delegate by shared
 * pointer.
 */
#include "Orvane/ViewModels/RecordListDelegates.h"

#include <algorithm>

#include "Orvane/Application/Injection/UseCases.h"
#include "Orvane/ViewModels/StateCopies.h"
#include "Orvane/Widgets/Model/Widget.h"
#include "Orvane/Widgets/Model/WidgetQueries.h"
#include "Orvane/Widgets/View/Intent.h"
#include "Platform/Foundation/ASCII.h"

namespace orvane::view {

namespace {

// The end of "[digits]" that starts at `open`, or npos.
std::size_t indexGroupEnd(std::string_view text, std::size_t open) {
    // Returns the position of the closing bracket, not the one after it: for "[12]" with `open` 0
    // that is 3. An `open` at or past the end gives npos, so callers may pass a list name's length
    // without checking it.
    if (open >= text.size() || text[open] != '[')
        return std::string_view::npos;
    std::size_t at = open + 1;
    while (at < text.size() && isASCIIDigit(text[at]))
        ++at;
    // At least one digit is required, so "[]" fails, as do "[a]" and an unclosed "[12".
    if (at == open + 1 || at >= text.size() || text[at] != ']')
        return std::string_view::npos;
    return at;
}

std::string replacedGroup(std::string_view text, std::size_t open, std::size_t close,
                          std::int32_t index) {
    // Both brackets are replaced with the digits, so the length may change: "Lines[10].Qty" with
    // `open` 5, `close` 8 and index 9 becomes "Lines[9].Qty".
    std::string out(text.substr(0, open));
    out += "[" + std::to_string(index) + "]";
    out.append(text.substr(close + 1));
    return out;
}

// The list name's last segment without its own index groups: "Lines" of "Orders[3].Lines".
std::string_view lastSegment(std::string_view listName) {
    // Without a dot the whole name is the segment, and "Lines[4]" still gives "Lines". The result
    // is a view into `listName` and lives no longer than its text.
    const std::size_t dot = listName.rfind('.');
    std::string_view segment = dot == std::string_view::npos ? listName : listName.substr(dot + 1);
    return segment.substr(0, segment.find('['));
}

bool isBlank(const std::string& text) {
    // Empty text counts as blank, since all_of holds on an empty range. The characters are taken
    // as unsigned char so that bytes above 127 do not turn negative in the comparisons; the range
    // from tab to carriage return covers the line breaks too.
    return std::all_of(text.begin(), text.end(),
                       [](unsigned char c) { return c == ' ' || (c >= '\t' && c <= '\r'); });
}

const RecordListState& recordListOf(const WidgetStatePtr& state) {
    // The returned reference points into the object `state` owns, so a caller keeps that pointer
    // in a local for as long as it reads the list. Any other kind of state throws instead of being
    // treated as an empty list.
    const auto* list = stateAs<RecordListState>(state.get());
    if (!list)
        throw IllegalStateException("A record-list delegate serves record lists only");
    return *list;
}

const SimpleTableSelectState& tableOf(const WidgetStatePtr& state) {
    const auto* table = dynamic_cast<const SimpleTableSelectState*>(state.get());
    if (!table)
        throw IllegalStateException("The table delegate serves table selections only");
    return *table;
}

// Every field of a row, the row itself too when it is one, given the name it has at `index`.
void renameRow(const WidgetPtr& row, const std::string& listName, std::int32_t index) {
    for (const WidgetPtr& widget : flatten(row, true)) {
        auto field = std::dynamic_pointer_cast<FieldWidget>(widget);
        if (!field)
            continue;
        // `name` refers into this state, so the pointer is held for the whole step. setName is
        // called only when the index really changes, which leaves the fields of rows before a
        // removed one untouched.
        std::shared_ptr<const FieldState> state = field->state();
        const std::string& name = state->name;
        std::string renamed = withUpdatedRecordIndex(name, listName, index);
        if (renamed != name)
            field->setName(std::move(renamed));
    }
}

}  // namespace

std::string withUpdatedRecordIndex(std::string_view name, std::string_view listName,
                                   std::int32_t index) {
    // The exact list name is tried first, so that only the list's own level changes:
    // "Orders[2].Lines[5].Qty" with list "Orders" and index 1 becomes "Orders[1].Lines[5].Qty". A
    // name that merely begins alike, such as "OrdersTotal" for "Orders", has no index group at
    // that place and falls through to the search below.
    if (!listName.empty() && name.size() > listName.size() && name.starts_with(listName)) {
        const std::size_t close = indexGroupEnd(name, listName.size());
        if (close != std::string_view::npos)
            return replacedGroup(name, listName.size(), close, index);
    }
    const std::string_view segment = lastSegment(listName);
    // The last index group, after the list's segment when the list has a name.
    std::size_t open = name.rfind('[');
    // Goes from the last bracket to the first and takes the first numeric group that directly
    // follows the list's segment. With list "Orders[3].Lines" and index 0,
    // "Orders[1].Lines[2].Qty" becomes "Orders[1].Lines[0].Qty". The segment must start the name
    // or follow a dot, so "SubLines[2]" does not match "Lines". With an empty list name the last
    // numeric group is taken whatever stands before it.
    while (open != std::string_view::npos) {
        const std::size_t close = indexGroupEnd(name, open);
        const bool named =
            segment.empty() || (open >= segment.size() &&
                                name.substr(open - segment.size(), segment.size()) == segment &&
                                (open == segment.size() || name[open - segment.size() - 1] == '.'));
        if (close != std::string_view::npos && named)
            return replacedGroup(name, open, close, index);
        // Stops before `open - 1` would wrap round to the largest size and start the search at the
        // end again.
        if (open == 0)
            break;
        open = name.rfind('[', open - 1);
    }
    // No group belongs to the list, so the name comes back as it was; renameRow relies on that to
    // skip the field.
    return std::string(name);
}

// ---- the rows of a data page ----

bool RecordListViewModelDelegate::canHandle(const Intent& intent) const {
    return intent.as<widget::refreshable::Family>() != nullptr;
}

// Only starts the load and returns without waiting for it, so a subclass that awaits this method
// must not expect the rows to be there afterwards. Show counts as a first load, ParamChange as a
// reload that may carry filters; another intent does nothing here.
Task<void> RecordListViewModelDelegate::handle(std::shared_ptr<WidgetViewModel> viewModel,
                                               IntentPtr intent, StateUpdate update) {
    if (intent->as<widget::refreshable::Show>())
        loadRecords(viewModel, true, update);
    else if (intent->as<widget::refreshable::ParamChange>())
        loadRecords(viewModel, false, update);
    co_return;
}

void RecordListViewModelDelegate::loadRecords(const std::shared_ptr<WidgetViewModel>& viewModel,
                                              bool firstLoad, const StateUpdate& update) {
    // Loading is shown before the job starts, so each way out of load that is not a cancellation
    // has to end it. The job gets shared_from_this(), which keeps the delegate alive while the
    // fetch is waiting.
    update(copyRecordList(*viewModel->state(), {.field = {.loading = true}}));
    job_.start(*viewModel, load(viewModel, shared_from_this(), firstLoad, update));
}

Task<void> RecordListViewModelDelegate::load(std::shared_ptr<WidgetViewModel> viewModel,
                                             std::shared_ptr<RecordListViewModelDelegate> self,
                                             bool firstLoad, StateUpdate update) {
    try {
        const auto& source = std::as_const(*viewModel).internalState().dataSourceDefinition;
        if (!source) {
            // Nothing feeds the list: it is not loading.
            update(copyRecordList(*viewModel->state(), {.field = {.loading = false}}));
            co_return;
        }
        // `source` refers into the view model's internal state, which may change while the
        // coroutine is suspended, so the definition is copied before the first wait.
        const widgets::DataSourceDefinition definition = *source;
        std::shared_ptr<UseCases> useCases = viewModel->useCases();
        Task<FetchMetadata::Result> fetchingMetadata =
            useCases->widget().fetchMetadata()->invoke(definition);
        FetchMetadata::Result metadata = co_await std::move(fetchingMetadata);
        std::optional<FetchFilteredDatapage::Filter> filter;
        OrderedMap<std::string, std::string> params = self->filterParams(*viewModel);
        // A first load goes out unfiltered even when parameters exist. A reload without parameters
        // also leaves the filter unset rather than sending an empty one.
        if (!firstLoad && !params.empty())
            filter = FetchFilteredDatapage::Params{std::move(params)};
        WidgetPtr root = viewModel->rootWidget();
        Task<FetchFilteredDatapage::Result> fetching =
            useCases->widget().fetchFilteredDatapage()->invoke(
                root, definition, std::move(metadata), std::move(filter), std::nullopt,
                root->viewModel()->dataPageCache());
        FetchFilteredDatapage::Result result = co_await std::move(fetching);
        Task<Rows> parsing =
            self->parseRecords(viewModel, firstLoad, std::move(result.value), update);
        Rows rows = co_await std::move(parsing);
        if (rows.empty())
            co_return;
        // The dependencies and refreshable ids of all rows are merged first, so the host gets one
        // StructureChanged for the page and not one for each row.
        ValueDependencies dependencies;
        IdSet refreshable;
        for (const BuildWidget::Result& row : rows) {
            dependencies = dependencies.plus(row.dependencies);
            for (const IdRef& id : row.refreshableWidgets)
                refreshable.insert(id);
        }
        viewModel->hostViewModel()->onIntent(std::make_shared<widgethost::StructureChanged>(
            std::move(dependencies), std::move(refreshable)));
    } catch (...) {
        // Cancellation is passed on without a state update, so a cancelled load does not show up
        // as an error on the list. Any other failure ends the loading state and stays on the list
        // as its error; it does not leave the job.
        std::exception_ptr failure = std::current_exception();
        if (isCancellation(failure))
            throw;
        // The rows shown before stay.
        update(copyRecordList(*viewModel->state(),
                              {.field = {.loading = false, .error = loadingError(failure)}}));
    }
}

Task<RecordListViewModelDelegate::Rows> RecordListViewModelDelegate::parseRecords(
    std::shared_ptr<WidgetViewModel> viewModel, bool firstLoad, std::vector<PageRef> pages,
    StateUpdate update) {
    // Taken by value, so the parse works on one fixed state even if the view model changes during
    // the wait.
    const RecordListSubState state = std::as_const(*viewModel).internalState().requireRecordList();
    std::shared_ptr<ParseRecords> parse = viewModel->useCases()->widget().parseRecords();
    Task<Rows> parsing = parse->invoke(viewModel->id(), state, std::move(pages), 0);
    Rows rows = co_await std::move(parsing);
    std::vector<WidgetPtr> widgets;
    widgets.reserve(rows.size());
    for (const BuildWidget::Result& row : rows)
        widgets.push_back(row.rootWidget);
    // The widgets go to the list here, while the full build results go back to load, which still
    // needs their dependencies. setRecords is where a subclass decides what a new set of rows does
    // to its value and selection.
    setRecords(*viewModel, firstLoad, std::move(widgets), update);
    co_return rows;
}

// ---- multi-record list ----

bool MultiRecordListViewModelDelegate::canHandle(const Intent& intent) const {
    return RecordListViewModelDelegate::canHandle(intent) ||
           intent.as<widget::multirecord::Family>() != nullptr;
}

Task<void> MultiRecordListViewModelDelegate::handle(std::shared_ptr<WidgetViewModel> viewModel,
                                                    IntentPtr intent, StateUpdate update) {
    Task<void> base = RecordListViewModelDelegate::handle(viewModel, intent, update);
    co_await std::move(base);
    // Creating is awaited, so this call ends only once the new row is in the list or the creation
    // has failed; removing runs without a wait.
    if (intent->as<widget::multirecord::CreateRecord>()) {
        auto self = std::static_pointer_cast<MultiRecordListViewModelDelegate>(shared_from_this());
        Task<void> creating = createRecord(viewModel, std::move(self), update);
        co_await std::move(creating);
    } else if (const auto* remove = intent->as<widget::multirecord::RemoveRecord>()) {
        removeRecord(viewModel, remove->id, update);
    }
}

void MultiRecordListViewModelDelegate::setRecords(WidgetViewModel& viewModel, bool firstLoad,
                                                  std::vector<WidgetPtr> rows,
                                                  const StateUpdate& update) {
    // The former children are copied before setChildren replaces them, as the loop at the end
    // needs them to find the rows that were dropped.
    std::vector<WidgetPtr> former = *viewModel.children();
    std::vector<IdRef> ids = idsOf(rows);
    viewModel.setChildren(rows);
    // Only a first load sets the initial value. createRecord and removeRecord pass false, so their
    // changes alter the current value and leave the initial one as the load set it.
    if (firstLoad)
        viewModel.internalState().requireMultiRecordList().initialValue = stringify(ids);
    const std::string value = stringify(ids);
    update(copyRecordList(
        *viewModel.state(),
        {.field = {.loading = false, .value = value, .error = FieldStateError::none()},
         .selectedRecords = std::move(ids)}));
    // Rows a reload replaced take no further intents.
    for (const WidgetPtr& row : former) {
        // Rows are compared by pointer, so those passed in again live on: createRecord hands over
        // all the present rows plus the new one and ends none.
        if (std::find(rows.begin(), rows.end(), row) == rows.end())
            row->viewModel()->onDestroy();
    }
}

Task<void> MultiRecordListViewModelDelegate::createRecord(
    std::shared_ptr<WidgetViewModel> viewModel,
    std::shared_ptr<MultiRecordListViewModelDelegate> self, StateUpdate update) {
    std::shared_ptr<MultiRecordCreateRecord> create =
        viewModel->useCases()->widget().multiRecordCreateRecord();
    Task<BuildWidget::Result> creating = create->invoke(viewModel);
    BuildWidget::Result row = co_await std::move(creating);
    // Read after the wait, so rows added or removed while the new one was being built are not
    // undone.
    std::vector<WidgetPtr> rows = *viewModel->children();
    rows.push_back(row.rootWidget);
    self->setRecords(*viewModel, false, std::move(rows), update);
    viewModel->hostViewModel()->onIntent(std::make_shared<widgethost::StructureChanged>(
        std::move(row.dependencies), std::move(row.refreshableWidgets)));
}

void MultiRecordListViewModelDelegate::removeRecord(
    const std::shared_ptr<WidgetViewModel>& viewModel, const IdRef& id, const StateUpdate& update) {
    // Held to the end because `list`, and with it the name used for renaming below, points into
    // this state, while setRecords gives the view model a new one.
    WidgetStatePtr state = viewModel->state();
    const RecordListState& list = recordListOf(state);
    // An id that is not in the list's records is ignored, so a repeated remove does nothing. An id
    // that is listed but has no child widget means the two have come apart, and that throws.
    if (std::find(list.selectedRecords.begin(), list.selectedRecords.end(), id) ==
        list.selectedRecords.end())
        return;
    std::vector<WidgetPtr> rows = *viewModel->children();
    auto removed = std::find_if(rows.begin(), rows.end(),
                                [&](const WidgetPtr& row) { return row->id() == id; });
    if (removed == rows.end())
        throw NoSuchElementException("Collection contains no element matching the predicate.");
    WidgetPtr gone = *removed;
    // From here a row's position in `rows` is its new index. With rows 0, 1 and 2 of "Lines" and
    // row 1 removed, "Lines[2].Qty" becomes "Lines[1].Qty", while row 0 keeps its names.
    rows.erase(removed);
    gone->viewModel()->onDestroy();
    // Every row that follows moves up: its fields take their new index, whatever the row's shape.
    for (std::size_t i = 0; i < rows.size(); ++i)
        renameRow(rows[i], list.name, static_cast<std::int32_t>(i));
    // Collected before `rows` is moved into setRecords, which leaves nothing here to read the ids
    // from.
    std::vector<IdRef> remaining = idsOf(rows);
    // The rows are the list's before the screen re-points their expressions, so that the removed
    // row's widgets leave its value graph.
    setRecords(*viewModel, false, std::move(rows), update);
    if (!remaining.empty())
        viewModel->hostViewModel()->onIntent(
            std::make_shared<widgethost::UpdateRecordListExpressions>(std::move(remaining)));
    else
        // Nothing to rebind, but the last row's widgets still leave the graph.
        viewModel->hostViewModel()->onIntent(
            std::make_shared<widgethost::StructureChanged>(ValueDependencies{}, IdSet{}));
}

// ---- table selection ----

bool SimpleTableSelectViewModelDelegate::canHandle(const Intent& intent) const {
    return RecordListViewModelDelegate::canHandle(intent) ||
           intent.as<widget::simpletable::Family>() != nullptr;
}

Task<void> SimpleTableSelectViewModelDelegate::handle(std::shared_ptr<WidgetViewModel> viewModel,
                                                      IntentPtr intent, StateUpdate update) {
    using namespace widget::simpletable;
    const bool refreshable = intent->as<widget::refreshable::Family>() != nullptr;
    // A table whose filters are all blank drops Show and ParamChange entirely: no fetch and no
    // loading state. It waits until a filter has text, and ApplyFilters then loads under the same
    // condition.
    if (!refreshable || !missingFilter(*viewModel)) {
        Task<void> base = RecordListViewModelDelegate::handle(viewModel, intent, update);
        co_await std::move(base);
    }
    if (intent->as<ApplyFilters>()) {
        if (!missingFilter(*viewModel))
            loadRecords(viewModel, false, update);
    } else if (intent->as<ClearFilters>()) {
        clearFilters(*viewModel, update);
    } else if (const auto* toggled = intent->as<Toggle>()) {
        toggle(*viewModel, toggled->id, update);
    }
}

std::vector<std::shared_ptr<FieldWidget>> SimpleTableSelectViewModelDelegate::filters(
    const WidgetViewModel& viewModel) {
    std::vector<std::shared_ptr<FieldWidget>> fields;
    // Keeps the state alive while the loop runs over its promotedFilters. The fields are looked up
    // anew on each call, in the order of those ids, so the values read from them are the present
    // ones.
    WidgetStatePtr state = viewModel.state();
    for (const IdRef& id : tableOf(state).promotedFilters) {
        for (const WidgetPtr& widget : flatten(viewModel.child(id))) {
            if (auto field = std::dynamic_pointer_cast<FieldWidget>(widget))
                fields.push_back(std::move(field));
        }
    }
    return fields;
}

bool SimpleTableSelectViewModelDelegate::missingFilter(const WidgetViewModel& viewModel) {
    const std::vector<std::shared_ptr<FieldWidget>> fields = filters(viewModel);
    // The check for an empty list matters: all_of holds on no fields, so without it a table that
    // has no filters would never load. One filled field is enough, so "A" and "" pass, while ""
    // and two spaces count as missing.
    return !fields.empty() &&
           std::all_of(fields.begin(), fields.end(), [](const std::shared_ptr<FieldWidget>& field) {
               return isBlank(field->state()->value);
           });
}

OrderedMap<std::string, std::string> SimpleTableSelectViewModelDelegate::filterParams(
    WidgetViewModel& viewModel) const {
    OrderedMap<std::string, std::string> params;
    // Blank filters are left out, and the others are sent under the field's name with their spaces
    // kept. When two fields share a name, the later value wins.
    for (const std::shared_ptr<FieldWidget>& field : filters(viewModel)) {
        std::shared_ptr<const FieldState> state = field->state();
        if (!isBlank(state->value))
            params.insertOrAssign(state->name, state->value);
    }
    return params;
}

void SimpleTableSelectViewModelDelegate::updateRecords(WidgetViewModel& viewModel,
                                                       std::vector<WidgetPtr> rows) {
    // The children are the filter widgets first, then the rows. The filters must be put in again
    // each time, since setChildren replaces the whole list and filters() finds them as children by
    // id. Former children missing from the new list are ended, which in effect means the old rows.
    WidgetStatePtr state = viewModel.state();
    std::vector<WidgetPtr> children;
    for (const IdRef& id : tableOf(state).promotedFilters)
        children.push_back(viewModel.child(id));
    children.insert(children.end(), rows.begin(), rows.end());
    std::vector<WidgetPtr> former = *viewModel.children();
    for (const WidgetPtr& child : former) {
        if (std::find(children.begin(), children.end(), child) == children.end())
            child->viewModel()->onDestroy();
    }
    viewModel.setChildren(std::move(children));
}

void SimpleTableSelectViewModelDelegate::setRecords(WidgetViewModel& viewModel, bool,
                                                    std::vector<WidgetPtr> rows,
                                                    const StateUpdate& update) {
    // Taken from the rows alone and before they are moved, so the filter widgets, which are
    // children too, never count as records.
    std::vector<IdRef> ids = idsOf(rows);
    updateRecords(viewModel, std::move(rows));
    WidgetStatePtr current = viewModel.state();
    const SimpleTableSelectState& table = tableOf(current);
    update(table.with([&](SimpleTableSelectState& copy) {
        copy.loading = false;
        // New rows come with nothing selected: the former selection named widgets that
        // updateRecords has just ended.
        copy.value.clear();
        copy.selectedRecords.clear();
        copy.allRecords = std::move(ids);
    }));
    viewModel.onIntent(std::make_shared<widget::field::SetError>(FieldStateError::none()));
}

Task<RecordListViewModelDelegate::Rows> SimpleTableSelectViewModelDelegate::parseRecords(
    std::shared_ptr<WidgetViewModel> viewModel, bool firstLoad, std::vector<PageRef> pages,
    StateUpdate update) {
    // The case's own selection is shown by the first load that gets through, even one not marked
    // as first. If blank filters held back Show, the later ApplyFilters passes false, but
    // caseSelectionShown_ is still false, so the initial parse below runs. Later reloads take this
    // branch and end in setRecords with an empty selection.
    if (!firstLoad && caseSelectionShown_) {
        SimpleTableSelectSubState& sub = viewModel->internalState().requireSimpleTableSelect();
        // Computed before `pages` is moved into the base call.
        sub.allRecordIds = createAllRecordIds(sub, pages);
        Task<Rows> parsing =
            RecordListViewModelDelegate::parseRecords(viewModel, false, std::move(pages), update);
        co_return co_await std::move(parsing);
    }
    std::shared_ptr<ParseInitialSimpleTableSelectRecords> parse =
        viewModel->useCases()->widget().parseInitialSimpleTableSelectRecords();
    // The parse takes over `pages`, and matchCaseSelection needs them after it, hence the copy.
    std::vector<PageRef> firstPages = pages;
    Task<ParseInitialSimpleTableSelectRecords::Result> parsing =
        parse->invoke(viewModel, std::move(pages));
    ParseInitialSimpleTableSelectRecords::Result result = co_await std::move(parsing);
    std::vector<WidgetPtr> rows;
    for (const BuildWidget::Result& row : result.records)
        rows.push_back(row.rootWidget);
    std::vector<IdRef> all = idsOf(rows);
    // Stores the rows directly rather than through setRecords, which would clear the selection
    // that is about to be set.
    updateRecords(*viewModel, rows);
    SimpleTableSelectSubState& sub = viewModel->internalState().requireSimpleTableSelect();
    sub.initialSelectedIndexes = result.selectedIndexes;
    sub.initialSelectionMatches = matchCaseSelection(sub, firstPages);
    sub.allRecordIds = result.allRecordIds;
    std::vector<IdRef> selection;
    // Turns row positions into widget ids and skips positions outside the page: with three rows,
    // indexes 0, 2 and 5 select the first and the third.
    for (std::int32_t index : result.selectedIndexes) {
        if (index >= 0 && static_cast<std::size_t>(index) < all.size())
            selection.push_back(all[static_cast<std::size_t>(index)]);
    }
    WidgetStatePtr current = viewModel->state();
    const SimpleTableSelectState& table = tableOf(current);
    update(table.with([&](SimpleTableSelectState& copy) {
        copy.loading = false;
        copy.value = stringify(selection);
        copy.selectedRecords = selection;
        copy.allRecords = all;
    }));
    // Set only after the selection is in the state, so if the parse throws, the next load tries
    // the initial path again.
    caseSelectionShown_ = true;
    co_return std::move(result.records);
}

void SimpleTableSelectViewModelDelegate::clearFilters(WidgetViewModel& viewModel,
                                                      const StateUpdate& update) {
    // Each filter is emptied through the intents of an edit, in the order focus, value, unfocus,
    // so the field's own view model handles the change.
    for (const std::shared_ptr<FieldWidget>& field : filters(viewModel)) {
        field->viewModel()->onIntent(widget::field::Focus::instance());
        field->viewModel()->onIntent(std::make_shared<widget::field::SetValue>(""));
        field->viewModel()->onIntent(std::make_shared<widget::field::Unfocus>(true));
    }
    // Passing no rows keeps the filter widgets and ends the row widgets. No load starts here; the
    // table stays empty until one is asked for.
    updateRecords(viewModel, {});
    WidgetStatePtr current = viewModel.state();
    const SimpleTableSelectState& table = tableOf(current);
    update(table.with([](SimpleTableSelectState& copy) {
        copy.value.clear();
        copy.selectedRecords.clear();
        copy.allRecords.clear();
    }));
}

void SimpleTableSelectViewModelDelegate::toggle(WidgetViewModel& viewModel, const IdRef& id,
                                                const StateUpdate& update) {
    WidgetStatePtr state = viewModel.state();
    const SimpleTableSelectState& table = tableOf(state);
    // A single-select table starts from an empty selection, so a new choice replaces the old one:
    // {a} with b toggled gives {b}. Multiselect starts from the present one: {a, b} with c gives
    // {a, b, c}.
    std::vector<IdRef> selection = table.multiselect ? table.selectedRecords : std::vector<IdRef>{};
    // Tested against the table's selection and not the local one, which is empty for single
    // select. Toggling the chosen row there erases nothing from an empty list and so leaves it
    // deselected.
    const bool selected = std::find(table.selectedRecords.begin(), table.selectedRecords.end(),
                                    id) != table.selectedRecords.end();
    if (selected)
        std::erase(selection, id);
    else
        selection.push_back(id);
    update(table.with([&](SimpleTableSelectState& copy) {
        copy.value = stringify(selection);
        copy.selectedRecords = selection;
    }));
    viewModel.onIntent(std::make_shared<widget::field::SetError>(FieldStateError::none()));
}

}  // namespace orvane::view
