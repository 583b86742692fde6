#include "Orvane/Engine/CommonHandler.h"

#include "Platform/Foundation/Overloaded.h"

namespace orvane {

void handleCommonTask(ViewModelHost& host, const CommonTask& task) {
    std::visit(
        Overloaded{
            // A composed screen for the case, pushed on the host's stack (the visible stack for
            // screens outside every stack).
            [&](const CommonTaskOpenCase& open) {
                const SeedTaskComposed::Mode mode{false, host.viewId().navigationId()};
                host.applicationTaskSink().onNext(toRequest(ApplicationTask{
                    SeedTaskComposed::buildCase(mode, "", "", open.caseId, open.postOpenAction,
                                                true, open.ensureFormIsClosed)}));
            },
            // The screen comes off its stack; its loading flag shows until the controller is done.
            [&](const CommonTaskBack& back) {
                const std::shared_ptr<ScreenState> state = host.screenState();
                state->setLoading(true);
                host.applicationTaskSink().onNext(
                    toRequest(ApplicationTask{HarvestTask{back.viewId, nullptr}}, state));
            }},
        task);
}

}  // namespace orvane
