#pragma once
// The use cases the screens and widgets call, one interface per operation: building a screen's
// widget tree and merging a refreshed case into it, expressions, validation, deferred sections,
// record rows and list items, headers and the search screen; and the server work: cases, pages
// and case views, form refresh, following, search, data pages and their metadata, options,
// attachments and operator profiles. Each is made once per application by the use-case registry
// from engineUseCaseFactories().

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "Orvane/Application/Injection/UseCases.h"
#include "Orvane/CaseAPI/CaseAPIRequestBodies.h"
#include "Orvane/Engine/Contract/ScreenModels.h"
#include "Orvane/Engine/Contract/ShellConfiguration.h"
#include "Orvane/Engine/ScreenTasks.h"
#include "Orvane/Engine/ViewId.h"
#include "Orvane/Model/Response/CaseResponse.h"
#include "Orvane/Model/Response/DataViewResponse.h"
#include "Orvane/Runtime/Task.h"
#include "Orvane/UseCases/DataPageCache.h"
#include "Orvane/ViewModels/SwipeAction.h"
#include "Orvane/Widgets/Model/FieldStateError.h"
#include "Orvane/Widgets/Model/Widget.h"
#include "Orvane/Widgets/Tree/DataSources.h"
#include "Orvane/Widgets/View/ValueDependencies.h"

namespace orvane {

class Storage;
class ZTClient;

// ---- building and keeping a screen's widget tree ----

// The widgets of a parsed tree, built bottom up, with what keeps their values consistent.
class BuildWidget {
  public:
    struct Result {
        WidgetPtr rootWidget;
        view::ValueDependencies dependencies;
        // Widgets fed by a data page.
        view::IdSet refreshableWidgets;
        // Deferred sections, whose content is fetched when shown.
        view::IdSet deferLoadWidgets;

