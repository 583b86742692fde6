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

// A composed screen to create: where it goes, its title, whether it may become the visible
// screen, what it loads and the case action to run once it has loaded.
struct SeedTaskComposed {
    ViewId viewId;
    std::string title;
    bool visible = true;
    std::optional<std::string> url;
    std::optional<SeedRequestParams> requestParams;
    std::optional<CaseAction> postInitAction;
    bool ensureFormIsClosed = true;
    bool operator==(const SeedTaskComposed&) const = default;
    static constexpr auto describe() {
        using namespace rec;
        return record<SeedTaskComposed>(
            "", "Composed", field("viewId", &SeedTaskComposed::viewId),
            field("title", &SeedTaskComposed::title), field("visible", &SeedTaskComposed::visible),
            field("url", &SeedTaskComposed::url),
            field("requestParams", &SeedTaskComposed::requestParams),
            field("postInitAction", &SeedTaskComposed::postInitAction),
            field("ensureFormIsClosed", &SeedTaskComposed::ensureFormIsClosed));
    }

    // Where a seed goes: the root of a new stack, or pushed on an existing one.
    struct Mode {
        bool root = false;
        NavigationItemId navigationId;
        static Mode Root(NavigationItemId navigationId) { return {true, navigationId}; }
        static Mode Simple(NavigationItemId navigationId) { return {false, navigationId}; }
        bool operator==(const Mode&) const = default;
        // "Root(navigationId=Id(id=1))"
        std::string toString() const;
        std::int32_t hashCode() const { return navigationId.hashCode(); }
        // A new view id of the mode's kind: every call takes the next number of the process.
        ViewId toViewId() const;
    };

    // A page: request parameters only when both the page id and its class are given.
    static SeedTaskComposed buildLandingPage(const Mode& mode, std::optional<std::string> url,
                                             std::string title,
                                             std::optional<std::string> pageId = std::nullopt,
                                             std::optional<std::string> className = std::nullopt,
                                             bool visible = true);
    // A case view: request parameters only with a case id.
    static SeedTaskComposed buildCase(const Mode& mode, std::string url, std::string title,
                                      std::optional<std::string> caseId,
                                      std::optional<CaseAction> postInitAction = std::nullopt,
                                      bool visible = true, bool ensureFormIsClosed = true);
    // The search screen, at the empty URL.
    static SeedTaskComposed buildSearch(const Mode& mode, std::string title, bool visible = true);

    // The screen's first task, for `viewId` (the seed's id once placed on a stack).
    ComposedTaskInitialize buildInitTask(const ViewId& viewId) const;
};
using SeedTask = SeedTaskComposed;

// Makes the stack `to` the visible one; `from` only tells apart two switches.
struct StackVisibilityChangeTask {
    NavigationItemId from;
    NavigationItemId to;
    bool operator==(const StackVisibilityChangeTask&) const = default;
    static constexpr auto describe() {
        using namespace rec;
        return record<StackVisibilityChangeTask>("", "StackVisibilityChangeTask",
                                                 field("from", &StackVisibilityChangeTask::from),
                                                 field("to", &StackVisibilityChangeTask::to));
    }
};
struct OpenFormTask {
    FormTaskOpen formOpenTask;
    bool ensureFormIsClosed = true;
    bool operator==(const OpenFormTask&) const = default;
    static constexpr auto describe() {
        using namespace rec;
        return record<OpenFormTask>("", "OpenFormTask",
                                    field("formOpenTask", &OpenFormTask::formOpenTask),
                                    field("ensureFormIsClosed", &OpenFormTask::ensureFormIsClosed));
    }
};
struct OpenCaseTask {
    CommonTaskOpenCase openTask;
    bool operator==(const OpenCaseTask&) const = default;
    static constexpr auto describe() {
        using namespace rec;
        return record<OpenCaseTask>("", "OpenCaseTask", field("openTask", &OpenCaseTask::openTask));
    }
};
// Nothing: the visible screen.
struct ReloadViewTask {
    std::optional<ViewId> viewId;
    bool operator==(const ReloadViewTask&) const = default;
    static constexpr auto describe() {
        using namespace rec;
        return record<ReloadViewTask>("", "ReloadViewTask",
                                      field("viewId", &ReloadViewTask::viewId));
    }
};
ORVANE_SINGLETON_TASK(ApplicationBackTask, "ApplicationBackTask");
// Removes a screen from the top of its stack.
struct HarvestTask {
    ViewId viewId;
    ApplicationTaskRef postHarvestTask;
    bool operator==(const HarvestTask&) const = default;
    static constexpr auto describe() {
        using namespace rec;
        return record<HarvestTask>("", "HarvestTask", field("viewId", &HarvestTask::viewId),
                                   field("postHarvestTask", &HarvestTask::postHarvestTask));
    }
};
struct SowTask {
    std::vector<SeedTaskComposed> seeds;
    ApplicationTaskRef postSowTask;
    bool operator==(const SowTask&) const = default;
    static constexpr auto describe() {
        using namespace rec;
        return record<SowTask>("", "SowTask", field("seeds", &SowTask::seeds),
                               field("postSowTask", &SowTask::postSowTask));
    }
};
struct ReplaceChildren {
    std::vector<ViewId> childrenViewIds;
    std::vector<SeedTaskComposed> seeds;
    ApplicationTaskRef postSowTask;
    bool operator==(const ReplaceChildren&) const = default;
    static constexpr auto describe() {
        using namespace rec;
        return record<ReplaceChildren>("", "ReplaceChildren",
                                       field("childrenViewIds", &ReplaceChildren::childrenViewIds),
                                       field("seeds", &ReplaceChildren::seeds),
                                       field("postSowTask", &ReplaceChildren::postSowTask));
    }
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
    std::string toString() const { return textOf(kind); }
    std::int32_t hashCode() const { return hashOf(kind); }
};

// "OpenCaseTask(openTask=OpenCase(caseId=C-1, ...))" and so on.
std::string toString(const ApplicationTask& task);

// The tasks that may disturb an open form tell whether it must be closed first (an open form
// seed or form task); every other task has no say, and the form is asked to close.
std::optional<bool> ensureFormIsClosed(const ApplicationTask& task);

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
