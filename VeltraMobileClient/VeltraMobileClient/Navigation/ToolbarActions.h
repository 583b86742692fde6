#pragma once
// The navigation bar of an engine screen as values: the title, the primary action (the FAB), the
// back action and the header's actions, derived from the screen's header and root widget. Every
// action holds the widgets it acts on weakly and does nothing once they are gone. Main thread.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Orvane/Engine/Contract/ScreenModels.h"

struct ToolbarModel;

struct ToolbarAction {
    struct Icon {
        std::string value;
    };
    Icon icon;
    std::string label;
    std::function<void()> perform;

    // The plus of a list that allows new records, the pencil of an editable case, else none.
    static std::optional<ToolbarAction> primaryAction(const orvane::ComposedModelReady& model);
    static ToolbarAction followAction(const orvane::view::ActionFollow& action,
                                      const std::shared_ptr<orvane::view::HeaderWidget>& header);
    // Without a title the header's own is used, never copyable.
    static ToolbarModel toolbar(const std::shared_ptr<orvane::view::HeaderWidget>& header,
                                std::optional<std::string> title, bool usesCopyableTitle,
                                std::optional<ToolbarAction> primaryAction);
    // A case's title is its header text, shown copyable.
    static ToolbarModel toolbar(const orvane::ComposedModelReady& model);
};

struct ToolbarModel {
    std::optional<std::string> title;
    bool usesCopyableTitle = false;
    std::optional<ToolbarAction> primaryAction;
    std::optional<ToolbarAction> backAction;
    std::vector<ToolbarAction> actions;
};
