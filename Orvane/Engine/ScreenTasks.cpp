#include "Orvane/Engine/ScreenTasks.h"

#include "Orvane/Engine/ApplicationTasks.h"
#include "Orvane/Engine/Contract/IdentityHash.h"
#include "Platform/Foundation/Overloaded.h"

namespace orvane {

std::string toString(const CaseAction& action) {
    return textOf(action);
}

std::string toString(const CommonTask& task) {
    return textOf(task);
}

ViewId viewId(const ComposedTask& task) {
    return std::visit([](const auto& member) { return member.viewId; }, task);
}

std::string toString(const ComposedTask& task) {
    return textOf(task);
}

std::int32_t FormTaskClose::hashCode() const {
    return foldHashes({hashOf(confirmed), hashOf(postCloseTask)});
}

const std::string& eTag(const FormTaskAdvance::Params& params) {
    return std::visit([](const auto& member) -> const std::string& { return member.eTag; }, params);
}

const FormTaskAdvance::BodyParams& bodyParams(const FormTaskAdvance::Params& params) {
    return std::visit(
        [](const auto& member) -> const FormTaskAdvance::BodyParams& { return member.bodyParams; },
        params);
}

std::string toString(const FormTask& task) {
    return textOf(task);
}

std::string ApplicationShellTaskReportError::toString() const {
    return "ReportError(error=" + (error ? error->localizedDescription() : std::string("null")) +
           ", failedTask=" + textOf(failedTask) + ")";
}

std::int32_t ApplicationShellTaskReportError::hashCode() const {
    return foldHashes({identityHash(error.get()), identityHash(failedTask.get())});
}

std::string ApplicationShellTaskDocumentSelected::toString() const {
    return "DocumentSelected(filePath=" + filePath +
           ", callback=" + (callback ? "Function1" : "null") + ")";
}

std::int32_t ApplicationShellTaskDocumentSelected::hashCode() const {
    return foldHashes({hashOf(filePath), identityHash(callback.get())});
}

std::string ApplicationShellTaskDownloadAttachment::toString() const {
    return "DownloadAttachment(attachmentId=" + attachmentId +
           ", callback=" + (callback ? "Function1" : "null") + ")";
}

std::int32_t ApplicationShellTaskDownloadAttachment::hashCode() const {
    return foldHashes({hashOf(attachmentId), identityHash(callback.get())});
}

std::string toString(const ApplicationShellTask& task) {
    return textOf(task);
}

}  // namespace orvane