        // The root by identity, the rest by value.
        bool operator==(const Result&) const = default;
        // "Result(rootWidget=…, dependencies=…, refreshableWidgets=…, deferLoadWidgets=…)"
        std::string toString() const;
    };
    virtual ~BuildWidget() = default;
    // The initial values of expression-driven properties are sent to the widgets as intents:
    // they land once the main thread has run them.
    virtual Task<Result> invoke(widgets::WidgetTreeRef tree) const = 0;
};

// The widget tree of a response's root view, for the screen `viewId`.
class ParseWidget {
  public:
    virtual ~ParseWidget() = default;
    virtual Task<widgets::WidgetTreeRef> invoke(ViewId viewId, ZTCaseResponse response) const = 0;
};

// Parse and build, off the main thread.
class BuildRootWidget {
  public:
    virtual ~BuildRootWidget() = default;
    virtual Task<BuildWidget::Result> invoke(ViewId viewId, ZTCaseResponse response) const = 0;
};

// An expression's result over a tree: each argument from `values`, else from the first field of
// `widget`'s subtree that the argument names.
class ProcessExpression {
  public:
    virtual ~ProcessExpression() = default;
    virtual bool evaluate(const WidgetPtr& widget, const widgets::Expression& expression,
                          const widgets::ExpressionArguments& values = {}) const = 0;
    Task<bool> invoke(WidgetPtr widget, std::shared_ptr<widgets::Expression> expression,
                      widgets::ExpressionArguments values = {}) const {
        co_return evaluate(widget, *expression, values);
    }
};

// Merges a refreshed response into the live tree of a screen: the widgets that still correspond
// stay with what the user typed, new ones come in, gone ones leave. Nothing when the response
// has no root view or the tree no view that corresponds to it.
class ReconcileWidgets {
  public:
    struct Result {
        view::ValueDependencies dependencies;
        // Widgets taken from the new tree that load their data.
        view::IdSet refreshableWidgets;
        bool operator==(const Result&) const = default;
        std::string toString() const;
    };
    virtual ~ReconcileWidgets() = default;
    virtual Task<std::optional<Result>> invoke(ViewId viewId, ZTCaseResponse response,
                                               WidgetPtr rootWidget,
                                               view::ValueDependencies dependencies) const = 0;
};

class BuildCaseHeader {
  public:
    virtual ~BuildCaseHeader() = default;
    virtual HeaderWidgetPtr invoke(const ViewId& hostId, const std::string& title,
                                   const ZTCaseResponse& response) const = 0;
};

class BuildEmptyHeader {
  public:
    virtual ~BuildEmptyHeader() = default;
    virtual HeaderWidgetPtr invoke(const ViewId& hostId) const = 0;
};

class BuildAssignmentFormHeader {
  public:
    virtual ~BuildAssignmentFormHeader() = default;
    virtual HeaderWidgetPtr invoke(const ViewId& hostId, const std::string& eTag,
                                   const ZTCaseResponse& response,
                                   const Assignment& assignment) const = 0;
};

class BuildCaseFormHeader {
  public:
    virtual ~BuildCaseFormHeader() = default;
    virtual HeaderWidgetPtr invoke(const ViewId& hostId, const std::string& eTag,
                                   const FormActionCaseWide& target,
                                   const ZTCaseResponse& response) const = 0;
};

// The search screen's one widget, not loading, over the given case types.
class BuildSearch {
  public:
    virtual ~BuildSearch() = default;
    virtual Task<WidgetPtr> invoke(
        ViewId hostId, std::vector<BootstrapConfiguration::CaseType> caseTypes) const = 0;
};

// ---- single widgets ----

// The presence check of required fields before a submit: each widget's error is set (cleared
// where it passes), and one result per widget is answered, in order.
class ValidateWidgets {
  public:
    struct ValidationResult {
        WidgetPtr widget;
        view::FieldStateError error;
    };
    virtual ~ValidateWidgets() = default;
    virtual std::vector<ValidationResult> invoke(
        const std::vector<WidgetPtr>& fieldWidgets) const = 0;
};

// A field state refreshed from a page of case data: the same record when the page holds nothing
// for it. The sub-states of `internalState` that the kind keeps (an attachment's ids, a link's
// preview key and tap) are written in place before the task is returned; call it on the main
// thread, which owns them.
class RefreshFromPage {
  public:
    virtual ~RefreshFromPage() = default;
    virtual Task<view::WidgetStatePtr> invoke(view::WidgetInternalState& internalState,
                                              view::WidgetStatePtr state, PageRef page) const = 0;
};

// The content of a deferred section: the section's view fetched for the screen's case and built
// for the section's screen, nested sections loaded depth first, with the value dependencies and
// the widgets to load once visible.
class FetchDeferLoad {
  public:
    struct Result {
        WidgetPtr rootWidget;
        view::ValueDependencies dependencies;
        view::IdSet refreshableWidgets;
        bool operator==(const Result&) const = default;
        std::string toString() const;
    };
    virtual ~FetchDeferLoad() = default;
    virtual Task<Result> invoke(std::shared_ptr<view::WidgetViewModel> viewModel) const = 0;
};

// The rows of a record list: one widget tree per record, visited in the record's own page
// context "<referenceList>[<startIndex + k>]", each built.
class ParseRecords {
  public:
    virtual ~ParseRecords() = default;
    virtual Task<std::vector<BuildWidget::Result>> invoke(
        view::IdRef listId, view::RecordListSubState state, std::vector<PageRef> records,
        std::int32_t startIndex, std::string contextPath = {},
        std::optional<views::AnnotatedString> allowRowDelete = std::nullopt,
        std::optional<views::AnnotatedString> allowRowEdit = std::nullopt) const = 0;
};

// A new, empty row of a multi-record list, appended after the rows it shows.
class MultiRecordCreateRecord {
  public:
    virtual ~MultiRecordCreateRecord() = default;
    virtual Task<BuildWidget::Result> invoke(
        std::shared_ptr<view::WidgetViewModel> viewModel) const = 0;
};

// The items of a list view: each record's row wrapped in a list item with the swipe actions and
// the follow state of its case, and what a tap opens.
class ParseListItems {
  public:
    struct Result {
        std::shared_ptr<view::ListItemWidget> item;
        view::ValueDependencies dependencies;
        view::IdSet refreshableWidgets;
        bool operator==(const Result&) const = default;
        std::string toString() const;
    };
    virtual ~ParseListItems() = default;
    virtual Task<std::vector<Result>> invoke(view::IdRef listId, view::RecordListSubState state,
                                             std::vector<SwipeAction> leftActions,
                                             std::vector<SwipeAction> rightActions,
                                             std::vector<PageRef> records) const = 0;
};

// The first rows of a table selection: the row widgets, the positions of the rows the case's
// selection names, and per record key the key's text in every record.
class ParseInitialSimpleTableSelectRecords {
  public:
    struct Result {
        std::vector<BuildWidget::Result> records;
        std::vector<std::int32_t> selectedIndexes;
        OrderedMap<std::string, std::vector<std::string>> allRecordIds;
        bool operator==(const Result&) const = default;
        std::string toString() const;
    };
    virtual ~ParseInitialSimpleTableSelectRecords() = default;
    virtual Task<Result> invoke(std::shared_ptr<view::WidgetViewModel> viewModel,
                                std::vector<PageRef> records) const = 0;
};

// For each entry of the case's selection, in order, the position of the record it names by its
// keys, or -1 when no record does.
std::vector<std::int32_t> matchCaseSelection(const view::SimpleTableSelectSubState& table,
                                             const std::vector<PageRef>& records);

// Per record key, the key's text (getStringValue) in every record, in order.
OrderedMap<std::string, std::vector<std::string>> createAllRecordIds(
    const view::SimpleTableSelectSubState& table, const std::vector<PageRef>& records);

// ---- server work ----

class FetchCase {
  public:
    virtual ~FetchCase() = default;
    // The case's view; the response's error for a failed request.
    virtual Task<ZTCaseResponse> invoke(std::string caseId) const = 0;
};

// One named view of a case, with no query.
class FetchCaseView {
  public:
    virtual ~FetchCaseView() = default;
    virtual Task<ZTCaseResponse> invoke(std::string caseId, std::string viewId) const = 0;
};

class FetchPage {
  public:
    virtual ~FetchPage() = default;
    virtual Task<ZTCaseResponse> invoke(std::string pageId, std::string className) const = 0;
};

// The form's case as the server computes it from the fields' current values; nothing is
// submitted. Visible fields are sent, read-only ones too; a target's body parameters never are.
class Refresh {
  public:
    virtual ~Refresh() = default;
    virtual Task<ZTCaseResponse> invoke(FormTaskAdvance::Params params,
                                        std::vector<WidgetPtr> fieldWidgets) const = 0;
};

// Follows (`followed` false) or unfollows (true) a case for the signed-in operator.
class ToggleFollow {
  public:
    virtual ~ToggleFollow() = default;
    virtual Task<void> invoke(std::string id, bool followed) const = 0;
};

// The instance keys of the cases the signed-in operator follows, in the server's order.
class FetchFollowedIds {
  public:
    virtual ~FetchFollowedIds() = default;
    virtual Task<std::vector<std::string>> invoke() const = 0;
};

// Streams the attachment into a file of its own and answers the file's path.
class DownloadAttachment {
  public:
    virtual ~DownloadAttachment() = default;
    // `onProgress` receives percentages: 0 first, 100 only after a successful answer.
    virtual Task<std::string> invoke(std::string attachmentId,
                                     std::function<void(double)> onProgress) const = 0;
};

// Sends a local file and answers the server's identifier of it (empty when it gave none).
class UploadAttachment {
  public:
    virtual ~UploadAttachment() = default;
    // `onProgress` receives percentages: 0 first, 100 only after a successful answer.
    virtual Task<std::string> invoke(std::string filePath,
                                     std::function<void(double)> onProgress) const = 0;
};

// What a data view allows, for one data source: searchable, queryable, whether the source's
// filter fields can be filtered on the server, and its declared parameters and fields.
class FetchMetadata {
  public:
    struct Result {
        bool searchable = false;
        bool queryable = false;
        bool remoteFilteringPossible = false;
        std::vector<ZTDataViewsMetadataResponse::Parameter> parameters;
        std::vector<ZTDataViewsMetadataResponse::Field> fields;
        bool operator==(const Result&) const = default;
    };
    virtual ~FetchMetadata() = default;
    // From the engine's store, else from the definition's local metadata, else from the server
    // (then kept, once per data page name, until the next bootstrap).
    virtual Task<Result> invoke(widgets::DataSourceDefinition definition) const = 0;
};

// The rows of a data page: POST data_views/{name}. A cache shares equal invocations.
class FetchDatapage {
  public:
    using Cache = view::DataPageCache;
    using InvocationParams = Cache::InvocationParams;
    using Rows = Cache::Rows;

