/*
 * Fills the table of factories from which the engine's use cases are made, tying each interface to
 * its implementation. Building the table constructs no use case: every entry is a callable that
 * creates one when invoked. The two templates, made and plain, cover implementations that take the
 * Injector and those that need nothing, while two slots use lambdas without parameters. Where an
 * operation has a Skyramp and an Aurivo implementation, both are entered under separate slots, and
 * the choice between them is not made here.
 */
#include "Orvane/UseCases/EngineUseCases.h"

#include "Orvane/UseCases/CaseFetching.h"
#include "Orvane/UseCases/DataPageQueries.h"
#include "Orvane/UseCases/FetchDatapageImpl.h"
#include "Orvane/UseCases/FetchMetadataImpl.h"
#include "Orvane/UseCases/Headers.h"
#include "Orvane/UseCases/ReconcileWidgetsImpl.h"
#include "Orvane/UseCases/RecordParsing.h"
#include "Orvane/UseCases/RefreshImpl.h"
#include "Orvane/UseCases/ResolveEnvPropertyImpl.h"
#include "Orvane/UseCases/SearchResultImpl.h"
#include "Orvane/UseCases/SelectableOptions.h"
#include "Orvane/UseCases/ServerUseCases.h"
#include "Orvane/UseCases/ValidateWidgetsImpl.h"
#include "Orvane/UseCases/WidgetBuilding.h"

namespace orvane {
namespace {

// The factory of a use case whose implementation takes the Injector.
template <class Interface, class Impl>
std::function<std::shared_ptr<Interface>(Injector&)> made() {
    // The explicit return type converts the shared pointer to the interface. The Injector is
    // passed in at the call and not captured, so the table holds no reference to it.
    return [](Injector& injector) -> std::shared_ptr<Interface> {
        return std::make_shared<Impl>(injector);
    };
}

// The factory of a use case that needs nothing of the Injector.
template <class Interface, class Impl>
std::function<std::shared_ptr<Interface>(Injector&)> plain() {
    // The Injector is accepted and ignored so that the signature equals that of made; the
    // implementation must be default constructible.
    return [](Injector&) -> std::shared_ptr<Interface> { return std::make_shared<Impl>(); };
}

}  // namespace

UseCaseFactories engineUseCaseFactories() {
    // The order of the assignments carries no meaning, since nothing is created while they run.
    UseCaseFactories f;
    // The widget host's.
    f.buildAssignmentFormHeader = made<BuildAssignmentFormHeader, BuildAssignmentFormHeaderImpl>();
    f.buildCaseFormHeader = made<BuildCaseFormHeader, BuildCaseFormHeaderImpl>();
    f.buildCaseHeader = made<BuildCaseHeader, BuildCaseHeaderImpl>();
    f.buildEmptyHeader = made<BuildEmptyHeader, BuildEmptyHeaderImpl>();
    f.buildRootWidget = made<BuildRootWidget, BuildRootWidgetImpl>();
    f.processExpression = plain<ProcessExpression, ProcessExpressionImpl>();
    f.reconcileWidgets = made<ReconcileWidgets, ReconcileWidgetsImpl>();
    // The widgets'.
    f.downloadAttachment = made<DownloadAttachment, DownloadAttachmentImpl>();
    f.fetchCaseView = made<FetchCaseView, FetchCaseViewImpl>();
    f.fetchDatapage = made<FetchDatapage, FetchDatapageImpl>();
    // This factory is called with no argument, so neither template fits; the shared pointer is
    // converted explicitly because the lambda names no return type.
    f.fetchDeferLoad = [] {
        return std::shared_ptr<FetchDeferLoad>(std::make_shared<FetchDeferLoadImpl>());
    };
    f.fetchFilteredDatapage = made<FetchFilteredDatapage, FetchFilteredDatapageImpl>();
    f.fetchFollowedIds = made<FetchFollowedIds, FetchFollowedIdsImpl>();
    f.fetchMetadata = made<FetchMetadata, FetchMetadataImpl>();
    // Both variants share one interface, so a swapped pair would still compile; the slot name and
    // the class name have to be kept in step by hand.
    f.fetchOperatorDetailsSkyramp = made<FetchOperatorDetails, FetchOperatorDetailsSkyramp>();
    f.fetchOperatorDetailsAurivo = made<FetchOperatorDetails, FetchOperatorDetailsAurivo>();
    f.fetchSingleItemDatapage = made<FetchSingleItemDatapage, FetchSingleItemDatapageImpl>();
    f.multiRecordCreateRecord = made<MultiRecordCreateRecord, MultiRecordCreateRecordImpl>();
    f.parseInitialSimpleTableSelectRecords =
        made<ParseInitialSimpleTableSelectRecords, ParseInitialSimpleTableSelectRecordsImpl>();
    f.parseListItems = made<ParseListItems, ParseListItemsImpl>();
    f.parseRecords = made<ParseRecords, ParseRecordsImpl>();
    f.parseSelectableOption = plain<ParseSelectableOption, ParseSelectableOptionImpl>();
    f.refreshFromPage = plain<RefreshFromPage, RefreshFromPageImpl>();
    f.searchResult = made<SearchResult, SearchResultImpl>();
    f.uploadAttachment = made<UploadAttachment, UploadAttachmentImpl>();
    // The shared ones.
    f.buildSearch = made<BuildSearch, BuildSearchImpl>();
    f.buildWidget = made<BuildWidget, BuildWidgetImpl>();
    // The same pairing as for the operator details: two slots, one FetchCase interface.
    f.fetchCaseSkyramp = made<FetchCase, FetchCaseSkyramp>();
    f.fetchCaseAurivo = made<FetchCase, FetchCaseAurivo>();
    f.fetchPage = made<FetchPage, FetchPageImpl>();
    f.parseWidget = made<ParseWidget, ParseWidgetImpl>();
    f.resolveEnvProperty = made<ResolveEnvProperty, ResolveEnvPropertyImpl>();
    f.toggleFollowSkyramp = made<ToggleFollow, ToggleFollowSkyramp>();
    f.toggleFollowAurivo = made<ToggleFollow, ToggleFollowAurivo>();
    // Takes no Injector either, like fetchDeferLoad.
    f.validateWidgets = [] {
        return std::shared_ptr<ValidateWidgets>(std::make_shared<ValidateWidgetsImpl>());
    };
    // The form's.
    f.refresh = made<Refresh, RefreshImpl>();
    return f;
}

}  // namespace orvane
