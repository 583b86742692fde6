#include "Orvane/Engine/Widget/Intent.h"

#include <functional>
#include <ostream>

#include "Orvane/Host/Logger.h"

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

std::int32_t FieldStateError::hashCode() const {
    if (const auto* remote = std::get_if<FieldErrorRemoteValidation>(&kind_))
        return hashOf(remote->message);
    return static_cast<std::int32_t>(kind_.index());
}

std::string FieldStateError::toString() const {
    return std::visit(
        [](const auto& kind) -> std::string {
            using Kind = std::decay_t<decltype(kind)>;
            if constexpr (std::is_same_v<Kind, FieldErrorNone>)
                return "None";
            else if constexpr (std::is_same_v<Kind, FieldErrorRequired>)
                return "Required";
            else if constexpr (std::is_same_v<Kind, FieldErrorRemoteValidation>)
                return "RemoteValidation(message=" + kind.message + ")";
            else if constexpr (std::is_same_v<Kind, FieldErrorDataLoading>)
                return "DataLoading";
            else
                return "Unexpected";
        },
        kind_);
}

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
