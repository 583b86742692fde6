#include "Orvane/Engine/Handlers/ApplicationShellTask.h"

#include <cstdio>

#include "Platform/Foundation/Overloaded.h"

namespace orvane {
namespace {

std::string navigationIdText(NavigationItemId id) {
    return "NavigationItem.Id(id=" + std::to_string(id.id) + ")";
}

}  // namespace

std::string toString(const ApplicationShellTask& task) {
    return std::visit(
        Overloaded{
            [](const ShellInitialize&) -> std::string { return "Initialize"; },
            [](const ShellSelect& t) {
                return "Select(navigationId=" + navigationIdText(t.navigationId) + ")";
            },
            [](const ShellCreateCase& t) {
                return "CreateCase(className=" + t.className + ", flowType=" + t.flowType + ")";
            },
            [](const ShellOpenCase& t) {
                return "OpenCase(insHandle=" + t.insHandle + ", actionName=" + t.actionName +
                       ", caseId=" + t.caseId.value_or("null") + ")";
            },
            [](const ShellApplicationBack&) -> std::string { return "ApplicationBack"; },
            [](const ShellBack& t) {
                return std::string("Back(confirmed=") + (t.confirmed ? "true" : "false") + ")";
            },
            [](const ShellReportError& t) {
                char buffer[48];
                std::snprintf(buffer, sizeof buffer, "ReportError@%p",
                              static_cast<const void*>(t.payload.get()));
                return std::string(buffer);
            },
            [](const ShellDocumentSelected& t) {
                return "DocumentSelected(filePath=" + t.filePath +
                       ", callback=" + t.callback.toString() + ")";
            },
            [](const ShellDownloadAttachment& t) {
                return "DownloadAttachment(attachmentId=" + t.attachmentId +
                       ", callback=" + t.callback.toString() + ")";
            },
            [](const ShellCancelDownloadAttachment& t) {
                return "CancelDownloadAttachment(attachmentId=" + t.attachmentId + ")";
            }},
        task.kind());
}

std::string toString(const AttachmentStatus& status) {
    return std::visit(
        Overloaded{
            [](const AttachmentStatusDownloading& s) {
                return "Downloading(progress=" + std::to_string(s.progress) + ")";
            },
            [](const AttachmentStatusReady& s) { return "Ready(filePath=" + s.filePath + ")"; },
            [](const AttachmentStatusError& s) {
                return "Error(error=" +
                       (s.error ? s.error->localizedDescription() : std::string("null")) + ")";
            }},
        status);
}

}  // namespace orvane
