#pragma once
// The use cases the screen handlers call, in their smallest working form: reading a case or a
// page, building a screen's widget tree and headers, the search screen, and downloading an
// attachment. Each is made once
// per application by the use-case registry from engineUseCaseFactories().

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Orvane/Application/Injection/UseCases.h"
#include "Orvane/Engine/Contract/ScreenModels.h"
#include "Orvane/Engine/Contract/ShellConfiguration.h"
#include "Orvane/Engine/ScreenTasks.h"
#include "Orvane/Engine/ViewId.h"
#include "Orvane/Engine/Widget/ValueDependencies.h"
#include "Orvane/Model/Response/CaseResponse.h"
#include "Orvane/Runtime/Task.h"
#include "Orvane/WidgetModel/Widget.h"

namespace orvane {

class Storage;
class ZTClient;

class FetchCase {
  public:
    virtual ~FetchCase() = default;
    // The case's view; the response's error for a failed request.
    virtual Task<ZTCaseResponse> invoke(std::string caseId) const = 0;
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
