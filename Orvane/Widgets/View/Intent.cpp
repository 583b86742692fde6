#include "Orvane/Widgets/View/Intent.h"

#include <functional>
#include <ostream>

#include "Orvane/Host/Logger.h"
#include "Orvane/Widgets/Model/Widget.h"

namespace orvane::view {

namespace {

std::string actionText(const FormActionCaseAction& action) {
    return std::visit(
        [](const auto& target) {
            using Target = std::decay_t<decltype(target)>;
            const char* kind =
                std::is_same_v<Target, FormActionCaseWide> ? "CaseWide" : "OpenProcess";
            return std::string(kind) + "(name=" + target.name + ", caseId=" + target.caseId +
                   ", id=" + target.id + ")";
        },
        action);
}

}  // namespace

std::int32_t Intent::hashCode() const {
    return static_cast<std::int32_t>(std::hash<const void*>{}(this));
}

std::ostream& operator<<(std::ostream& os, const Intent& intent) {
    return os << intent.toString();
}

namespace widget {

namespace {

std::string widgetIds(const std::vector<std::shared_ptr<Widget>>& widgets);
bool sameWidgets(const std::vector<std::shared_ptr<Widget>>& a,
                 const std::vector<std::shared_ptr<Widget>>& b) {
    return a == b;  // by identity
}

}  // namespace

namespace container {

bool UpdateChildren::equals(const Intent& other) const {
    const auto* same = dynamic_cast<const UpdateChildren*>(&other);
    return same && same->childrenIds == childrenIds && sameWidgets(same->newWidgets, newWidgets);
}

std::int32_t UpdateChildren::hashCode() const {
    return hashOf(childrenIds);
}

std::string UpdateChildren::toString() const {
    return "UpdateChildren(childrenIds=" + textOf(childrenIds) +
           ", newWidgets=" + widgetIds(newWidgets) + ")";
}

}  // namespace container

namespace deferload {

bool UpdateChildren::equals(const Intent& other) const {
    const auto* same = dynamic_cast<const UpdateChildren*>(&other);
    return same && same->childrenIds == childrenIds && sameWidgets(same->children, children);
}

std::int32_t UpdateChildren::hashCode() const {
    return hashOf(childrenIds);
}

std::string UpdateChildren::toString() const {
    return "UpdateChildren(childrenIds=" + textOf(childrenIds) +
           ", children=" + widgetIds(children) + ")";
}

}  // namespace deferload

namespace {
std::string widgetIds(const std::vector<std::shared_ptr<Widget>>& widgets) {
    std::vector<IdRef> ids;
    for (const auto& widget : widgets)
        ids.push_back(widget->id());
    return textOf(ids);
}
}  // namespace

}  // namespace widget

namespace widgethost {

bool ReportError::equals(const Intent& other) const {
    const auto* same = dynamic_cast<const ReportError*>(&other);
    return same &&
           (same->throwable == throwable || errorText(same->throwable) == errorText(throwable));
}

std::int32_t ReportError::hashCode() const {
    return hashOf(errorText(throwable));
}

std::string ReportError::toString() const {
    return "ReportError(throwable=" + errorText(throwable) + ")";
}

}  // namespace widgethost

namespace application {

bool RunForm::equals(const Intent& other) const {
    const auto* same = dynamic_cast<const RunForm*>(&other);
    return same && same->task == task;
}

std::int32_t RunForm::hashCode() const {
    return hashOf(orvane::toString(task));
}

std::string RunForm::toString() const {
    return "RunForm(task=" + orvane::toString(task) + ")";
}

bool RunCaseAction::equals(const Intent& other) const {
    const auto* same = dynamic_cast<const RunCaseAction*>(&other);
    return same && same->id == id && same->action == action;
}

std::int32_t RunCaseAction::hashCode() const {
    return static_cast<std::int32_t>(31u * static_cast<std::uint32_t>(id.hashCode()) +
                                     static_cast<std::uint32_t>(hashOf(actionText(action))));
}

std::string RunCaseAction::toString() const {
    return "RunCaseAction(id=" + id.toString() + ", action=" + actionText(action) + ")";
}

}  // namespace application

}  // namespace orvane::view
