#pragma once
// The application shell's logic: it loads the navigation and plants the first screens, switches
// the visible stack, asks the native shell for a create-case choice or a log-off confirmation,
// opens and creates cases through the controller, decides what back means at the bottom of a
// stack, shows application errors with a retry and runs attachment downloads.

#include <memory>
#include <string>
#include <unordered_map>

#include "Orvane/Engine/Contract/ScreenKinds.h"
#include "Orvane/Engine/Engine.h"
#include "Orvane/Runtime/Scope.h"

namespace orvane {

class ApplicationShellHandler final
    : public Handler<ApplicationShellState, ApplicationShellEffect, ApplicationShellTask> {
  public:
    using Host =
        StateViewModelHost<ApplicationShellState, ApplicationShellEffect, ApplicationShellTask>;
    using Request = HandlerRequest<ApplicationShellTask>;

    // The one handler of every shell engine.
    static const std::shared_ptr<ApplicationShellHandler>& shared();

    void handle(const std::shared_ptr<Host>& host, const Request& request) override;

  private:
    void initialize(const std::shared_ptr<Host>& host, const Request& request);
    void select(Host& host, NavigationItemId navigationId);
    void openCase(Host& host, const ApplicationShellTaskOpenCase& task);
    void back(Host& host, bool confirmed);
    void reportError(const std::shared_ptr<Host>& host,
                     const ApplicationShellTaskReportError& task);
    void downloadAttachment(Host& host, const ApplicationShellTaskDownloadAttachment& task);
    void cancelDownloadAttachment(const std::string& attachmentId);

    // Running downloads by attachment id; touched on the handler thread only. A later download
    // of the same attachment replaces the entry and leaves the earlier one running.
    std::unordered_map<std::string, std::shared_ptr<Job>> attachmentJobs_;
    Scope downloads_;
};

}  // namespace orvane