    virtual ~FetchDatapage() = default;
    virtual Task<Rows> invoke(std::string dataPageName, PageRef parameters,
                              std::optional<DataViewsRequest::Query> query = std::nullopt,
                              std::optional<DataViewsRequest::Paging> paging = std::nullopt,
                              std::shared_ptr<const Cache> cache = nullptr) const = 0;
    // The parameters built from `definition` with the values of the fields in `widget`'s tree;
    // no request, and no rows, when a parameter the data page requires has no value.
    virtual Task<Rows> invoke(
        WidgetPtr widget, widgets::DataSourceDefinition definition,
        std::vector<ZTDataViewsMetadataResponse::Parameter> metadataParameters,
        std::optional<DataViewsRequest::Query> query = std::nullopt,
        std::optional<DataViewsRequest::Paging> paging = std::nullopt,
        std::shared_ptr<const Cache> cache = nullptr) const = 0;
};

// The rows of a data page narrowed by a typed phrase or by field values, a page of 50 at a time.
class FetchFilteredDatapage {
  public:
    // Free text matched against the searchable fields.
    struct Phrase {
        std::optional<std::string> phrase;
        bool operator==(const Phrase&) const = default;
    };
    // One equality condition per field.
    struct Params {
        OrderedMap<std::string, std::string> params;
        bool operator==(const Params&) const = default;
    };
    using Filter = std::variant<Phrase, Params>;

