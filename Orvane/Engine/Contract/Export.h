/*
 * Gives the engine's types flat names in the global namespace and adds four structs of static
 * functions that forward to free functions of the same name. The aliases create no new types, so a
 * value needs no conversion between the two spellings, and templates and dynamic_cast treat them
 * alike. Nested types are flattened into one name: orvane::BootstrapConfiguration::User becomes
 * OrvaneBootstrapConfigurationUser. A trailing underscore keeps apart names that would otherwise
 * collide, as with OrvaneActionIcon_ for orvane::ActionIcon and OrvaneActionIcon for
 * orvane::view::ActionIcon. Nothing here keeps state or needs an order of calls.
 */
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
#include "Orvane/Utils/PageStringifier.h"
#include "Orvane/Widgets/Model/DeferredLoading.h"
#include "Orvane/Widgets/Model/Widget.h"
#include "Orvane/Widgets/Model/WidgetQueries.h"
#include "Orvane/Widgets/View/View.h"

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
// The widget actions take the plain names (Orvane/Widgets/Model below); these two come second.
using OrvaneAction_ = orvane::ScreenAction;
using OrvaneActionIcon_ = orvane::ActionIcon;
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

// The widget model: widgets, their ids and subscriptions, the state interfaces and records.
using OrvaneView_ = orvane::view::View;
using OrvaneView_Id = orvane::view::Id;
using OrvaneView_Subscriber = orvane::view::Subscriber;
using OrvaneWidget = orvane::view::Widget;
using OrvaneWidgetId = orvane::view::WidgetId;
using OrvaneContainerWidget = orvane::view::ContainerWidget;
using OrvaneFieldWidget = orvane::view::FieldWidget;
using OrvaneSelectableWidget = orvane::view::SelectableWidget;
using OrvaneRecordListWidget = orvane::view::RecordListWidget;
using OrvaneOperatorFieldWidget = orvane::view::OperatorFieldWidget;
// Builds one alias by token pasting: a kind spelled Foo would expand to using OrvaneFooWidget =
// orvane::view::FooWidget. A class of exactly that name must exist in orvane::view, or the
// expansion does not compile. The semicolon is part of the macro, which is why the line that
// applies it has none.
#define ORVANE_EXPORT_KIND(Kind) using Orvane##Kind##Widget = orvane::view::Kind##Widget;
// Hands the macro's name to the list, so a kind added there gets its widget alias without an edit
// here. Its state type does not: those aliases are written out by hand below. The helper macro has
// to be defined before this line and is undefined right after it, since macros ignore namespaces
// and it would otherwise stay visible to whatever includes this header.
ORVANE_WIDGET_KINDS(ORVANE_EXPORT_KIND)
#undef ORVANE_EXPORT_KIND
using OrvaneWidgetState = orvane::view::WidgetState;
using OrvaneNamedWidgetState = orvane::view::NamedWidgetState;
using OrvaneLabeledWidgetState = orvane::view::LabeledWidgetState;
using OrvaneHideableWidgetState = orvane::view::HideableWidgetState;
using OrvaneContainerWidgetState = orvane::view::ContainerWidgetState;
using OrvaneFormWidgetState = orvane::view::FormWidgetState;
using OrvaneFieldState = orvane::view::FieldState;
using OrvaneFieldStateError = orvane::view::FieldStateError;
using OrvaneSelectableState = orvane::view::SelectableState;
using OrvaneSelectableStateOption = orvane::view::SelectableOption;
using OrvaneRecordListState = orvane::view::RecordListState;
using OrvaneRecordListStateRenderMode = orvane::view::RecordListState::RenderMode;
using OrvaneOperatorFieldState = orvane::view::OperatorFieldState;
using OrvaneOperatorFieldStateOperatorDetails = orvane::view::OperatorDetails;
using OrvaneDateTimeFormatState = orvane::view::DateTimeFormatState;
using OrvaneDateTimeFormatStateFormatter = orvane::view::DateTimeFormatState::Formatter;
using OrvaneTextState = orvane::view::TextState;
using OrvaneEmailState = orvane::view::EmailState;
using OrvaneUrlState = orvane::view::UrlState;
using OrvaneTextAreaState = orvane::view::TextAreaState;
using OrvaneRichTextState = orvane::view::RichTextState;
using OrvanePhoneState = orvane::view::PhoneState;
using OrvanePhoneStateCountryCode = orvane::view::PhoneState::CountryCode;
using OrvaneIntegerState = orvane::view::IntegerState;
using OrvaneDecimalState = orvane::view::DecimalState;
using OrvanePercentageState = orvane::view::PercentageState;
using OrvaneCurrencyState = orvane::view::CurrencyState;
using OrvaneCheckboxState = orvane::view::CheckboxState;
using OrvaneStatusState = orvane::view::StatusState;
using OrvaneLocationState = orvane::view::LocationState;
using OrvaneDateState = orvane::view::DateState;
using OrvaneDateTimeState = orvane::view::DateTimeState;
using OrvaneTimeState = orvane::view::TimeState;
using OrvaneCaseOperatorState = orvane::view::CaseOperatorState;
using OrvaneUnsupportedState = orvane::view::UnsupportedState;
using OrvaneAutoCompleteState = orvane::view::AutoCompleteState;
using OrvaneDropDownState = orvane::view::DropDownState;
using OrvaneRadioButtonsState = orvane::view::RadioButtonsState;
using OrvaneUserReferenceState = orvane::view::UserReferenceState;
using OrvaneUserReferenceStateRenderMode = orvane::view::UserReferenceState::RenderMode;
using OrvaneSemanticLinkState = orvane::view::SemanticLinkState;
using OrvaneAttachmentState = orvane::view::AttachmentState;
using OrvaneAttachmentStateStatus = orvane::view::AttachmentState::Status;
using OrvaneAttachmentStateStatusReady = orvane::view::AttachmentState::Ready;
using OrvaneAttachmentStateStatusUploading = orvane::view::AttachmentState::Uploading;
using OrvaneAttachmentStateStatusDownloading = orvane::view::AttachmentState::Downloading;
using OrvaneAttachmentStateStatusError = orvane::view::AttachmentState::Error;
using OrvaneMultiRecordListState = orvane::view::MultiRecordListState;
using OrvaneSimpleTableSelectState = orvane::view::SimpleTableSelectState;
using OrvaneListViewState = orvane::view::ListViewState;
using OrvaneListItemState = orvane::view::ListItemState;
using OrvaneGroupState = orvane::view::GroupState;
using OrvaneRegionState = orvane::view::RegionState;
using OrvaneFlowContainerState = orvane::view::FlowContainerState;
using OrvaneDataReferenceState = orvane::view::DataReferenceState;
using OrvaneDeferLoadState = orvane::view::DeferLoadState;
using OrvaneAddressState = orvane::view::AddressState;
using OrvaneScalarListState = orvane::view::ScalarListState;
using OrvaneViewWidgetState = orvane::view::ViewWidgetState;
using OrvaneUtilityState = orvane::view::UtilityState;
using OrvaneTextContentState = orvane::view::TextContentState;
using OrvaneTextContentStateDisplayStyle = orvane::view::TextContentState::DisplayStyle;
using OrvaneAction = orvane::view::Action;
using OrvaneActionIcon = orvane::view::ActionIcon;
using OrvaneActionFollow = orvane::view::ActionFollow;
using OrvaneHeaderState = orvane::view::HeaderState;
using OrvaneTodoState = orvane::view::TodoState;
using OrvaneTodoStateAssignment = orvane::view::TodoState::Assignment;
using OrvaneTodoStateAssignee = orvane::view::TodoState::Assignee;
using OrvaneCaseViewState = orvane::view::CaseViewState;
using OrvaneCaseViewStateTab = orvane::view::CaseViewState::Tab;
using OrvaneSearchViewState = orvane::view::SearchViewState;
using OrvaneSearchViewStateFilters = orvane::view::SearchViewState::Filters;
using OrvaneSearchViewStateResult = orvane::view::SearchViewState::Result;
using OrvaneSearchViewStateResultValue = orvane::view::SearchViewState::Result::Value;
using OrvanePageStringifier = orvane::PageStringifier;

