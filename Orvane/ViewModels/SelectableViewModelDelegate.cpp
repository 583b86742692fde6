#include "Orvane/ViewModels/SelectableViewModelDelegate.h"

#include "Orvane/Application/Injection/UseCases.h"
#include "Orvane/Host/Logger.h"
#include "Orvane/Utils/TextUtils.h"
#include "Orvane/ViewModels/DebounceInput.h"
#include "Orvane/ViewModels/StateCopies.h"
#include "Orvane/Widgets/Model/Widget.h"
#include "Orvane/Widgets/View/Intent.h"

namespace orvane::view {

namespace {

using Self = std::shared_ptr<SelectableViewModelDelegate>;

const SelectableState& selectableOf(const WidgetStatePtr& state) {
    const auto* selectable = stateAs<SelectableState>(state.get());
    if (!selectable)
        throw IllegalStateException("The selectable delegate serves selectable fields only");
    return *selectable;
}

void debugLog(const std::string& message) {
    Logger::companion().debug(SelectableViewModelDelegate::kTag, message);
}

void publish(WidgetViewModel& viewModel, const StateUpdate& update,
             const SelectableChange& change) {
    update(copySelectable(*viewModel.state(), change));
}

void publishLoading(WidgetViewModel& viewModel, const StateUpdate& update, bool loading) {
    publish(viewModel, update, {.field = {.loading = loading}});
}

// Where the widget's filter and page are kept; a widget built without them gets them.
FilterableSubState& filterableOf(WidgetViewModel& viewModel) {
    auto& filterable = viewModel.internalState().filterable;
    if (!filterable)
        filterable.emplace();
    return *filterable;
}

bool remote(const WidgetViewModel& viewModel) {
    const WidgetInternalState& internal = viewModel.internalState();
    return internal.dataSourceDefinition && internal.selectable &&
           internal.selectable->dataSourceKeys;
}

const SelectableOption* withKey(const std::vector<SelectableOption>& options,
                                const std::string& key) {
    for (const SelectableOption& option : options) {
        if (option.key == key)
            return &option;
    }
    return nullptr;
}

}  // namespace

bool SelectableViewModelDelegate::canHandle(const Intent& intent) const {
    return intent.as<widget::filterable::Family>() || intent.as<widget::selectable::Family>() ||
           intent.as<widget::refreshable::Family>();
}

Task<void> SelectableViewModelDelegate::handle(std::shared_ptr<WidgetViewModel> viewModel,
                                               IntentPtr intent, StateUpdate update) {
    Self self = shared_from_this();
    if (const auto* show = intent->as<widget::refreshable::Show>()) {
        co_await SelectableViewModelDelegate::show(viewModel, self, show->dueToVisibilityChange,
                                                   update);
    } else if (intent->as<widget::refreshable::ParamChange>()) {
        co_await paramChange(viewModel, self, update);
    } else if (intent->as<widget::selectable::Refresh>()) {
        co_await refreshFromPage(viewModel, self, update);
    } else if (intent->as<widget::selectable::ValueChanged>()) {
        co_await valueDidChange(viewModel, self, update);
    } else if (const auto* typed = intent->as<widget::filterable::Filter>()) {
        co_await filter(viewModel, self, typed->filter, update);
    } else if (intent->as<widget::filterable::LoadMore>()) {
        co_await loadMore(viewModel, self, update);
    }
}

Task<void> SelectableViewModelDelegate::show(Model viewModel, Self self, bool dueToVisibilityChange,
                                             StateUpdate update) {
    WidgetStatePtr state = viewModel->state();
    const SelectableState& current = selectableOf(state);
    debugLog("Reloading on show for " + current.name);
    publishLoading(*viewModel, update, true);
    std::optional<std::vector<PageRef>> initial;
    if (!dueToVisibilityChange && self->useInitialContent_)
        initial = std::as_const(*viewModel).internalState().selectable->initialContent;
    Task<void> reloading =
        reload(viewModel, self, std::move(initial), "", current.value, false, update);
    co_await std::move(reloading);
    self->useInitialContent_ = false;
}

Task<void> SelectableViewModelDelegate::paramChange(Model viewModel, Self self,
                                                    StateUpdate update) {
    WidgetStatePtr state = viewModel->state();
    const SelectableState& current = selectableOf(state);
    if (!current.visible) {
        debugLog("Ignoring `onParamChange` event since widget is not visible.");
        co_return;
    }
    debugLog("Reloading on parameter change for " + current.name);
    const std::string old = current.value;
    self->useInitialContent_ = false;
    // The value stays until the data source has answered: a failed reload leaves it, and only
    // an answer without it clears it.
    publishLoading(*viewModel, update, true);
    viewModel->onIntent(std::make_shared<widget::field::SetError>(FieldStateError::none()));
    const std::string filter = filterableOf(*viewModel).filter;
    Task<void> reloading = reload(viewModel, self, std::nullopt, filter, old, true, update);
    co_await std::move(reloading);
}

Task<void> SelectableViewModelDelegate::refreshFromPage(Model viewModel, Self self,
                                                        StateUpdate update) {
    WidgetStatePtr state = viewModel->state();
    const SelectableState& current = selectableOf(state);
    if (!current.visible) {
        debugLog("Ignoring `refreshFromPage` event since widget is not visible.");
        co_return;
    }
    debugLog("Reloading on refresh from page for " + current.name);
    publishLoading(*viewModel, update, true);
    const std::string filter = filterableOf(*viewModel).filter;
    Task<void> reloading =
        reload(viewModel, self, std::nullopt, filter, current.value, false, update);
    co_await std::move(reloading);
}

Task<void> SelectableViewModelDelegate::valueDidChange(Model viewModel, Self self,
                                                       StateUpdate update) {
    WidgetStatePtr state = viewModel->state();
    const SelectableState& current = selectableOf(state);
    if (!current.visible) {
        debugLog("Ignoring `valueDidChange` event since widget is not visible.");
        co_return;
    }
    debugLog("Reloading selected option for " + current.name + ", new value: " + current.value +
             " ");
    publishLoading(*viewModel, update, true);
    if (!remote(*viewModel)) {
        selectLocally(*viewModel, current.value, update);
        co_return;
    }
    const widgets::DataSourceDefinition definition =
        *std::as_const(*viewModel).internalState().dataSourceDefinition;
    FetchMetadata::Result metadata = co_await metadataOf(viewModel, definition, update);
    self->start(viewModel,
                selectRemotely(viewModel, std::move(metadata), std::nullopt, false, update),
                update);
}

Task<void> SelectableViewModelDelegate::filter(Model viewModel, Self self, std::string text,
                                               StateUpdate update) {
    if (text == filterableOf(*viewModel).filter)
        co_return;
    WidgetStatePtr state = viewModel->state();
    debugLog("Filtering for " + selectableOf(state).name + ", filter: " + text);
    self->useInitialContent_ = false;
    publishLoading(*viewModel, update, true);
    const auto& source = std::as_const(*viewModel).internalState().dataSourceDefinition;
    if (!source) {
        filterLocally(*viewModel, text, update);
        co_return;
    }
    const widgets::DataSourceDefinition definition = *source;
    FetchMetadata::Result metadata = co_await metadataOf(viewModel, definition, update);
    if (!metadata.remoteFilteringPossible) {
        filterLocally(*viewModel, text, update);
        co_return;
    }
    OptionsLoad load{.debounce = true, .filter = std::move(text), .firstPage = true};
    self->start(viewModel, loadOptions(viewModel, std::move(metadata), std::move(load), update),
                update);
}

Task<void> SelectableViewModelDelegate::loadMore(Model viewModel, Self self, StateUpdate update) {
    FilterableSubState& filterable = filterableOf(*viewModel);
    if (!filterable.page)
        co_return;
    const std::int32_t page = *filterable.page;
    const std::string filter = filterable.filter;
    WidgetStatePtr state = viewModel->state();
    debugLog("Loading more data for " + selectableOf(state).name +
             ", page: " + std::to_string(page) + ", current filter: " + filter);
    self->useInitialContent_ = false;
    publishLoading(*viewModel, update, true);
    const auto& source = std::as_const(*viewModel).internalState().dataSourceDefinition;
    if (!source) {
        publishLoading(*viewModel, update, false);
        co_return;
    }
    const widgets::DataSourceDefinition definition = *source;
    FetchMetadata::Result metadata = co_await metadataOf(viewModel, definition, update);
    OptionsLoad load{.filter = filter, .page = page + 1, .append = true};
    self->start(viewModel, loadOptions(viewModel, std::move(metadata), std::move(load), update),
                update);
}

Task<void> SelectableViewModelDelegate::reload(Model viewModel, Self self,
                                               std::optional<std::vector<PageRef>> initialContent,
                                               std::string filter, std::string value,
                                               bool notifyHost, StateUpdate update) {
    if (!remote(*viewModel)) {
        selectLocally(*viewModel, value, update);
        co_return;
    }
    const widgets::DataSourceDefinition definition =
        *std::as_const(*viewModel).internalState().dataSourceDefinition;
    FetchMetadata::Result metadata = co_await metadataOf(viewModel, definition, update);
    auto body = [](Model viewModel, FetchMetadata::Result metadata, OptionsLoad load,
                   std::string value, bool notifyHost, StateUpdate update) -> Task<void> {
        Task<void> options = loadOptions(viewModel, metadata, std::move(load), update);
        co_await std::move(options);
        Task<void> selection =
            selectRemotely(viewModel, std::move(metadata), std::move(value), notifyHost, update);
        co_await std::move(selection);
    };
    OptionsLoad load{.initialContent = std::move(initialContent),
                     .filter = std::move(filter),
                     .firstPage = true};
    self->start(
        viewModel,
        body(viewModel, std::move(metadata), std::move(load), std::move(value), notifyHost, update),
        update);
}

Task<FetchMetadata::Result> SelectableViewModelDelegate::metadataOf(
    Model viewModel, widgets::DataSourceDefinition definition, StateUpdate update) {
    try {
        std::shared_ptr<FetchMetadata> fetch = viewModel->useCases()->widget().fetchMetadata();
        Task<FetchMetadata::Result> fetching = fetch->invoke(std::move(definition));
        co_return co_await std::move(fetching);
    } catch (...) {
        std::exception_ptr failure = std::current_exception();
        if (!isCancellation(failure))
            publish(*viewModel, update,
                    {.field = {.loading = false, .error = loadingError(failure)}});
        throw;
    }
}

void SelectableViewModelDelegate::start(const Model& viewModel, Task<void> body,
                                        const StateUpdate& update) {
    job_.start(*viewModel, guarded(viewModel, std::move(body), update));
}

Task<void> SelectableViewModelDelegate::guarded(Model viewModel, Task<void> body,
                                                StateUpdate update) {
    try {
        // The load runs on the main thread; the use cases do their own waiting elsewhere.
        co_await std::move(body);
    } catch (...) {
        std::exception_ptr failure = std::current_exception();
        if (isCancellation(failure))
            throw;
        // Options, value and selection stay as they were.
        publish(*viewModel, update, {.field = {.loading = false, .error = loadingError(failure)}});
    }
}

Task<void> SelectableViewModelDelegate::loadOptions(Model viewModel, FetchMetadata::Result metadata,
                                                    OptionsLoad load, StateUpdate update) {
    if (!remote(*viewModel)) {
        publishLoading(*viewModel, update, false);
        co_return;
    }
    if (load.debounce)
        co_await debounceInput();
    const widgets::DataSourceDefinition definition =
        *std::as_const(*viewModel).internalState().dataSourceDefinition;
    const widgets::DataSourceKeys keys =
        *std::as_const(*viewModel).internalState().selectable->dataSourceKeys;
    std::optional<std::int32_t> page = load.page;
    if (load.firstPage && filterableOf(*viewModel).page)
        page = 1;
    std::vector<PageRef> records;
    bool moreAvailable = false;
    std::shared_ptr<UseCases> useCases = viewModel->useCases();
    if (load.initialContent) {
        records = std::move(*load.initialContent);
    } else {
        WidgetPtr root = viewModel->rootWidget();
        Task<FetchFilteredDatapage::Result> fetching =
            useCases->widget().fetchFilteredDatapage()->invoke(
                root, definition, metadata,
                FetchFilteredDatapage::Filter{FetchFilteredDatapage::Phrase{load.filter}}, page,
                root->viewModel()->dataPageCache());
        FetchFilteredDatapage::Result result = co_await std::move(fetching);
        records = std::move(result.value);
        moreAvailable = result.moreAvailable;
    }
    Task<std::vector<SelectableOption>> parsing =
        useCases->widget().parseSelectableOption()->invoke(keys, metadata, std::move(records));
    std::vector<SelectableOption> options = co_await std::move(parsing);
    std::vector<SelectableOption> all;
    if (load.append)
        all = std::as_const(*viewModel).internalState().selectable->allOptions;
    all.insert(all.end(), options.begin(), options.end());
    WidgetStatePtr state = viewModel->state();
    setOptions(*viewModel, selectableOf(state).value, all, all, load.filter, page, moreAvailable,
               update);
}

Task<void> SelectableViewModelDelegate::selectRemotely(Model viewModel,
                                                       FetchMetadata::Result metadata,
                                                       std::optional<std::string> given,
                                                       bool notifyHost, StateUpdate update) {
    WidgetStatePtr state = viewModel->state();
    const std::string value = given ? *given : selectableOf(state).value;
    if (value.empty()) {
        publish(*viewModel, update,
                {.field = {.loading = false}, .selectedOption = std::optional<SelectableOption>()});
        co_return;
    }
    std::optional<SelectableOption> found;
    if (const SelectableOption* offered = withKey(selectableOf(state).options, value))
        found = *offered;
    if (!found) {
        const widgets::DataSourceDefinition definition =
            *std::as_const(*viewModel).internalState().dataSourceDefinition;
        const widgets::DataSourceKeys keys =
            *std::as_const(*viewModel).internalState().selectable->dataSourceKeys;
        std::shared_ptr<UseCases> useCases = viewModel->useCases();
        WidgetPtr root = viewModel->rootWidget();
        Task<FetchDatapage::Rows> fetching = useCases->widget().fetchSingleItemDatapage()->invoke(
            root, definition, metadata, keys.identifierValueKey, value,
            root->viewModel()->dataPageCache());
        FetchDatapage::Rows rows = co_await std::move(fetching);
        Task<std::vector<SelectableOption>> parsing =
            useCases->widget().parseSelectableOption()->invoke(keys, metadata, std::move(rows));
        std::vector<SelectableOption> options = co_await std::move(parsing);
        if (const SelectableOption* single = withKey(options, value))
            found = *single;
    }
    // A value the data source does not know goes.
    const std::string kept = found ? value : std::string();
    publish(*viewModel, update,
            {.field = {.loading = false, .value = kept}, .selectedOption = std::move(found)});
    if (notifyHost)
        viewModel->hostViewModel()->onIntent(
            std::make_shared<widgethost::ValueChanged>(viewModel->id(), false));
}

void SelectableViewModelDelegate::selectLocally(WidgetViewModel& viewModel,
                                                const std::string& value,
                                                const StateUpdate& update) {
    std::optional<SelectableOption> selection;
    if (!value.empty()) {
        const SelectableSubState& sub = *std::as_const(viewModel).internalState().selectable;
        if (const SelectableOption* option = withKey(sub.allOptions, value))
            selection = *option;
    }
    publish(viewModel, update,
            {.field = {.loading = false}, .selectedOption = std::move(selection)});
}

void SelectableViewModelDelegate::filterLocally(WidgetViewModel& viewModel, const std::string& text,
                                                const StateUpdate& update) {
    const std::vector<SelectableOption> all =
        viewModel.internalState().requireSelectable().allOptions;
    std::vector<SelectableOption> kept;
    for (const SelectableOption& option : all) {
        if (containsIgnoringCase(option.primaryDisplay, text) ||
            (option.secondaryDisplay && containsIgnoringCase(*option.secondaryDisplay, text)))
            kept.push_back(option);
    }
    WidgetStatePtr state = viewModel.state();
    setOptions(viewModel, selectableOf(state).value, std::move(kept), all, text, std::nullopt,
               false, update);
}

void SelectableViewModelDelegate::setOptions(WidgetViewModel& viewModel, const std::string& value,
                                             std::vector<SelectableOption> offered,
                                             std::vector<SelectableOption> all,
                                             const std::string& filter,
                                             std::optional<std::int32_t> page, bool moreAvailable,
                                             const StateUpdate& update) {
    viewModel.internalState().requireSelectable().allOptions = std::move(all);
    FilterableSubState& filterable = filterableOf(viewModel);
    filterable.filter = filter;
    filterable.page = page;
    publish(viewModel, update,
            {.field = {.loading = false, .value = value, .error = FieldStateError::none()},
             .options = std::move(offered),
             .moreOptionsAvailable = moreAvailable});
}

}  // namespace orvane::view
