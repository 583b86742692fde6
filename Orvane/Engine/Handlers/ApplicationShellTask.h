#pragma once
// The tasks the application shell's engine accepts, and the download status an attachment
// callback receives. Every shell task belongs to the shell screen (APPLICATION_SHELL_VIEW_ID);
// that id takes no part in equality or text forms.

#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <variant>

#include "Orvane/Engine/ApplicationTasks.h"
#include "Orvane/Engine/ViewId.h"
#include "Platform/Foundation/Error.h"

namespace orvane {

// What an attachment download reports to its callback.
struct AttachmentStatusDownloading {
    double progress = 0;
    bool operator==(const AttachmentStatusDownloading&) const = default;
};
struct AttachmentStatusReady {
    std::string filePath;
    bool operator==(const AttachmentStatusReady&) const = default;
};
struct AttachmentStatusError {
    ErrorPtr error;
    bool operator==(const AttachmentStatusError&) const = default;
};
using AttachmentStatus =
    std::variant<AttachmentStatusDownloading, AttachmentStatusReady, AttachmentStatusError>;

// A callback compared by identity: two tasks with different callback objects never match.
template <class... Args>
class IdentityCallback {
  public:
    IdentityCallback() = default;
    explicit IdentityCallback(std::function<void(Args...)> function)
        : function_(std::make_shared<const std::function<void(Args...)>>(std::move(function))) {}

    void operator()(Args... args) const {
        if (function_ && *function_)
            (*function_)(std::move(args)...);
    }
    // "Function@<address>".
    std::string toString() const;
    bool operator==(const IdentityCallback&) const = default;

  private:
    std::shared_ptr<const std::function<void(Args...)>> function_;
};

struct ShellInitialize {
    bool operator==(const ShellInitialize&) const = default;
};
struct ShellSelect {
    NavigationItemId navigationId;
    bool operator==(const ShellSelect&) const = default;
};
struct ShellCreateCase {
    std::string className;
    std::string flowType;
    bool operator==(const ShellCreateCase&) const = default;
};
struct ShellOpenCase {
    std::string insHandle;
    std::string actionName;
    std::optional<std::string> caseId;
    bool operator==(const ShellOpenCase&) const = default;
};
struct ShellApplicationBack {
    bool operator==(const ShellApplicationBack&) const = default;
};
struct ShellBack {
    bool confirmed = false;
    bool operator==(const ShellBack&) const = default;
};
// Compared by identity: every report is a task of its own.
struct ShellReportError {
    struct Payload {
        ErrorPtr error;
        std::optional<ApplicationTask> failedTask;
    };
    std::shared_ptr<const Payload> payload;

    ShellReportError(ErrorPtr error, std::optional<ApplicationTask> failedTask)
        : payload(
              std::make_shared<const Payload>(Payload{std::move(error), std::move(failedTask)})) {}
    const ErrorPtr& error() const { return payload->error; }
    const std::optional<ApplicationTask>& failedTask() const { return payload->failedTask; }
    bool operator==(const ShellReportError&) const = default;
};
struct ShellDocumentSelected {
    std::string filePath;
    IdentityCallback<std::string> callback;
    bool operator==(const ShellDocumentSelected&) const = default;
};
struct ShellDownloadAttachment {
    std::string attachmentId;
    IdentityCallback<AttachmentStatus> callback;
    bool operator==(const ShellDownloadAttachment&) const = default;
};
struct ShellCancelDownloadAttachment {
    std::string attachmentId;
    bool operator==(const ShellCancelDownloadAttachment&) const = default;
};

class ApplicationShellTask {
  public:
    using Kind =
        std::variant<ShellInitialize, ShellSelect, ShellCreateCase, ShellOpenCase,
                     ShellApplicationBack, ShellBack, ShellReportError, ShellDocumentSelected,
                     ShellDownloadAttachment, ShellCancelDownloadAttachment>;

    template <class K>
    requires std::is_constructible_v<Kind, K> ApplicationShellTask(K kind)
        : kind_(std::move(kind)) {}

    const ViewId& viewId() const { return APPLICATION_SHELL_VIEW_ID; }
    const Kind& kind() const { return kind_; }
    template <class K>
    const K* as() const {
        return std::get_if<K>(&kind_);
    }
    bool operator==(const ApplicationShellTask&) const = default;

  private:
    Kind kind_;
};

// "Select(navigationId=NavigationItem.Id(id=2))", "Back(confirmed=false)", ...
std::string toString(const ApplicationShellTask& task);
std::string toString(const AttachmentStatus& status);

template <class... Args>
std::string IdentityCallback<Args...>::toString() const {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "Function@%p", static_cast<const void*>(function_.get()));
    return buffer;
}

}  // namespace orvane
