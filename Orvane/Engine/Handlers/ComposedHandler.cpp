#include "Orvane/Engine/Handlers/ComposedHandler.h"

#include "Orvane/Engine/CommonHandler.h"
#include "Orvane/Engine/Handlers/CaseActions.h"
#include "Orvane/Engine/Handlers/ScreenContext.h"
#include "Platform/Foundation/NoDestructor.h"
#include "Platform/Foundation/Overloaded.h"

namespace orvane {
namespace {

using ComposedHost = ComposedHandler::Host;

struct Content {
    std::optional<ZTCaseResponse> response;
    WidgetPtr rootWidget;
};

void publishReady(ComposedHost& host, const ComposedTaskInitialize& task, WidgetPtr rootWidget,
                  const ZTCaseResponse& response) {
    HeaderWidgetPtr header = host.context()->buildCaseHeader(task.viewId, task.title, response);
    host.publishState(makeComposedModel(task.url, task, std::move(header),
                                        [rootWidget](ViewModel&) { return rootWidget; }));
}

Task<Content> loadContent(std::shared_ptr<ScreenContext> context, ViewId viewId,
                          SeedRequestParams params) {
    Content content;
    if (const auto* page = std::get_if<SeedRequestPage>(&params)) {
        content.response = co_await context->fetchPage(page->pageId, page->className);
    } else if (const auto* caseParams = std::get_if<SeedRequestCase>(&params)) {
        content.response = co_await context->fetchCase(caseParams->caseId);
    } else {
        std::vector<BootstrapConfiguration::CaseType> caseTypes;
        for (const auto& type : context->bootstrapConfig().application.caseTypeList) {
            if (type.isSearchActive)
                caseTypes.push_back(type);
        }
        content.rootWidget = co_await context->buildSearch(viewId, std::move(caseTypes));
        co_return content;
    }
    content.rootWidget = co_await context->buildRootWidget(viewId, *content.response);
    co_return content;
}

Task<void> load(std::shared_ptr<ComposedHost> host, ComposedTaskInitialize task) {
    const std::shared_ptr<ScreenContext> context = host->context();
    // The use cases block a computation thread while they run, never the handler thread.
    co_await on(computationExecutor());
    Content content = co_await loadContent(context, task.viewId, *task.requestParams);
    co_await on(handlerExecutor());
    publishReady(*host, task, content.rootWidget, content.response.value_or(ZTCaseResponse{}));
    const ZTCaseResponse* response = content.response ? &*content.response : nullptr;
    if (auto post = postOpenTask(task.postInitAction, host->viewId(), response))
        host->applicationTaskSink().onNext(toRequest(std::move(*post)));
    host->state()->setLoading(false);
}

}  // namespace

const std::shared_ptr<ComposedHandler>& ComposedHandler::shared() {
    static const NoDestructor<std::shared_ptr<ComposedHandler>> handler(
        std::make_shared<ComposedHandler>());
    return *handler;
}

void ComposedHandler::handle(const std::shared_ptr<ComposedHost>& host, const Request& request) {
    if (const CommonTask* common = request.common()) {
        handleCommonTask(*host, *common);
        return;
    }
    const ComposedTask* task = request.designated();
    if (!task)
        return;
    std::visit(Overloaded{[&](const ComposedTaskInitialize& initialize) {
                              ComposedHandler::initialize(host, initialize, request);
                          },
                          [&](const ComposedTaskReload&) { reload(host); }},
               *task);
}

void ComposedHandler::initialize(const std::shared_ptr<ComposedHost>& host,
                                 const ComposedTaskInitialize& task, const Request& request) {
    checkNotNull(host->context());
    if (!task.requestParams) {
        publishReady(*host, task, nullptr, ZTCaseResponse{});
        return;
    }
    host->state()->setLoading(true);
    subscribeForState(host, request, load(host, task));
}

void ComposedHandler::reload(const std::shared_ptr<ComposedHost>& host) {
    const std::shared_ptr<ScreenContext>& context = checkNotNull(host->context());
    context->clearDataPageCache(host->viewId());
    if (host->viewId().isRoot()) {
        context->reloadWidgetHost(host->viewId());
        return;
    }
    const auto ready = std::dynamic_pointer_cast<ComposedModelReady>(host->state());
    if (!ready)
        return;
    // Loaded again, without running the post-open action a second time.
    ComposedTaskInitialize again = ready->initTask();
    again.postInitAction = std::nullopt;
    const Request request(Request::Designated{ComposedTask{again}});
    initialize(host, again, request);
}

}  // namespace orvane
