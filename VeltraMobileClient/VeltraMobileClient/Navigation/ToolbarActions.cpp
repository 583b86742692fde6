/*
 * Turns an engine screen's header and root widget into the values a navigation bar shows. The
 * overload taking a whole model picks the title and primary action from the root widget, then
 * hands them with the header to the other overload, which adds the back action and the header's
 * own actions. Widget state is read once, while the model is built, so a later state change shows
 * only after building it again.
 */
#include "VeltraMobileClient/VeltraMobileClient/Navigation/ToolbarActions.h"

#include "Orvane/Widgets/Model/Widget.h"
#include "VeltraMobileSDK/Sources/Core/VKTLocalization.h"

using orvane::view::CaseViewWidget;
using orvane::view::HeaderWidget;
using orvane::view::ListViewWidget;

namespace {

template <class W, class F>
std::function<void()> weakly(const std::shared_ptr<W>& widget, F action) {
    // The lock keeps the widget alive until the action returns, even if its last other owner lets
    // go meanwhile.
    return [weak = std::weak_ptr<W>(widget), action = std::move(action)] {
        if (auto widget = weak.lock())
            action(*widget);
    };
}

}  // namespace

std::optional<ToolbarAction> ToolbarAction::primaryAction(const orvane::ComposedModelReady& model) {
    const auto& root = model.rootWidget();
    if (auto list = std::dynamic_pointer_cast<ListViewWidget>(root)) {
        // A null state counts as no permission, so a list that has no state yet gets no button.
        if (auto state = list->state(); state && state->allowAddingNewRecords)
            return ToolbarAction{
                {"pi pi-plus"}, "", weakly(list, [](const ListViewWidget& w) { w.createWork(); })};
    } else if (auto caseView = std::dynamic_pointer_cast<CaseViewWidget>(root)) {
        if (auto state = caseView->state(); state && state->allowEdit)
            return ToolbarAction{{"pi pi-pencil-solid"},
                                 "",
                                 weakly(caseView, [](const CaseViewWidget& w) { w.edit(); })};
    }
    return std::nullopt;
}

ToolbarAction ToolbarAction::followAction(const orvane::view::ActionFollow& action,
                                          const std::shared_ptr<HeaderWidget>& header) {
    return ToolbarAction{
        {action.followed ? "pi pi-star-filled" : "pi pi-star"},
        VKTLocalizedString(action.followed ? "Unfollow" : "Follow"),
        weakly(header, [id = action.id](const HeaderWidget& w) { w.runAction(id); })};
}

ToolbarModel ToolbarAction::toolbar(const std::shared_ptr<HeaderWidget>& header,
                                    std::optional<std::string> title, bool usesCopyableTitle,
                                    std::optional<ToolbarAction> primaryAction) {
    ToolbarModel model;
    const auto state = header ? header->state() : nullptr;
    // The caller's title wins over the header's, and usesCopyableTitle takes effect only together
    // with it.
    if (title) {
        model.title = std::move(title);
        model.usesCopyableTitle = usesCopyableTitle;
    } else if (state) {
        model.title = state->title;
    }
    model.primaryAction = std::move(primaryAction);
    if (!state)
        return model;
    if (state->backAvailable)
        model.backAction = ToolbarAction{
            {"pi pi-arrow-left"}, "", weakly(header, [](const HeaderWidget& w) { w.back(); })};
    // Actions keep the header's order; a kind other than icon or follow adds no button.
    for (const auto& action : state->actions) {
        if (const auto* icon = std::get_if<orvane::view::ActionIcon>(&action))
            model.actions.push_back(
                {{icon->icon}, icon->label, weakly(header, [id = icon->id](const HeaderWidget& w) {
                     w.runAction(id);
                 })});
        else if (const auto* follow = std::get_if<orvane::view::ActionFollow>(&action))
            model.actions.push_back(followAction(*follow, header));
    }
    return model;
}

ToolbarModel ToolbarAction::toolbar(const orvane::ComposedModelReady& model) {
    std::optional<std::string> title;
    bool copyable = false;
    if (auto caseView = std::dynamic_pointer_cast<CaseViewWidget>(model.rootWidget())) {
        if (auto state = caseView->state())
            title = state->header;
        // Set even when the case has no state. The title is then absent, so the header's title is
        // used and the flag has no effect.
        copyable = true;
    }
    return toolbar(model.header(), std::move(title), copyable, primaryAction(model));
}
