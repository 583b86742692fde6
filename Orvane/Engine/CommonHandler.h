#pragma once
// The tasks every screen accepts, which each screen kind's handler hands on here: open a case on
// top of the screen's stack, and go back from a pushed screen.

#include "Orvane/Engine/ApplicationTasks.h"
#include "Orvane/Engine/Engine.h"
#include "Platform/Foundation/Overloaded.h"

namespace orvane {

template <class S, class E, class T>
void handleCommonTask(StateViewModelHost<S, E, T>& host, const CommonTask& task) {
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
                const S state = host.state();
                state->setLoading(true);
                host.applicationTaskSink().onNext(
                    toRequest(ApplicationTask{HarvestTask{back.viewId, nullptr}}, state));
            }},
        task);
}

}  // namespace orvane
