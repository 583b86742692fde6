#include "Orvane/Engine/Handlers/EngineBuilder.h"

#include "Orvane/Engine/Contract/ActionImplBack.h"
#include "Orvane/Engine/Handlers/ApplicationShellHandler.h"
#include "Orvane/Engine/Handlers/ComposedHandler.h"
#include "Orvane/Engine/Handlers/ErrorHandlers.h"
#include "Orvane/Engine/Handlers/FormHandler.h"
#include "Orvane/Engine/Handlers/ScreenContext.h"

namespace orvane {

std::shared_ptr<ApplicationShellEngine> EngineBuilder::application() const {
    return ApplicationShellEngine::make(
        APPLICATION_SHELL_VIEW_ID, ApplicationShellHandler::shared(),
        std::make_shared<DefaultErrorHandler<ApplicationShellState>>(),
        [](StateViewModelHost<ApplicationShellState, ApplicationShellEffect, ApplicationShellTask>&
               host) -> ApplicationShellState {
            return std::make_shared<ApplicationShellModelEmpty>(
                ActionImplBack<ApplicationShellTask>::make(ApplicationShellTaskBack{false},
                                                           host.taskSink()));
        },
        applicationTaskSink_, context_);
}

std::shared_ptr<FormEngine> EngineBuilder::form() const {
    return FormEngine::make(
        FORM_VIEW_ID, FormHandler::shared(), std::make_shared<FormErrorHandler>(context_),
        [](StateViewModelHost<FormState, FormEffect, FormTask>& host) -> FormState {
            return makeEmptyFormModel(host.taskSink());
        },
        applicationTaskSink_, context_);
}

std::shared_ptr<ComposedEngine> EngineBuilder::composed(const ViewId& viewId) const {
    const HeaderWidgetPtr header = context_ ? context_->buildEmptyHeader(viewId) : nullptr;
    return ComposedEngine::make(
        viewId, ComposedHandler::shared(), std::make_shared<DefaultErrorHandler<ComposedState>>(),
        [viewId, header](StateViewModelHost<ComposedState, ComposedEffect, ComposedTask>& host)
            -> ComposedState {
            return std::make_shared<ComposedModelEmpty>(
                composedBackAction(viewId, host.commonTaskSink()), header);
        },
        applicationTaskSink_, context_);
}

}  // namespace orvane