    struct Result {
        FetchDatapage::Rows value;
        // The page asked for; none when the request was not paged.
        std::optional<std::int32_t> page;
        // A paged request gave a full page, so another may follow.
        bool moreAvailable = false;
        bool operator==(const Result&) const = default;
        std::string toString() const;
    };

    static constexpr std::int32_t kPageSize = 50;

    virtual ~FetchFilteredDatapage() = default;
    virtual Task<Result> invoke(
        WidgetPtr widget, widgets::DataSourceDefinition definition, FetchMetadata::Result metadata,
        std::optional<Filter> filter = std::nullopt,
        std::optional<std::int32_t> page = std::nullopt,
        std::shared_ptr<const FetchDatapage::Cache> cache = nullptr) const = 0;
};

// The rows of a selectable field's data page whose identifying field equals `value`.
class FetchSingleItemDatapage {
  public:
    virtual ~FetchSingleItemDatapage() = default;
    virtual Task<FetchDatapage::Rows> invoke(
        WidgetPtr widget, widgets::DataSourceDefinition definition, FetchMetadata::Result metadata,
        std::string field, std::string value,
        std::shared_ptr<const FetchDatapage::Cache> cache) const = 0;
};

// The options of a selectable field, one per row, in row order.
class ParseSelectableOption {
  public:
    virtual ~ParseSelectableOption() = default;
    virtual Task<std::vector<view::SelectableOption>> invoke(widgets::DataSourceKeys keys,
                                                             FetchMetadata::Result metadata,
                                                             std::vector<PageRef> rows) const = 0;
};

// Cases found by a phrase and the search screen's filters, ranked when the phrase is a case id.
class SearchResult {
  public:
    virtual ~SearchResult() = default;
    virtual Task<std::vector<view::SearchViewState::Result>> invoke(
        std::string searchString, view::SearchViewState::Filters filters) const = 0;
};

// The profile of an operator.
class FetchOperatorDetails {
  public:
    virtual ~FetchOperatorDetails() = default;
    virtual Task<view::OperatorDetails> invoke(std::string operatorId) const = 0;
};

// The names an "@ENV" value of view metadata may follow with, in their order.
enum class EnvPropertyKey {
    ACCESS_GROUP,
    APPLICATION_DESC,
    APPLICATION_NAME,
    LOCALE,
    TIMEZONE,
    USER_ID,
    USER_IMAGE,
    USER_NAME,
    WORK_GROUP,
};
std::string_view toString(EnvPropertyKey key);
// The key named exactly `name`; IllegalArgumentException "Invalid enum value name: <name>".
EnvPropertyKey envPropertyKeyOf(std::string_view name);
// Every key, in order.
const std::vector<EnvPropertyKey>& envPropertyKeys();

// The text an environment property stands for, read from the bootstrap configuration current at
// the call. `name` is the key alone or with its "@ENV " prefix. Fails before bootstrap.
class ResolveEnvProperty {
  public:
    virtual ~ResolveEnvProperty() = default;
    virtual std::string invoke(std::string_view name) const = 0;
};

// The registry's factories of every use case above.
UseCaseFactories engineUseCaseFactories();

}  // namespace orvane

// The environment property keys as the host sees them.
struct OrvaneEnvPropertyKey {
    using Key = orvane::EnvPropertyKey;
    static constexpr Key accessGroup = Key::ACCESS_GROUP;
    static constexpr Key applicationDesc = Key::APPLICATION_DESC;
    static constexpr Key applicationName = Key::APPLICATION_NAME;
    static constexpr Key locale = Key::LOCALE;
    static constexpr Key timezone = Key::TIMEZONE;
    static constexpr Key userId = Key::USER_ID;
    static constexpr Key userImage = Key::USER_IMAGE;
    static constexpr Key userName = Key::USER_NAME;
    static constexpr Key workGroup = Key::WORK_GROUP;
    static const std::vector<Key>& values() { return orvane::envPropertyKeys(); }
    static const std::vector<Key>& entries() { return orvane::envPropertyKeys(); }
};
