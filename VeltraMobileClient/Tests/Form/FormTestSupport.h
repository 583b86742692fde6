#pragma once
// Widget trees, a recording cell factory and a recording form screen for the form's cell tests.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "Orvane/Widgets/WidgetTree.h"
#include "VeltraMobileClient/VeltraMobileClient/Form/FormCell.h"
#include "VeltraMobileClient/VeltraMobileClient/Form/FormCellFactory.h"
#include "VeltraMobileClient/VeltraMobileClient/Form/OrvaneWidgets.h"

namespace form_test {

using orvane::widgets::WidgetState;
using orvane::widgets::WidgetTree;
using orvane::widgets::WidgetTreeRef;

inline const std::string host = "qx-host";

inline std::string idList(const std::vector<std::int64_t>& ids) {
    std::string text = "[";
    for (std::size_t i = 0; i < ids.size(); ++i)
        text += (i ? "," : "") + std::to_string(ids[i]);
    return text + "]";
}

inline std::vector<OrvaneWidgetId> widgetIds(const std::vector<std::int64_t>& ids) {
    std::vector<OrvaneWidgetId> result;
    for (auto id : ids)
        result.push_back({host, id});
    return result;
}

inline WidgetState viewState(const std::vector<std::int64_t>& children, std::string label = "",
                             bool showLabel = false,
                             std::optional<std::string> info = std::nullopt) {
    WidgetState state;
    state.kind = "ViewWidgetState";
    state.name = "qxView";
    state.label = std::move(label);
    state.set("showLabel", showLabel)
        .set("additionalInformation", info.value_or("null"))
        .set("children", idList(children))
        .set("visible", true)
        .set("template", "null")
        .set("editable", true);
    return state;
}

inline WidgetState regionState(const std::vector<std::int64_t>& children, std::string label) {
    WidgetState state;
    state.kind = "RegionState";
    state.name = "qxRegion";
    state.label = std::move(label);
    state.set("showLabel", true).set("children", idList(children));
    return state;
}

inline WidgetState groupState(const std::vector<std::int64_t>& children, bool showHeading,
                              std::string heading, std::string instructions = "") {
    WidgetState state;
    state.kind = "GroupState";
    state.set("children", idList(children))
        .set("visible", true)
        .set("showHeading", showHeading)
        .set("collapsible", false)
        .set("heading", std::move(heading))
        .set("instructions", std::move(instructions));
    return state;
}

inline WidgetState addressState(const std::vector<std::int64_t>& children, bool readOnly,
                                std::string lineConfig, std::string label = "qxAddress",
                                bool showLabel = true, std::string commaSeparated = "") {
    WidgetState state;
    state.kind = "AddressState";
    state.name = "qxAddress";
    state.label = std::move(label);
    state.set("showLabel", showLabel)
        .set("additionalInformation", "null")
        .set("visible", true)
        .set("readOnly", readOnly)
        .set("children", idList(children))
        .set("lineConfig", std::move(lineConfig))
        .set("commaSeparatedValue", std::move(commaSeparated));
    return state;
}

inline WidgetTreeRef fieldTree(std::int64_t id) {
    auto tree = std::make_shared<WidgetTree>();
    tree->id = {host, id};
    tree->state.kind = "TextState";
    tree->state.name = "qxField" + std::to_string(id);
    tree->state.label = "qxField";
    tree->state.set("showLabel", true).set("additionalInformation", "null");
    tree->widgetKind = "TextWidget";
    return tree;
}

// A container node of the kind whose children are text fields with the ids listed in the state.
inline WidgetTreeRef containerTree(std::int64_t id, WidgetState state, std::string widgetKind,
                                   const std::vector<std::int64_t>& children) {
    auto tree = std::make_shared<WidgetTree>();
    tree->id = {host, id};
    tree->state = std::move(state);
    tree->widgetKind = std::move(widgetKind);
    tree->children.emplace();
    for (auto child : children)
        tree->children->push_back(fieldTree(child));
    return tree;
}

template <class Widget>
std::shared_ptr<Widget> makeWidget(const WidgetTreeRef& tree) {
    auto widget = std::dynamic_pointer_cast<Widget>(OrvaneWidget::make(tree));
    if (!widget)
        throw std::logic_error("the tree makes another kind of widget");
    return widget;
}

// Makes a plain cell per widget, named "qx-cell-<id>", and records the widgets it was asked for.
// Each cell holds two subviews, the lower one tied to the upper one by a constraint that the cell
// holds.
class RecordingFactory : public FormCellFactory {
  public:
    std::shared_ptr<FormCell> makeCell(const std::shared_ptr<OrvaneWidget>& widget) override {
        made.push_back(widget->id());
        auto cell = std::make_shared<FormCell>();
        cell->setAccessibilityIdentifier("qx-cell-" + widget->id().toString());
        auto upper = UIView::make();
        auto lower = UIView::make();
        cell->addSubview(upper);
        cell->addSubview(lower);
        auto tie = lower->topAnchor().constraintEqualTo(upper->bottomAnchor());
        tie->setActive(true);
        ties.push_back(tie);
        return cell;
    }
    std::vector<OrvaneWidgetId> made;
    std::vector<std::shared_ptr<NSLayoutConstraint>> ties;
};

class RecordingScreen : public FormScreen {
  public:
    void showAdditionalInfo(const std::string& text,
                            const std::shared_ptr<UIView>& anchor) override {
        shown.emplace_back(text, anchor);
    }
    std::vector<std::pair<std::string, std::shared_ptr<UIView>>> shown;
};

}  // namespace form_test
