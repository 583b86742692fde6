#pragma once
// The tasks of one screen's engine: the composed screen's, the form's and the application
// shell's own families, the common tasks every screen accepts, and the action to run once a case
// screen is open. Tasks are immutable values: equal tasks within one duplicate window are handled
// once, so equality decides which repeated dispatches count. Each family is a closed variant;
// its members print as "Name(field=value, ...)" and hash field by field with the multiplier 31.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <variant>

#include "Orvane/Engine/ViewId.h"
#include "Orvane/Model/OrderedMap.h"
#include "Orvane/Model/Record.h"
#include "Orvane/Model/Ref.h"
#include "Orvane/Widgets/Model/FieldStates.h"
#include "Platform/Foundation/Error.h"

namespace orvane {

// Application tasks (ApplicationTasks.h) travel inside screen tasks as follow-ups.
struct ApplicationTask;
using ApplicationTaskRef = Ref<ApplicationTask>;

// A member of a family without fields: prints its name, and all its values are equal.
#define ORVANE_SINGLETON_TASK(Type, Name)                                        \
    struct Type {                                                                \
        bool operator==(const Type&) const = default;                            \
        std::string toString() const { return Name; }                            \
        std::int32_t hashCode() const { return hashOf(std::string_view(Name)); } \
    }

// ---------------------------------------------------------------------------------------------
// What to do once a case screen has loaded its case.

struct CaseActionOpenWorkByHandle {
    std::string caseId;
    bool operator==(const CaseActionOpenWorkByHandle&) const = default;
    static constexpr auto describe() {
        using namespace rec;
        return record<CaseActionOpenWorkByHandle>(
            "", "OpenWorkByHandle", field("caseId", &CaseActionOpenWorkByHandle::caseId));
    }
};
struct CaseActionOpenAssignment {
    std::string caseId;
    std::string assignmentId;
    bool operator==(const CaseActionOpenAssignment&) const = default;
    static constexpr auto describe() {
        using namespace rec;
        return record<CaseActionOpenAssignment>(
            "", "OpenAssignment", field("caseId", &CaseActionOpenAssignment::caseId),
            field("assignmentId", &CaseActionOpenAssignment::assignmentId));
    }
};
struct CaseActionNamed {
    std::string caseId;
    std::string actionId;
    bool operator==(const CaseActionNamed&) const = default;
    static constexpr auto describe() {
        using namespace rec;
        return record<CaseActionNamed>("", "Named", field("caseId", &CaseActionNamed::caseId),
                                       field("actionId", &CaseActionNamed::actionId));
    }
};
using CaseAction =
    std::variant<CaseActionOpenWorkByHandle, CaseActionOpenAssignment, CaseActionNamed>;

// "OpenWorkByHandle(caseId=C-1)", "OpenAssignment(caseId=C-1, assignmentId=A-1)", ...
std::string toString(const CaseAction& action);

// ---------------------------------------------------------------------------------------------
// What a composed screen loads: a page by id and class, a case's view, or the search screen.

struct SeedRequestPage {
    std::string pageId;
    std::string className;
    bool operator==(const SeedRequestPage&) const = default;
    static constexpr auto describe() {
        using namespace rec;
        return record<SeedRequestPage>("", "Page", field("pageId", &SeedRequestPage::pageId),
                                       field("className", &SeedRequestPage::className));
    }
};
struct SeedRequestCase {
    std::string caseId;
    bool operator==(const SeedRequestCase&) const = default;
    static constexpr auto describe() {
        using namespace rec;
        return record<SeedRequestCase>("", "Case", field("caseId", &SeedRequestCase::caseId));
    }
};
ORVANE_SINGLETON_TASK(SeedRequestSearch, "Search");
using SeedRequestParams = std::variant<SeedRequestPage, SeedRequestCase, SeedRequestSearch>;

// ---------------------------------------------------------------------------------------------
// The case-wide actions and processes a form can be opened for.

struct FormActionCaseWide {
    std::string name;
    std::string caseId;
    std::string id;
    bool operator==(const FormActionCaseWide&) const = default;
    static constexpr auto describe() {
        using namespace rec;
        return record<FormActionCaseWide>("", "CaseWide", field("name", &FormActionCaseWide::name),
                                          field("caseId", &FormActionCaseWide::caseId),
                                          field("id", &FormActionCaseWide::id));
    }
};
struct FormActionOpenProcess {
    std::string name;
    std::string caseId;
    std::string id;
    bool operator==(const FormActionOpenProcess&) const = default;
    static constexpr auto describe() {
        using namespace rec;
        return record<FormActionOpenProcess>("", "OpenProcess",
                                             field("name", &FormActionOpenProcess::name),
                                             field("caseId", &FormActionOpenProcess::caseId),
                                             field("id", &FormActionOpenProcess::id));
    }
};
using FormActionCaseAction = std::variant<FormActionCaseWide, FormActionOpenProcess>;

// ---------------------------------------------------------------------------------------------
// Common tasks: every screen's engine accepts them beside its own family.

struct CommonTaskOpenCase {
    std::string caseId;
    std::optional<CaseAction> postOpenAction;
    bool ensureFormIsClosed = true;
    bool operator==(const CommonTaskOpenCase&) const = default;
    static constexpr auto describe() {
        using namespace rec;
        return record<CommonTaskOpenCase>(
            "", "OpenCase", field("caseId", &CommonTaskOpenCase::caseId),
            field("postOpenAction", &CommonTaskOpenCase::postOpenAction),
            field("ensureFormIsClosed", &CommonTaskOpenCase::ensureFormIsClosed));
    }
};
struct CommonTaskBack {
    ViewId viewId;
    bool operator==(const CommonTaskBack&) const = default;
    static constexpr auto describe() {
        using namespace rec;
        return record<CommonTaskBack>("", "Back", field("viewId", &CommonTaskBack::viewId));
    }
};
using CommonTask = std::variant<CommonTaskOpenCase, CommonTaskBack>;

std::string toString(const CommonTask& task);

// ---------------------------------------------------------------------------------------------
// Composed screens: a page, a case view or the search screen.

// The first task of a composed screen, made from its seed; reloading a screen handles it again.
struct ComposedTaskInitialize {
    ViewId viewId;
    std::string title;
    std::optional<std::string> url;
    std::optional<SeedRequestParams> requestParams;
    std::optional<CaseAction> postInitAction;
    bool operator==(const ComposedTaskInitialize&) const = default;
    static constexpr auto describe() {
        using namespace rec;
        return record<ComposedTaskInitialize>(
            "", "Initialize", field("viewId", &ComposedTaskInitialize::viewId),
            field("title", &ComposedTaskInitialize::title),
            field("url", &ComposedTaskInitialize::url),
            field("requestParams", &ComposedTaskInitialize::requestParams),
            field("postInitAction", &ComposedTaskInitialize::postInitAction));
    }
};
struct ComposedTaskReload {
    ViewId viewId;
    bool operator==(const ComposedTaskReload&) const = default;
    static constexpr auto describe() {
        using namespace rec;
        return record<ComposedTaskReload>("", "Reload",
                                          field("viewId", &ComposedTaskReload::viewId));
    }
};
using ComposedTask = std::variant<ComposedTaskInitialize, ComposedTaskReload>;

ViewId viewId(const ComposedTask& task);
std::string toString(const ComposedTask& task);

// ---------------------------------------------------------------------------------------------
// The form screen. Every form task is meant for FORM_VIEW_ID.

// The three ways to open a form; `postAdvanceTask` goes to the application once the opened form
// has done its work.
struct FormOpenCreateCase {
    std::string className;
    std::string flowType;
    ApplicationTaskRef postAdvanceTask;
    bool operator==(const FormOpenCreateCase&) const = default;
    static constexpr auto describe() {
        using namespace rec;
        return record<FormOpenCreateCase>(
            "", "CreateCase", field("className", &FormOpenCreateCase::className),
            field("flowType", &FormOpenCreateCase::flowType),
            field("postAdvanceTask", &FormOpenCreateCase::postAdvanceTask));
    }
};
struct FormOpenAssignment {
    std::string href;
    ApplicationTaskRef postAdvanceTask;
    bool operator==(const FormOpenAssignment&) const = default;
    static constexpr auto describe() {
        using namespace rec;
        return record<FormOpenAssignment>(
            "", "Assignment", field("href", &FormOpenAssignment::href),
            field("postAdvanceTask", &FormOpenAssignment::postAdvanceTask));
    }
};
// `postAdvanceTask` is always given.
struct FormOpenCase {
    FormActionCaseAction action;
    ApplicationTaskRef postAdvanceTask;
    bool operator==(const FormOpenCase&) const = default;
    static constexpr auto describe() {
        using namespace rec;
        return record<FormOpenCase>("", "Case", field("action", &FormOpenCase::action),
                                    field("postAdvanceTask", &FormOpenCase::postAdvanceTask));
    }
};
using FormTaskOpen = std::variant<FormOpenCreateCase, FormOpenAssignment, FormOpenCase>;

ORVANE_SINGLETON_TASK(FormTaskInitialize, "Initialize");
ORVANE_SINGLETON_TASK(FormTaskRefresh, "Refresh");
ORVANE_SINGLETON_TASK(FormTaskRefreshFinished, "RefreshFinished");

// Closes the form, asking the user first unless `confirmed`; then `postCloseTask` goes to the
// application. The follow-up counts for equality and hash but is left out of the text form.
struct FormTaskClose {
    bool confirmed = false;
    ApplicationTaskRef postCloseTask;
    bool operator==(const FormTaskClose&) const = default;
    std::string toString() const {
        return std::string("Close(confirmed=") + (confirmed ? "true" : "false") + ")";
    }
    std::int32_t hashCode() const;
};

// Submits the form to its target; `eTag` is the case's entity tag, sent as If-Match.
struct FormTaskAdvance {
    using BodyParams = OrderedMap<std::string, std::string>;

