/*
 * Serves the filter, paging and refresh intents of a list view along two paths. With a data
 * source, a job fetches the metadata, a data page and the parsed list items in turn. Without one,
 * or when the source cannot filter remotely, a filter goes through the children already held. Both
 * paths end in `setItems`, which stores the filter and the page in the filterable sub-state,
 * replaces the children and publishes the ids to show. The next filter, load or refresh starts
 * from those stored values.
 */
#include "Orvane/ViewModels/ListViewModelDelegate.h"

#include <algorithm>

#include "Orvane/Application/Injection/UseCases.h"
#include "Orvane/UseCases/EngineUseCases.h"
#include "Orvane/Utils/TextUtils.h"
#include "Orvane/ViewModels/DebounceInput.h"
#include "Orvane/Widgets/Model/Widget.h"
#include "Orvane/Widgets/Model/WidgetQueries.h"
#include "Orvane/Widgets/View/Intent.h"

namespace orvane::view {

namespace {

const ListViewState& listOf(const WidgetStatePtr& state) {
    const auto* list = dynamic_cast<const ListViewState*>(state.get());
    if (!list)
        throw IllegalStateException("The list view delegate serves list views only");
    return *list;
}

void publishListLoading(WidgetViewModel& viewModel, const StateUpdate& update, bool loading) {
    WidgetStatePtr state = viewModel.state();
    update(listOf(state).with([loading](ListViewState& copy) { copy.loading = loading; }));
}

// A failed load or refresh: the indicator goes and the list says why; its items stay.
void publishLoadFailure(WidgetViewModel& viewModel, const StateUpdate& update,
                        std::exception_ptr failure) {
    ListViewState::LoadError error{orvaneException(std::move(failure))};
    WidgetStatePtr state = viewModel.state();
    update(listOf(state).with([&](ListViewState& copy) {
        copy.loading = false;
        copy.error = error;
    }));
}

// None means that nothing feeds the list: a filter then works on the items held, a load does
// nothing and a refresh takes its loading indicator back at once.
std::optional<widgets::DataSourceDefinition> sourceOf(const WidgetViewModel& viewModel) {
    return viewModel.internalState().dataSourceDefinition.toOptional();
}

}  // namespace

bool ListViewModelDelegate::canHandle(const Intent& intent) const {
    return intent.as<widget::filterable::Family>() || intent.as<widget::refreshable::Family>() ||
           intent.as<widget::list::Family>();
}

Task<void> ListViewModelDelegate::handle(std::shared_ptr<WidgetViewModel> viewModel,
                                         IntentPtr intent, StateUpdate update) {
    // Filtering is awaited because it may need metadata before it can choose its path. Loading
    // more and refreshing just start a job, so `handle` can return before their items arrive.
    if (const auto* typed = intent->as<widget::filterable::Filter>()) {
        co_await filter(viewModel, shared_from_this(), typed->filter, update);
    } else if (intent->as<widget::filterable::LoadMore>()) {
        loadMore(viewModel, update);
    } else if (intent->as<widget::refreshable::Family>()) {
        refresh(viewModel, intent->as<widget::refreshable::ParamChange>() != nullptr, update);
    } else if (intent->as<widget::list::CreateWork>()) {
        // A list without a class name ignores the request, as there is no case type to create.
        if (className_)
            viewModel->application()->viewModel()->onIntent(
                std::make_shared<application::CreateWork>(*className_, viewModel->id()));
    }
}

Task<void> ListViewModelDelegate::filter(Model viewModel, Self self, std::string text,
                                         StateUpdate update) {
    FilterableSubState& filterable = viewModel->internalState().requireFilterable();
    // The stored filter is the one `setItems` applied last. After a failed load it is still the
    // old one, so sending the same text again starts a new attempt and is not taken for a repeat.
    if (text == filterable.filter)
        co_return;
    std::optional<widgets::DataSourceDefinition> source = sourceOf(*viewModel);
    if (!source) {
        filterLocally(*viewModel, text, update);
        co_return;
    }
    std::shared_ptr<FetchMetadata> fetch = viewModel->useCases()->widget().fetchMetadata();
    Task<FetchMetadata::Result> fetching = fetch->invoke(*source);
    FetchMetadata::Result metadata = co_await std::move(fetching);
    if (!metadata.remoteFilteringPossible) {
        filterLocally(*viewModel, text, update);
        co_return;
    }
    // The sub-state is read again because it may have changed during the wait. A paging list
    // starts a new filter at page 1, even from page 4; a list without a page stays without one.
    const std::optional<std::int32_t> page = viewModel->internalState().requireFilterable().page
                                                 ? std::optional<std::int32_t>(1)
                                                 : std::nullopt;
    self->load(viewModel, true, std::move(text), page, false, update);
}

void ListViewModelDelegate::loadMore(const Model& viewModel, const StateUpdate& update) {
    FilterableSubState& filterable = viewModel->internalState().requireFilterable();
    if (!filterable.page)
        return;
    // With page 2 stored this asks for page 3 under the same filter and appends it. The new page
    // is stored once its items are in, so a second request during the load asks for page 3 again
    // and skips nothing.
    load(viewModel, false, filterable.filter, *filterable.page + 1, true, update);
}

void ListViewModelDelegate::load(const Model& viewModel, bool debounce, std::string filter,
                                 std::optional<std::int32_t> page, bool append,
                                 const StateUpdate& update) {
    if (!sourceOf(*viewModel))
        return;
    // `shared_from_this` needs the delegate to be owned by a shared pointer. The load goes on
    // after this call returns, so it holds the delegate and the view model through pointers of its
    // own.
    job_.start(*viewModel, loading(viewModel, shared_from_this(), debounce, std::move(filter), page,
                                   append, update));
}

struct ListViewModelDelegate::Fetched {
    std::vector<ParseListItems::Result> items;
    // The page the answer reports. `refreshing` stores it, whereas `loading` stores the page it
    // asked for.
    std::optional<std::int32_t> page;
    bool moreAvailable = false;
};

Task<void> ListViewModelDelegate::loading(Model viewModel, Self self, bool debounce,
                                          std::string filter, std::optional<std::int32_t> page,
                                          bool append, StateUpdate update) {
    try {
        // The pause comes before the loading indicator, so a load that is ended during the pause
        // has not changed the state.
        if (debounce)
            co_await debounceInput();
        publishListLoading(*viewModel, update, true);
        Task<Fetched> fetching = fetchItems(viewModel, self, filter, page, false);
        Fetched result = co_await std::move(fetching);
        std::vector<ParseListItems::Result>& items = result.items;
        // The state and the children are read after the fetch, so the new items join the list as
        // it is now and not as it was when the request started.
        WidgetStatePtr state = viewModel->state();
        // Without `append` the ids start empty, but the children keep the earlier items, which are
        // then held without being shown. With a and b in the list and c fetched, appending gives
        // the ids a, b, c and a filter gives just c; the children are a, b, c in both cases.
        std::vector<IdRef> ids = append ? listOf(state).items : std::vector<IdRef>{};
        std::vector<WidgetPtr> children = *viewModel->children();
        for (const ParseListItems::Result& item : items) {
            ids.push_back(item.item->id());
            children.push_back(item.item);
        }
        setItems(*viewModel, std::move(ids), std::move(children), result.moreAvailable, filter,
                 page, update, true);
    } catch (...) {
        // A cancelled load is not a failed one: it is passed on, so the list shows no error for
        // it.
        if (isCancellation(std::current_exception()))
            throw;
        publishLoadFailure(*viewModel, update, std::current_exception());
    }
}

void ListViewModelDelegate::refresh(const Model& viewModel, bool parameterChanged,
                                    const StateUpdate& update) {
    // Published here and not in the job, so the indicator is on before the job starts.
    publishListLoading(*viewModel, update, true);
    if (!sourceOf(*viewModel)) {
        // Nothing feeds the list: it is not loading.
        publishListLoading(*viewModel, update, false);
        return;
    }
    job_.start(*viewModel, refreshing(viewModel, shared_from_this(), parameterChanged, update));
}

Task<void> ListViewModelDelegate::refreshing(Model viewModel, Self self, bool parameterChanged,
                                             StateUpdate update) {
    try {
        FilterableSubState& filterable = viewModel->internalState().requireFilterable();
        // A copy, because the sub-state can change during the wait; the filter requested and the
        // filter stored afterwards are then the same.
        const std::string filter = filterable.filter;
        // A refresh replaces every item, so a paging list starts over: the stored page alone
        // would show only the last page loaded.
        const bool startOver = parameterChanged || filterable.page.has_value();
        // With page 3 stored, `startOver` is true and the request goes out for page 1. A list
        // without a page and with unchanged parameters sends no page.
        Task<Fetched> fetching = fetchItems(viewModel, self, filter, filterable.page, startOver);
        Fetched result = co_await std::move(fetching);
        std::vector<ParseListItems::Result>& items = result.items;
        std::vector<IdRef> ids;
        std::vector<WidgetPtr> children;
        ValueDependencies dependencies;
        IdSet refreshable;
        // The dependencies and refreshable widgets of the items are merged here, so the host gets
        // one message for the whole refresh.
        for (const ParseListItems::Result& item : items) {
            ids.push_back(item.item->id());
            children.push_back(item.item);
            dependencies = dependencies.plus(item.dependencies);
            for (const IdRef& id : item.refreshableWidgets)
                refreshable.insert(id);
        }
        // The items a refresh replaces take no further intents.
        std::vector<WidgetPtr> former = *viewModel->children();
        // `children` is copied and not moved, since the loop below still compares against it. The
        // new list is in place before the former items are destroyed, so the published state does
        // not name a destroyed item.
        setItems(*viewModel, std::move(ids), children, result.moreAvailable, filter, result.page,
                 update, true);
        // Items are compared by pointer: a widget that the parser handed back again lives on. The
        // rest are destroyed, including those that were held but hidden by a filter.
        for (const WidgetPtr& item : former) {
            if (std::find(children.begin(), children.end(), item) == children.end())
                item->viewModel()->onDestroy();
        }
        // Sent last, so a host that reacts to it finds the new children in place. A refresh that
        // brings no items sends nothing.
        if (!items.empty())
            viewModel->hostViewModel()->onIntent(std::make_shared<widgethost::StructureChanged>(
                std::move(dependencies), std::move(refreshable)));
    } catch (...) {
        if (isCancellation(std::current_exception()))
            throw;
        publishLoadFailure(*viewModel, update, std::current_exception());
    }
}

Task<ListViewModelDelegate::Fetched> ListViewModelDelegate::fetchItems(
    Model viewModel, Self self, std::string filter, std::optional<std::int32_t> page,
    bool firstPage) {
    // The data source must be present here; `load` and `refresh` check for it before they start a
    // job.
    const widgets::DataSourceDefinition definition = *sourceOf(*viewModel);
    std::shared_ptr<UseCases> useCases = viewModel->useCases();
    Task<FetchMetadata::Result> fetchingMetadata =
        useCases->widget().fetchMetadata()->invoke(definition);
    FetchMetadata::Result metadata = co_await std::move(fetchingMetadata);
    // The page is set twice: in the sub-state for later requests, and in the argument, which is a
    // copy, for the request below.
    if (firstPage) {
        // A new parameter starts the list over.
        viewModel->internalState().requireFilterable().page = 1;
        page = 1;
    }
    Task<FetchFilteredDatapage::Result> fetching =
        useCases->widget().fetchFilteredDatapage()->invoke(
            viewModel->rootWidget(), definition, std::move(metadata),
            FetchFilteredDatapage::Filter{FetchFilteredDatapage::Phrase{std::move(filter)}}, page,
            nullptr);
    FetchFilteredDatapage::Result result = co_await std::move(fetching);
    // Taken after the data page has arrived, so parsing works with the records as they are then.
    const RecordListSubState records =
        std::as_const(*viewModel).internalState().requireRecordList();
    Task<std::vector<ParseListItems::Result>> parsing = useCases->widget().parseListItems()->invoke(
        viewModel->id(), records, self->leftActions_, self->rightActions_, std::move(result.value));
    // The awaited items go to a variable of their own: a co_await inside a braced initializer
    // left them dangling.
    std::vector<ParseListItems::Result> items = co_await std::move(parsing);
    Fetched fetched{std::move(items), result.page, result.moreAvailable};
    co_return fetched;
}

void ListViewModelDelegate::filterLocally(WidgetViewModel& viewModel, const std::string& text,
                                          const StateUpdate& update) {
    std::vector<WidgetPtr> children = *viewModel.children();
    std::vector<IdRef> kept;
    for (const WidgetPtr& child : children) {
        // An empty text keeps every child. Otherwise one field value containing the text is
        // enough: "ann" keeps an item with the value "Hannah".
        const bool matches = text.empty() || child->any([&text](const Widget& widget) {
            WidgetStatePtr state = widget.state();
            const auto* field = stateAs<FieldState>(state.get());
            return field && containsIgnoringCase(field->value, text);
        });
        if (matches)
            kept.push_back(child->id());
    }
    // The children go back complete, hidden ones included, so a shorter or empty text can bring
    // them back later. The page is cleared, so `loadMore` does nothing after a local filter.
    setItems(viewModel, std::move(kept), std::move(children), false, text, std::nullopt, update,
             false);
}

void ListViewModelDelegate::setItems(WidgetViewModel& viewModel, std::vector<IdRef> items,
                                     std::vector<WidgetPtr> children, bool moreAvailable,
                                     const std::string& filter, std::optional<std::int32_t> page,
                                     const StateUpdate& update, bool loaded) {
    FilterableSubState& filterable = viewModel.internalState().requireFilterable();
    filterable.filter = filter;
    filterable.page = page;
    // The children go in before the state that names them, so whoever reacts to the new ids finds
    // their widgets.
    viewModel.setChildren(std::move(children));
    WidgetStatePtr state = viewModel.state();
    update(listOf(state).with([&](ListViewState& copy) {
        copy.loading = false;
        copy.moreItemsAvailable = moreAvailable;
        copy.items = std::move(items);
        // Items from the server end a failure; a local filter of the items held does not.
        if (loaded)
            copy.error.reset();
    }));
}

}  // namespace orvane::view
