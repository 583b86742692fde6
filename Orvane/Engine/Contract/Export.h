#pragma once
// The names under which the client sees the first-generation screen contract. Types the client
// only passes back unchanged (application tasks, seeds, common tasks, submit targets) are not
// exported.

#include "Orvane/Engine/Contract/Effects.h"
#include "Orvane/Engine/Contract/Property.h"
#include "Orvane/Engine/Contract/ScreenKinds.h"
#include "Orvane/Engine/Contract/ScreenModels.h"
#include "Orvane/Engine/Contract/ShellConfiguration.h"
#include "Orvane/Engine/Contract/ViewStateTypes.h"
#include "Orvane/Engine/Widget/View.h"
#include "Orvane/Utils/PageStringifier.h"

// Screens and their identity.
template <class S, class E, class T>
using OrvaneView = orvane::View<S, E, T>;
using OrvaneViewId = orvane::ViewId;
using OrvaneNavigationItemId = orvane::NavigationItemId;
using OrvaneApplicationShellView = orvane::ApplicationShellView;
using OrvaneFormView = orvane::FormView;
using OrvaneComposedView = orvane::ComposedView;

// Tasks the client reads inside states and effects and dispatches unchanged.
using OrvaneComposedTask = orvane::ComposedTask;
using OrvaneFormTask = orvane::FormTask;

// Effects.
using OrvaneFormEffect = orvane::FormEffect;
using OrvaneFormEffectSuccess = orvane::FormEffectSuccess;
using OrvaneFormEffectConfirmClose = orvane::FormEffectConfirmClose;
using OrvaneFormEffectSubmitFailed = orvane::FormEffectSubmitFailed;
using OrvaneFormEffectSubmitFailedUploadingInProgress =
    orvane::FormEffectSubmitFailedUploadingInProgress;
using OrvaneApplicationShellEffect = orvane::ApplicationShellEffect;
using OrvaneApplicationShellEffectBack = orvane::ApplicationShellEffectBack;
using OrvaneApplicationShellEffectConfirmBack = orvane::ApplicationShellEffectConfirmBack;
using OrvaneApplicationShellEffectCreateCaseActionSheet =
    orvane::ApplicationShellEffectCreateCaseActionSheet;
using OrvaneApplicationShellEffectCreateCaseActionSheetItem =
    orvane::ApplicationShellEffectCreateCaseActionSheet::Item;
using OrvaneApplicationShellEffectLogoutAlertDialog =
    orvane::ApplicationShellEffectLogoutAlertDialog;
using OrvaneComposedEffect = orvane::ComposedEffect;

// Shell and bootstrap configuration.
using OrvaneBootstrapConfiguration = orvane::BootstrapConfiguration;
using OrvaneBootstrapConfigurationApplication = orvane::BootstrapConfiguration::Application;
using OrvaneBootstrapConfigurationUser = orvane::BootstrapConfiguration::User;
using OrvaneBootstrapConfigurationCaseType = orvane::BootstrapConfiguration::CaseType;
using OrvaneCreateCaseItem = orvane::CreateCaseItem;
using OrvaneNavigationItem = orvane::NavigationItem;
using OrvaneNavigationItemView = orvane::NavigationView;
using OrvaneNavigationItemLogOff = orvane::NavigationLogOff;
using OrvaneNavigationItemCreateCase = orvane::NavigationCreateCase;

// View-state value types.
using OrvaneClickable = orvane::Clickable;
using OrvaneAction = orvane::ScreenAction;
using OrvaneActionIcon = orvane::ActionIcon;
using OrvaneActionBack = orvane::ActionBack;
using OrvaneOrvaneError = orvane::OrvaneError;
using OrvaneOrvaneErrorUnexpected = orvane::OrvaneError::Unexpected;
using OrvaneOrvaneErrorProcessing = orvane::OrvaneError::Processing;
using OrvaneOrvaneErrorValidation = orvane::OrvaneError::Validation;
using OrvaneOrvaneErrorFieldValidationResult = orvane::OrvaneError::FieldValidationResult;
using OrvaneLabelFormat = orvane::LabelFormat;
using OrvaneDataType = orvane::view::DataType;
using OrvaneFieldType = orvane::view::FieldType;

// Screen models and their properties.
using OrvaneViewModel = orvane::ViewModel;
using OrvaneApplicationShellModel = orvane::ApplicationShellModel;
using OrvaneApplicationShellModelReady = orvane::ApplicationShellModelReady;
using OrvaneApplicationShellModelEmpty = orvane::ApplicationShellModelEmpty;
using OrvaneFormModel = orvane::FormModel;
using OrvaneFormModelReady = orvane::FormModelReady;
using OrvaneFormModelEmpty = orvane::FormModelEmpty;
using OrvaneComposedModel = orvane::ComposedModel;
using OrvaneComposedModelReady = orvane::ComposedModelReady;
using OrvaneComposedModelEmpty = orvane::ComposedModelEmpty;
using OrvanePropertySubscriber = orvane::PropertySubscriber;
using OrvaneButton = orvane::Button;

// The second generation's widget-host screens and their states.
using OrvaneViewState = orvane::view::ViewState;
using OrvaneApplicationState = orvane::view::ApplicationState;
using OrvaneWidgetHostView = orvane::view::WidgetHostView;
using OrvaneWidgetHostState = orvane::view::WidgetHostState;
using OrvaneWidgetHostStateClosed = orvane::view::WidgetHostState::Closed;
using OrvaneWidgetHostStateLoading = orvane::view::WidgetHostState::Loading;
using OrvaneWidgetHostStateOpened = orvane::view::WidgetHostState::Opened;

using OrvanePageStringifier = orvane::PageStringifier;

// Top-level operations, as class operations of their file's facade.
struct OrvaneViewModelKt {
    static std::optional<std::string> humanFacingId(const orvane::FormModelReady& form) {
        return orvane::humanFacingId(form);
    }
};
struct OrvaneSkipWhileKt {
    template <class T>
    static std::shared_ptr<const orvane::Observable<T>> skipWhile(
        std::shared_ptr<const orvane::Observable<T>> source,
        std::function<bool(const T&)> predicate) {
        return orvane::skipWhile(std::move(source), std::move(predicate));
    }
};