    // A case-wide action at its link.
    struct Case {
        std::string eTag;
        std::string actionHref;
        BodyParams bodyParams;
        bool operator==(const Case&) const = default;
        static constexpr auto describe() {
            using namespace rec;
            return record<Case>("", "Case", field("eTag", &Case::eTag),
                                field("actionHref", &Case::actionHref),
                                field("bodyParams", &Case::bodyParams));
        }
    };
    // An assignment's action, with an outcome when given.
    struct Assignment {
        std::string eTag;
        std::string assignmentId;
        std::string actionId;
        std::optional<std::string> outcomeId;
        BodyParams bodyParams;
        bool operator==(const Assignment&) const = default;
        static constexpr auto describe() {
            using namespace rec;
            return record<Assignment>("", "Assignment", field("eTag", &Assignment::eTag),
                                      field("assignmentId", &Assignment::assignmentId),
                                      field("actionId", &Assignment::actionId),
                                      field("outcomeId", &Assignment::outcomeId),
                                      field("bodyParams", &Assignment::bodyParams));
        }
    };
    // Moves an assignment to one of its navigation steps.
    struct NavigateToStep {
        std::string eTag;
        std::string assignmentId;
        std::string stepId;
        BodyParams bodyParams;
        bool operator==(const NavigateToStep&) const = default;
        static constexpr auto describe() {
            using namespace rec;
            return record<NavigateToStep>("", "NavigateToStep",
                                          field("eTag", &NavigateToStep::eTag),
                                          field("assignmentId", &NavigateToStep::assignmentId),
                                          field("stepId", &NavigateToStep::stepId),
                                          field("bodyParams", &NavigateToStep::bodyParams));
        }
    };
    using Params = std::variant<Case, Assignment, NavigateToStep>;