// Top-level operations, as class operations of their file's facade.
struct OrvaneViewModelKt {
    // The form is borrowed for the call and this wrapper keeps no reference to it. The optional
    // comes back just as the free function made it, so a caller must handle std::nullopt before
    // reading the id.
    static std::optional<std::string> humanFacingId(const orvane::FormModelReady& form) {
        // The orvane:: qualifier is essential. Inside this member the bare name finds the member
        // itself, and finding a class member also switches off argument-dependent lookup, so the
        // call would recurse instead of reaching the free function. The same holds for the other
        // three structs.
        return orvane::humanFacingId(form);
    }
};
struct OrvaneDeferLoadWidgetExtKt {
    // The vector is borrowed, while both callbacks are taken by value: a caller passing a named
    // std::function keeps its own copy, and a temporary is moved onward. An empty vector, a null
    // entry or an empty callback goes through unchanged, so the treatment of such input is decided
    // in orvane::view::load alone.
    static void load(const std::vector<std::shared_ptr<orvane::view::DeferLoadWidget>>& widgets,
                     std::function<void()> onComplete,
                     std::function<void(const ErrorPtr&)> onFailure) {
        orvane::view::load(widgets, std::move(onComplete), std::move(onFailure));
    }
};
struct OrvaneIntentFactoryKt {
    // Taking the widget by non-const reference rules out a null argument, allows the call to
    // change the widget and passes no ownership. A caller holding a shared_ptr must therefore
    // check it before dereferencing and keep the widget alive during the call.
    static void fetchDetails(orvane::view::OperatorFieldWidget& widget) {
        orvane::view::fetchDetails(widget);
    }
};
struct OrvaneSkipWhileKt {
    // T is deduced only when both arguments already have the exact parameter types. A lambda as
    // predicate, or a shared_ptr to a Property as source, needs a conversion that deduction does
    // not consider, so such a caller names the type, as in skipWhile<int>(source, predicate). With
    // T given, the usual implicit conversions apply.
    template <class T>
    static std::shared_ptr<const orvane::Observable<T>> skipWhile(
        std::shared_ptr<const orvane::Observable<T>> source,
        std::function<bool(const T&)> predicate) {
        // Only builds the stream, which shares ownership of the source; the source is first
        // dereferenced when someone subscribes, so it must not be null. With a predicate of value
        // < 3, the values 1, 2, 3, 1 come out as 3, 1: the 3 clears the skipping flag, and the
        // last 1 passes without being tested. The flag is made per subscription, so a later
        // subscriber starts skipping afresh.
        return orvane::skipWhile(std::move(source), std::move(predicate));
    }
};
