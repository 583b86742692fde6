#pragma once
// The tasks the application controller carries out (open a form or a case, create and remove
// screens, switch stacks, go back), and the request that carries one to the controller with the
// callback to run once it is done.

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "Orvane/Engine/ScreenState.h"
#include "Orvane/Engine/ScreenTasks.h"
#include "Orvane/Engine/ViewId.h"
#include "Orvane/Model/Ref.h"
#include "Orvane/Runtime/Subject.h"

namespace orvane {

struct ApplicationTask;
using ApplicationTaskRef = Ref<ApplicationTask>;

// The case-wide actions and processes a form can be opened for.
struct FormActionCaseWide {
    std::string name;
    std::string caseId;
    std::string id;
    bool operator==(const FormActionCaseWide&) const = default;
};
struct FormActionOpenProcess {
    std::string name;
    std::string caseId;
    std::string id;
    bool operator==(const FormActionOpenProcess&) const = default;
};
using FormActionCaseAction = std::variant<FormActionCaseWide, FormActionOpenProcess>;

struct FormOpenCreateCase {
    std::string className;
    std::string flowType;
    ApplicationTaskRef postAdvanceTask;
    bool operator==(const FormOpenCreateCase&) const = default;
};
struct FormOpenAssignment {
    std::string href;
    ApplicationTaskRef postAdvanceTask;
    bool operator==(const FormOpenAssignment&) const = default;
};
struct FormOpenCase {
    FormActionCaseAction action;
    ApplicationTaskRef postAdvanceTask;
    bool operator==(const FormOpenCase&) const = default;
};
using FormTaskOpen = std::variant<FormOpenCreateCase, FormOpenAssignment, FormOpenCase>;

struct SeedRequestPage {
    std::string pageId;
    std::string className;
    bool operator==(const SeedRequestPage&) const = default;
};
struct SeedRequestCase {
    std::string caseId;
    bool operator==(const SeedRequestCase&) const = default;
};
struct SeedRequestSearch {
    bool operator==(const SeedRequestSearch&) const = default;
};
using SeedRequestParams = std::variant<SeedRequestPage, SeedRequestCase, SeedRequestSearch>;

// A composed screen to create.
struct SeedTaskComposed {
    ViewId viewId;
    std::string title;
    bool visible = true;
    std::optional<std::string> url;
    std::optional<SeedRequestParams> requestParams;
    std::optional<CaseAction> postInitAction;
    bool ensureFormIsClosed = true;
    bool operator==(const SeedTaskComposed&) const = default;

    // Where a seed goes: the root of a stack, or pushed on it.
    struct Mode {
        bool root = false;
        NavigationItemId navigationId;
        // A new view id of the mode's kind, unique in the process.
        ViewId toViewId() const;
    };
    static SeedTaskComposed buildCase(const Mode& mode, std::string url, std::string title,
                                      std::optional<std::string> caseId,
                                      std::optional<CaseAction> postInitAction = std::nullopt,
                                      bool visible = true, bool ensureFormIsClosed = true);
    static SeedTaskComposed buildLandingPage(const Mode& mode, std::optional<std::string> url,
                                             std::string title, std::optional<std::string> pageId,
                                             std::optional<std::string> className,
                                             bool visible = true);
};

struct StackVisibilityChangeTask {
    NavigationItemId from;
    NavigationItemId to;
    bool operator==(const StackVisibilityChangeTask&) const = default;
};
struct OpenFormTask {
    FormTaskOpen formOpenTask;
    bool ensureFormIsClosed = true;
    bool operator==(const OpenFormTask&) const = default;
};
struct OpenCaseTask {
    CommonTaskOpenCase openTask;
    bool operator==(const OpenCaseTask&) const = default;
};
// Nothing: the visible screen.
struct ReloadViewTask {
    std::optional<ViewId> viewId;
    bool operator==(const ReloadViewTask&) const = default;
};
struct ApplicationBackTask {
    bool operator==(const ApplicationBackTask&) const = default;
};
// Removes a screen from the top of its stack.
struct HarvestTask {
    ViewId viewId;
    ApplicationTaskRef postHarvestTask;
    bool operator==(const HarvestTask&) const = default;
};
struct SowTask {
    std::vector<SeedTaskComposed> seeds;
    ApplicationTaskRef postSowTask;
    bool operator==(const SowTask&) const = default;
};
struct ReplaceChildren {
    std::vector<ViewId> childrenViewIds;
    std::vector<SeedTaskComposed> seeds;
    ApplicationTaskRef postSowTask;
    bool operator==(const ReplaceChildren&) const = default;
};

struct ApplicationTask {
    using Kind =
        std::variant<StackVisibilityChangeTask, OpenFormTask, OpenCaseTask, ReloadViewTask,
                     ApplicationBackTask, HarvestTask, SowTask, ReplaceChildren, SeedTaskComposed>;
    Kind kind;

    template <class K>
    const K* as() const {
        return std::get_if<K>(&kind);
    }
    bool operator==(const ApplicationTask&) const = default;
};

// "OpenCaseTask(openTask=OpenCase(caseId=C-1, ...))" and so on.
std::string toString(const ApplicationTask& task);

// One application task for the controller, and what to run once it is done with it (whether
// handling succeeded or not).
struct ApplicationRequest {
    ApplicationTask task;
    std::function<void()> onComplete;
};

// The request of `task`; its completion clears `state`'s loading flag when a state is given.
ApplicationRequest toRequest(ApplicationTask task,
                             const std::shared_ptr<ScreenState>& state = nullptr);

// Where screens, handlers and the facade send application requests; sending never blocks.
class ApplicationTaskSink {
  public:
    virtual ~ApplicationTaskSink() = default;
    virtual void onNext(ApplicationRequest request) = 0;
};

// Multicast without replay: a request published while nobody subscribes is lost, and after
// onComplete() every further request is dropped.
class ApplicationTaskSubject final : public ApplicationTaskSink,
                                     public Observable<ApplicationRequest> {
  public:
    void onNext(ApplicationRequest request) override { subject_.onNext(std::move(request)); }
    void onError(std::exception_ptr error) { subject_.onError(std::move(error)); }
    void onComplete() { subject_.onComplete(); }

  protected:
    Subscription doSubscribe(Observer<ApplicationRequest> observer,
                             ExecutorPtr executor) const override {
        return subject_.subscribe(std::move(observer), std::move(executor));
    }

  private:
    Subject<ApplicationRequest> subject_;
};

}  // namespace orvane
