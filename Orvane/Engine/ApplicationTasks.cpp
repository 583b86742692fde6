#include "Orvane/Engine/ApplicationTasks.h"

#include "Platform/Foundation/Overloaded.h"

namespace orvane {

std::string SeedTaskComposed::Mode::toString() const {
    return std::string(root ? "Root" : "Simple") + "(navigationId=" + navigationId.toString() + ")";
}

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

SeedTaskComposed SeedTaskComposed::buildSearch(const Mode& mode, std::string title, bool visible) {
    return SeedTaskComposed{mode.toViewId(),     std::move(title), visible, std::string(),
                            SeedRequestSearch{}, std::nullopt,     true};
}

ComposedTaskInitialize SeedTaskComposed::buildInitTask(const ViewId& id) const {
    return ComposedTaskInitialize{id, title, url, requestParams, postInitAction};
}

std::string toString(const ApplicationTask& task) {
    return task.toString();
}

std::optional<bool> ensureFormIsClosed(const ApplicationTask& task) {
    if (const auto* open = task.as<OpenFormTask>())
        return open->ensureFormIsClosed;
    if (const auto* seed = task.as<SeedTaskComposed>())
        return seed->ensureFormIsClosed;
    return std::nullopt;
}

ApplicationRequest toRequest(ApplicationTask task, const std::shared_ptr<ScreenState>& state) {
    std::weak_ptr<ScreenState> weak = state;
    return ApplicationRequest{std::move(task), [weak] {
                                  if (auto held = weak.lock())
                                      held->setLoading(false);
                              }};
}

}  // namespace orvane
