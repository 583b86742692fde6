#include "Orvane/Engine/ApplicationTasks.h"

#include "Platform/Foundation/Overloaded.h"

namespace orvane {
namespace {

std::string text(const std::optional<std::string>& value) {
    return value ? *value : "null";
}
std::string text(bool value) {
    return value ? "true" : "false";
}
std::string text(const ApplicationTaskRef& task) {
    return task ? toString(*task) : "null";
}
std::string text(const FormActionCaseAction& action) {
    return std::visit(Overloaded{[](const FormActionCaseWide& a) {
                                     return "CaseWide(name=" + a.name + ", caseId=" + a.caseId +
                                            ", id=" + a.id + ")";
                                 },
                                 [](const FormActionOpenProcess& a) {
                                     return "OpenProcess(name=" + a.name + ", caseId=" + a.caseId +
                                            ", id=" + a.id + ")";
                                 }},
                      action);
}
std::string text(const FormTaskOpen& open) {
    return std::visit(Overloaded{[](const FormOpenCreateCase& o) {
                                     return "CreateCase(className=" + o.className +
                                            ", flowType=" + o.flowType +
                                            ", postAdvanceTask=" + text(o.postAdvanceTask) + ")";
                                 },
                                 [](const FormOpenAssignment& o) {
                                     return "Assignment(href=" + o.href +
                                            ", postAdvanceTask=" + text(o.postAdvanceTask) + ")";
                                 },
                                 [](const FormOpenCase& o) {
                                     return "Case(action=" + text(o.action) +
                                            ", postAdvanceTask=" + text(o.postAdvanceTask) + ")";
                                 }},
                      open);
}
std::string text(const SeedRequestParams& params) {
    return std::visit(
        Overloaded{[](const SeedRequestPage& p) {
                       return "Page(pageId=" + p.pageId + ", className=" + p.className + ")";
                   },
                   [](const SeedRequestCase& p) { return "Case(caseId=" + p.caseId + ")"; },
                   [](const SeedRequestSearch&) { return std::string("Search"); }},
        params);
}
std::string text(const SeedTaskComposed& seed) {
    return "Composed(viewId=" + seed.viewId.toString() + ", title=" + seed.title +
           ", visible=" + text(seed.visible) + ", url=" + text(seed.url) +
           ", requestParams=" + (seed.requestParams ? text(*seed.requestParams) : "null") +
           ", postInitAction=" + (seed.postInitAction ? toString(*seed.postInitAction) : "null") +
           ", ensureFormIsClosed=" + text(seed.ensureFormIsClosed) + ")";
}
template <class T, class F>
std::string list(const std::vector<T>& items, F each) {
    std::string out = "[";
    for (std::size_t i = 0; i < items.size(); ++i)
        out += (i ? ", " : "") + each(items[i]);
    return out + "]";
}

}  // namespace

ViewId SeedTaskComposed::Mode::toViewId() const {
    const std::int32_t number = nextSeedViewNumber();
    return root ? ViewId::root(number, navigationId) : ViewId::simple(number, navigationId);
}

SeedTaskComposed SeedTaskComposed::buildCase(const Mode& mode, std::string url, std::string title,
                                             std::optional<std::string> caseId,
                                             std::optional<CaseAction> postInitAction, bool visible,
                                             bool ensureFormIsClosed) {
    std::optional<SeedRequestParams> params;
    if (caseId)
        params = SeedRequestCase{*caseId};
    return SeedTaskComposed{mode.toViewId(),   std::move(title),  visible,
                            std::move(url),    std::move(params), std::move(postInitAction),
                            ensureFormIsClosed};
}

SeedTaskComposed SeedTaskComposed::buildLandingPage(
    const Mode& mode, std::optional<std::string> url, std::string title,
    std::optional<std::string> pageId, std::optional<std::string> className, bool visible) {
    std::optional<SeedRequestParams> params;
    if (pageId && className)
        params = SeedRequestPage{*pageId, *className};
    return SeedTaskComposed{mode.toViewId(),   std::move(title), visible, std::move(url),
                            std::move(params), std::nullopt,     true};
}

std::string toString(const ApplicationTask& task) {
    return std::visit(
        Overloaded{
            [](const StackVisibilityChangeTask& t) {
                return "StackVisibilityChangeTask(from=NavigationItem.Id(id=" +
                       std::to_string(t.from.id) +
                       "), to=NavigationItem.Id(id=" + std::to_string(t.to.id) + "))";
            },
            [](const OpenFormTask& t) {
                return "OpenFormTask(formOpenTask=" + text(t.formOpenTask) +
                       ", ensureFormIsClosed=" + text(t.ensureFormIsClosed) + ")";
            },
            [](const OpenCaseTask& t) {
                return "OpenCaseTask(openTask=" + toString(CommonTask(t.openTask)) + ")";
            },
            [](const ReloadViewTask& t) {
                return "ReloadViewTask(viewId=" + (t.viewId ? t.viewId->toString() : "null") + ")";
            },
            [](const ApplicationBackTask&) { return std::string("ApplicationBackTask"); },
            [](const HarvestTask& t) {
                return "HarvestTask(viewId=" + t.viewId.toString() +
                       ", postHarvestTask=" + text(t.postHarvestTask) + ")";
            },
            [](const SowTask& t) {
                return "SowTask(seeds=" + list(t.seeds, [](const auto& s) { return text(s); }) +
                       ", postSowTask=" + text(t.postSowTask) + ")";
            },
            [](const ReplaceChildren& t) {
                return "ReplaceChildren(childrenViewIds=" +
                       list(t.childrenViewIds, [](const ViewId& id) { return id.toString(); }) +
                       ", seeds=" + list(t.seeds, [](const auto& s) { return text(s); }) +
                       ", postSowTask=" + text(t.postSowTask) + ")";
            },
            [](const SeedTaskComposed& t) { return text(t); }},
        task.kind);
}

ApplicationRequest toRequest(ApplicationTask task, const std::shared_ptr<ScreenState>& state) {
    std::weak_ptr<ScreenState> weak = state;
    return ApplicationRequest{std::move(task), [weak] {
                                  if (auto held = weak.lock())
                                      held->setLoading(false);
                              }};
}

}  // namespace orvane
