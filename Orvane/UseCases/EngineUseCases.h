#pragma once
// The use cases the screens and widgets call: reading a case, a case view or a page, building a
// screen's widget tree and headers, the search screen, environment properties, refreshing and
// validating a form, and transferring attachments. Each is made once per application by the
// use-case registry from engineUseCaseFactories().

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Orvane/Application/Injection/UseCases.h"
#include "Orvane/CaseAPI/CaseAPIRequestBodies.h"
#include "Orvane/Engine/Contract/ScreenModels.h"
#include "Orvane/Engine/Contract/ShellConfiguration.h"
#include "Orvane/Engine/ScreenTasks.h"
#include "Orvane/Engine/ViewId.h"
#include "Orvane/Engine/Widget/ValueDependencies.h"
#include "Orvane/Model/Response/CaseResponse.h"
#include "Orvane/Model/Response/DataViewResponse.h"
#include "Orvane/Runtime/ConcurrentStore.h"
#include "Orvane/Runtime/Task.h"
#include "Orvane/WidgetModel/FieldStateError.h"
#include "Orvane/WidgetModel/Widget.h"
#include "Orvane/Widgets/DataSources.h"

namespace orvane {

class Storage;
class ZTClient;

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

class BuildRootWidget {
  public:
    virtual ~BuildRootWidget() = default;
    // The widgets of the response's root view, hosted by the screen `hostId`; runs on the
    // calling thread. The root's view model knows the case the response shows.
    virtual WidgetPtr build(const ViewId& hostId, const ZTCaseResponse& response) const = 0;
    Task<WidgetPtr> invoke(ViewId hostId, ZTCaseResponse response) const {
        co_return build(hostId, response);
    }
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

class BuildSearch {
  public:
    virtual ~BuildSearch() = default;
    virtual Task<WidgetPtr> invoke(
        ViewId hostId, std::vector<BootstrapConfiguration::CaseType> caseTypes) const = 0;
};

class DownloadAttachment {
  public:
    virtual ~DownloadAttachment() = default;
    // Streams the attachment into a file of its own and answers the file's path; `onProgress`
    // receives the case API client's progress figures.
    virtual Task<std::string> invoke(std::string attachmentId,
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
    // One invocation, compared and hashed member by member.
    struct InvocationParams {
        std::string dataPageName;
        PageRef parameters;  // null: none
        std::optional<DataViewsRequest::Query> query;
        std::optional<DataViewsRequest::Paging> paging;
        bool operator==(const InvocationParams&) const = default;
        std::size_t hash() const;
        struct Hash {
            std::size_t operator()(const InvocationParams& p) const { return p.hash(); }
        };
    };
    using Rows = std::vector<PageRef>;
    // The invocations of one screen: equal ones running together send one request; successes
    // are kept until clear().
    class Cache {
      public:
        Task<Rows> getOrLoad(InvocationParams params, UniqueFunction<Task<Rows>()> loader) const {
            return store_.getOrLoad(std::move(params), std::move(loader));
        }
        void clear() { store_.clear(); }

      private:
        ConcurrentStore<InvocationParams, Rows, InvocationParams::Hash> store_;
    };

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

// The text an environment property stands for, read from the bootstrap configuration current at
// the call. `name` is the key alone or with its "@ENV " prefix. Fails before bootstrap.
class ResolveEnvProperty {
  public:
    virtual ~ResolveEnvProperty() = default;
    virtual std::string invoke(std::string_view name) const = 0;
};

// The form's case as the server computes it from the fields' current values; nothing is
// submitted. Visible fields are sent, read-only ones too; a target's body parameters never are.
class Refresh {
  public:
    virtual ~Refresh() = default;
    virtual Task<ZTCaseResponse> invoke(FormTaskAdvance::Params params,
                                        std::vector<WidgetPtr> fieldWidgets) const = 0;
};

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

// A field state refreshed from a page of case data: an equal state when nothing changed.
class RefreshFromPage {
  public:
    virtual ~RefreshFromPage() = default;
    virtual Task<view::WidgetStatePtr> invoke(view::WidgetInternalState internalState,
                                              view::WidgetStatePtr state, PageRef page) const = 0;
};

// The content of a deferred section: the section's view fetched for the screen's case and built
// for the section's screen, with the value dependencies and the widgets to load once visible.
class FetchDeferLoad {
  public:
    struct Result {
        WidgetPtr rootWidget;
        view::ValueDependencies dependencies;
        view::IdSet refreshableWidgets;
    };
    virtual ~FetchDeferLoad() = default;
    virtual Task<Result> invoke(std::shared_ptr<view::WidgetViewModel> viewModel) const = 0;
};

// The registry's factories of the use cases above; the others stay unset and fail when read.
UseCaseFactories engineUseCaseFactories();

}  // namespace orvane