    Params params;
    bool shouldValidate = false;
    bool operator==(const FormTaskAdvance&) const = default;
    static constexpr auto describe() {
        using namespace rec;
        return record<FormTaskAdvance>("", "Advance", field("params", &FormTaskAdvance::params),
                                       field("shouldValidate", &FormTaskAdvance::shouldValidate));
    }
};
const std::string& eTag(const FormTaskAdvance::Params& params);
const FormTaskAdvance::BodyParams& bodyParams(const FormTaskAdvance::Params& params);

using FormTask = std::variant<FormTaskInitialize, FormTaskRefresh, FormTaskRefreshFinished,
                              FormTaskClose, FormTaskAdvance, FormTaskOpen>;

// Always FORM_VIEW_ID.
inline const ViewId& viewId(const FormTask&) {
    return FORM_VIEW_ID;
}
std::string toString(const FormTask& task);

// ---------------------------------------------------------------------------------------------
// The application shell. Every shell task is meant for APPLICATION_SHELL_VIEW_ID.

ORVANE_SINGLETON_TASK(ApplicationShellTaskInitialize, "Initialize");
ORVANE_SINGLETON_TASK(ApplicationShellTaskApplicationBack, "ApplicationBack");
struct ApplicationShellTaskSelect {
    NavigationItemId navigationId;
    bool operator==(const ApplicationShellTaskSelect&) const = default;
    static constexpr auto describe() {
        using namespace rec;
        return record<ApplicationShellTaskSelect>(
            "", "Select", field("navigationId", &ApplicationShellTaskSelect::navigationId));
    }
};
struct ApplicationShellTaskCreateCase {
    std::string className;
    std::string flowType;
    bool operator==(const ApplicationShellTaskCreateCase&) const = default;
    static constexpr auto describe() {
        using namespace rec;
        return record<ApplicationShellTaskCreateCase>(
            "", "CreateCase", field("className", &ApplicationShellTaskCreateCase::className),
            field("flowType", &ApplicationShellTaskCreateCase::flowType));
    }
};
struct ApplicationShellTaskOpenCase {
    std::string insHandle;
    std::string actionName;
    std::optional<std::string> caseId;
    bool operator==(const ApplicationShellTaskOpenCase&) const = default;
    static constexpr auto describe() {
        using namespace rec;
        return record<ApplicationShellTaskOpenCase>(
            "", "OpenCase", field("insHandle", &ApplicationShellTaskOpenCase::insHandle),
            field("actionName", &ApplicationShellTaskOpenCase::actionName),
            field("caseId", &ApplicationShellTaskOpenCase::caseId));
    }
};
struct ApplicationShellTaskBack {
    bool confirmed = false;
    bool operator==(const ApplicationShellTaskBack&) const = default;
    static constexpr auto describe() {
        using namespace rec;
        return record<ApplicationShellTaskBack>(
            "", "Back", field("confirmed", &ApplicationShellTaskBack::confirmed));
    }
};
// A failed application request, for the shell to show. Compares by identity of its parts.
struct ApplicationShellTaskReportError {
    ErrorPtr error;
    ApplicationTaskRef failedTask;
    bool operator==(const ApplicationShellTaskReportError& other) const {
        return error == other.error && failedTask.shared() == other.failedTask.shared();
    }
    std::string toString() const;
    std::int32_t hashCode() const;
};
// Callbacks compare by identity: two tasks with different callback objects are never equal.
struct ApplicationShellTaskDocumentSelected {
    using Callback = std::shared_ptr<const std::function<void(const std::string&)>>;
    std::string filePath;
    Callback callback;
    bool operator==(const ApplicationShellTaskDocumentSelected&) const = default;
    std::string toString() const;
    std::int32_t hashCode() const;
};
struct ApplicationShellTaskDownloadAttachment {
    using Callback =
        std::shared_ptr<const std::function<void(const view::AttachmentState::Status&)>>;
    std::string attachmentId;
    Callback callback;
    bool operator==(const ApplicationShellTaskDownloadAttachment&) const = default;
    std::string toString() const;
    std::int32_t hashCode() const;
};
struct ApplicationShellTaskCancelDownloadAttachment {
    std::string attachmentId;
    bool operator==(const ApplicationShellTaskCancelDownloadAttachment&) const = default;
    static constexpr auto describe() {
        using namespace rec;
        return record<ApplicationShellTaskCancelDownloadAttachment>(
            "", "CancelDownloadAttachment",
            field("attachmentId", &ApplicationShellTaskCancelDownloadAttachment::attachmentId));
    }
};
using ApplicationShellTask = std::variant<
    ApplicationShellTaskInitialize, ApplicationShellTaskSelect, ApplicationShellTaskCreateCase,
    ApplicationShellTaskOpenCase, ApplicationShellTaskApplicationBack, ApplicationShellTaskBack,
    ApplicationShellTaskReportError, ApplicationShellTaskDocumentSelected,
    ApplicationShellTaskDownloadAttachment, ApplicationShellTaskCancelDownloadAttachment>;

// Always APPLICATION_SHELL_VIEW_ID.
inline const ViewId& viewId(const ApplicationShellTask&) {
    return APPLICATION_SHELL_VIEW_ID;
}
std::string toString(const ApplicationShellTask& task);

}  // namespace orvane
