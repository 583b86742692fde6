#include "Orvane/Engine/Handlers/ApplicationShellHandler.h"

#include <algorithm>

#include "Orvane/Engine/CommonHandler.h"
#include "Orvane/Engine/Handlers/CaseActions.h"
#include "Orvane/Engine/Handlers/ScreenContext.h"
#include "Orvane/Host/Logger.h"
#include "Platform/Foundation/NoDestructor.h"
#include "Platform/Foundation/Overloaded.h"
#include "Platform/Foundation/Precondition.h"

namespace orvane {
namespace {

constexpr const char* kShellHandlerTag = "ApplicationShellHandler";

// The handler is one for the process: its download table is the handler thread's alone.
void checkOnHandlerThread() {
    if constexpr (veltra::dcheckIsOn) {
        veltra::dcheck(handlerExecutor()->isCurrent(),
                       "the application shell's downloads touched off the handler thread");
    }
}

class FunctionClickable final : public Clickable {
  public:
    explicit FunctionClickable(std::function<void()> click) : click_(std::move(click)) {}
    void click() override { click_(); }

  private:
    std::function<void()> click_;
};

void send(ApplicationShellHandler::Host& host, ApplicationTask task, bool withState) {
    host.applicationTaskSink().onNext(
        toRequest(std::move(task), withState ? host.screenState() : nullptr));
}

Task<void> loadNavigation(std::shared_ptr<ApplicationShellHandler::Host> host) {
    const std::shared_ptr<ScreenContext> context = checkNotNull(host->context());
    ApplicationShellConfiguration configuration = co_await context->initNavigation();
    auto ready = makeApplicationShellModel(std::move(configuration.items),
                                           context->bootstrapConfig(), host->taskSink());
    ApplicationRequest sow =
        toRequest(ApplicationTask{SowTask{std::move(configuration.seeds), nullptr}});
    co_await on(handlerExecutor());
    host->state()->setLoading(false);
    // The seeds go first: what the host sends once it sees the navigation (a URL it opens, a
    // tab it selects) must find the stacks they make.
    host->applicationTaskSink().onNext(std::move(sow));
    host->publishState(std::move(ready));
}

Task<void> download(std::shared_ptr<ScreenContext> context, std::string attachmentId,
                    ApplicationShellTaskDownloadAttachment::Callback callback) {
    // Made outside the co_await: g++ 12 destroys a lambda temporary of a co_await expression
    // twice, which here released the callback twice.
    Task<std::string> loading = context->downloadAttachment(
        attachmentId,
        [callback](double progress) { (*callback)(view::AttachmentState::Downloading{progress}); });
    const std::string path = co_await std::move(loading);
    (*callback)(view::AttachmentState::Ready{path});
}

}  // namespace

const std::shared_ptr<ApplicationShellHandler>& ApplicationShellHandler::shared() {
    static const NoDestructor<std::shared_ptr<ApplicationShellHandler>> handler(
        std::make_shared<ApplicationShellHandler>());
    return *handler;
}

void ApplicationShellHandler::handle(const std::shared_ptr<Host>& host, const Request& request) {
    if (const CommonTask* common = request.common()) {
        handleCommonTask(*host, *common);
        return;
    }
    const ApplicationShellTask* task = request.designated();
    if (!task)
        return;
    std::visit(
        Overloaded{
            [&](const ApplicationShellTaskInitialize&) { initialize(host, request); },
            [&](const ApplicationShellTaskSelect& select) {
                this->select(*host, select.navigationId);
            },
            [&](const ApplicationShellTaskCreateCase& create) {
                host->state()->setLoading(true);
                const auto reload = ApplicationTaskRef::make(ApplicationTask{ReloadViewTask{}});
                send(*host,
                     ApplicationTask{OpenFormTask{
                         FormOpenCreateCase{create.className, create.flowType, reload}, true}},
                     true);
            },
            [&](const ApplicationShellTaskOpenCase& open) { openCase(*host, open); },
            [&](const ApplicationShellTaskApplicationBack&) {
                send(*host, ApplicationTask{ApplicationBackTask{}}, false);
            },
            [&](const ApplicationShellTaskBack& back) { this->back(*host, back.confirmed); },
            [&](const ApplicationShellTaskReportError& report) { reportError(host, report); },
            [&](const ApplicationShellTaskDocumentSelected& selected) {
                if (selected.callback)
                    (*selected.callback)(selected.filePath);
            },
            [&](const ApplicationShellTaskDownloadAttachment& download) {
                downloadAttachment(*host, download);
            },
            [&](const ApplicationShellTaskCancelDownloadAttachment& cancel) {
                cancelDownloadAttachment(cancel.attachmentId);
            }},
        *task);
}

void ApplicationShellHandler::initialize(const std::shared_ptr<Host>& host,
                                         const Request& request) {
    host->state()->setLoading(true);
    subscribeForState(host, request, loadNavigation(host));
}

void ApplicationShellHandler::select(Host& host, NavigationItemId navigationId) {
    const auto ready = std::dynamic_pointer_cast<ApplicationShellModelReady>(host.state());
    if (!ready)
        throw IllegalStateException("Missing id to select");
    const NavigationItemId previous = ready->selectedItemId();
    const auto& items = ready->items();
    const auto found = std::find_if(items.begin(), items.end(), [&](const NavigationItem& item) {
        return id(item) == navigationId;
    });
    if (found == items.end())
        throw NoSuchElementException("Collection contains no element matching the predicate.");
    std::visit(
        Overloaded{[&](const NavigationView&) {
                       ready->setSelectedItemId(navigationId);
                       send(host,
                            ApplicationTask{StackVisibilityChangeTask{previous, navigationId}},
                            false);
                   },
                   [&](const NavigationLogOff&) {
                       host.publishEffect(ApplicationShellEffectLogoutAlertDialog{});
                   },
                   [&](const NavigationCreateCase& create) {
                       ApplicationShellEffectCreateCaseActionSheet sheet;
                       for (const CreateCaseItem& item : create.items)
                           sheet.items.push_back({item.label, item.className, item.flowType});
                       host.publishEffect(std::move(sheet));
                   }},
        *found);
}

void ApplicationShellHandler::openCase(Host& host, const ApplicationShellTaskOpenCase& task) {
    host.state()->setLoading(true);
    if (task.actionName == "OPEN CASE") {
        send(host,
             ApplicationTask{OpenCaseTask{CommonTaskOpenCase{
                 task.insHandle, CaseActionOpenWorkByHandle{task.insHandle}, true}}},
             true);
        return;
    }
    if (task.actionName == "OPEN ASSIGNMENT") {
        const std::optional<std::string> caseId =
            task.caseId ? task.caseId : extractCaseId(task.insHandle);
        if (caseId) {
            send(host,
                 ApplicationTask{OpenCaseTask{CommonTaskOpenCase{
                     *caseId, CaseActionOpenAssignment{*caseId, task.insHandle}, true}}},
                 true);
        } else {
            send(host,
                 ApplicationTask{OpenFormTask{
                     FormOpenAssignment{"assignments/" + task.insHandle, nullptr}, true}},
                 true);
        }
        return;
    }
    Logger::companion().warn(
        kShellHandlerTag,
        "Unsupported actionName when handling ApplicationShellTask: " + task.actionName);
    host.state()->setLoading(false);
}

void ApplicationShellHandler::back(Host& host, bool confirmed) {
    const auto backEffect = [&] {
        if (confirmed)
            host.publishEffect(ApplicationShellEffectBack{});
        else
            host.publishEffect(ApplicationShellEffectConfirmBack{ApplicationShellTaskBack{true}});
    };
    const ApplicationShellState state = host.state();
    if (std::dynamic_pointer_cast<ApplicationShellModelEmpty>(state)) {
        backEffect();
        return;
    }
    const auto ready = std::dynamic_pointer_cast<ApplicationShellModelReady>(state);
    if (!ready)
        return;
    const NavigationItemId first = id(ready->items().front());
    const NavigationItemId previous = ready->selectedItemId();
    if (first == previous) {
        backEffect();
        return;
    }
    ready->setSelectedItemId(first);
    send(host, ApplicationTask{StackVisibilityChangeTask{previous, first}}, false);
}

void ApplicationShellHandler::reportError(const std::shared_ptr<Host>& host,
                                          const ApplicationShellTaskReportError& task) {
    const ApplicationShellState state = host->state();
    std::shared_ptr<Clickable> retry;
    if (task.failedTask) {
        // Prepared now, so its completion clears the loading flag of the state shown now.
        auto prepared =
            std::make_shared<const ApplicationRequest>(toRequest(*task.failedTask, state));
        std::weak_ptr<Host> weak = host;
        retry = std::make_shared<FunctionClickable>([weak, prepared] {
            if (auto held = weak.lock()) {
                held->state()->setLoading(true);
                held->applicationTaskSink().onNext(*prepared);
            }
        });
    }
    state->reportError(orvaneError(task.error, std::move(retry)));
}

void ApplicationShellHandler::downloadAttachment(
    Host& host, const ApplicationShellTaskDownloadAttachment& task) {
    checkOnHandlerThread();
    auto callback = task.callback;
    attachmentJobs_[task.attachmentId] = downloads_.launch(
        backgroundExecutor(), download(checkNotNull(host.context()), task.attachmentId, callback),
        [callback](std::exception_ptr failure) {
            (*callback)(view::transferError(std::move(failure)));
        });
}

void ApplicationShellHandler::cancelDownloadAttachment(const std::string& attachmentId) {
    checkOnHandlerThread();
    const auto found = attachmentJobs_.find(attachmentId);
    if (found == attachmentJobs_.end())
        return;
    found->second->cancel();
    attachmentJobs_.erase(found);
}

}  // namespace orvane
