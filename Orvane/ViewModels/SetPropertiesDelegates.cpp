#include "Orvane/ViewModels/SetPropertiesDelegates.h"

#include "Orvane/ViewModels/StateCopies.h"
#include "Orvane/Widgets/View/Intent.h"

namespace orvane::view {

namespace {

// The property's value when the map has one, else `current`.
bool take(const SetPropertiesViewModelDelegate::Values& values, PropertyName name, bool current) {
    const bool* given = values.get(name);
    return given ? *given : current;
}

std::optional<bool> given(const SetPropertiesViewModelDelegate::Values& values, PropertyName name) {
    const bool* value = values.get(name);
    return value ? std::optional<bool>(*value) : std::nullopt;
}

template <class S>
const S& stateAsKind(const WidgetStatePtr& state) {
    const auto* typed = dynamic_cast<const S*>(state.get());
    if (!typed)
        throw IllegalStateException("A set-properties delegate of another kind");
    return *typed;
}

// The widget is about to appear on a loaded screen.
bool becomesVisible(const WidgetViewModel& viewModel,
                    const SetPropertiesViewModelDelegate::Values& values, bool visibleNow,
                    bool needsDataSource) {
    if (given(values, PropertyName::VISIBLE) != true || visibleNow)
        return false;
    if (needsDataSource && !viewModel.internalState().dataSourceDefinition)
        return false;
    return hostLoaded(viewModel);
}

void showIfBecomingVisible(WidgetViewModel& viewModel,
                           const SetPropertiesViewModelDelegate::Values& values, bool visibleNow,
                           bool needsDataSource) {
    if (becomesVisible(viewModel, values, visibleNow, needsDataSource))
        viewModel.onIntent(std::make_shared<widget::refreshable::Show>(true));
}

// The field's error, cleared when it becomes read-only, optional or disabled.
FieldStateError errorAfter(const SetPropertiesViewModelDelegate::Values& values,
                           const FieldStateError& current) {
    if (given(values, PropertyName::READ_ONLY) == true ||
        given(values, PropertyName::REQUIRED) == false ||
        given(values, PropertyName::DISABLED) == true)
        return FieldStateError::none();
    return current;
}

FieldChange fieldChange(const SetPropertiesViewModelDelegate::Values& values,
                        const FieldState& field) {
    return FieldChange{
        .showLabel = take(values, PropertyName::SHOW_LABEL, field.showLabel),
        .visible = take(values, PropertyName::VISIBLE, field.visible),
        .disabled = take(values, PropertyName::DISABLED, field.disabled),
        .readOnly = take(values, PropertyName::READ_ONLY, field.readOnly),
        .required = take(values, PropertyName::REQUIRED, field.required),
        .error = errorAfter(values, field.error),
    };
}

}  // namespace

bool hostLoaded(const WidgetViewModel& viewModel) {
    auto host = std::dynamic_pointer_cast<WidgetHostReader>(viewModel.hostViewModel());
    if (!host)
        throw IllegalStateException("Unknown ViewModel implementation");
    ViewStatePtr state = host->widgetHostState();
    const auto* opened = dynamic_cast<const WidgetHostState::Opened*>(state.get());
    return opened && !opened->loading;
}

bool SetPropertiesViewModelDelegate::canHandle(const Intent& intent) const {
    return intent.as<widget::SetProperties>() != nullptr;
}

Task<void> SetPropertiesViewModelDelegate::handle(std::shared_ptr<WidgetViewModel> viewModel,
                                                  IntentPtr intent, StateUpdate update) {
    handleAtOnce(*viewModel, *intent, update);
    co_return;
}

void SetPropertiesViewModelDelegate::handleAtOnce(WidgetViewModel& viewModel, const Intent& intent,
                                                  const StateUpdate& update) {
    if (const auto* properties = intent.as<widget::SetProperties>())
        setProperties(viewModel, properties->values, update);
}

void FieldSetPropertiesViewModelDelegate::setProperties(WidgetViewModel& viewModel,
                                                        const Values& values,
                                                        const StateUpdate& update) {
    WidgetStatePtr state = viewModel.state();
    const auto* field = stateAs<FieldState>(state.get());
    if (!field)
        throw IllegalStateException("A field delegate serves field states only");
    showIfBecomingVisible(viewModel, values, field->visible, true);
    const FieldChange change = fieldChange(values, *field);
    const bool errorCleared = change.error && !(*change.error == field->error);
    update(copyField(*state, change));
    // The containers above show the field's errors: a cleared one leaves them too.
    if (errorCleared && viewModel.parentId())
        viewModel.hostViewModel()->onIntent(std::make_shared<widgethost::PropagateErrorToParent>(
            *viewModel.parentId(), viewModel.id(), *change.error));
}

void MultiRecordListWidgetSetPropertiesViewModelDelegate::setProperties(WidgetViewModel& viewModel,
                                                                        const Values& values,
                                                                        const StateUpdate& update) {
    WidgetStatePtr state = viewModel.state();
    const auto& list = stateAsKind<MultiRecordListState>(state);
    showIfBecomingVisible(viewModel, values, list.visible, true);
    auto change = fieldChange(values, list);
    update(list.with([&](MultiRecordListState& copy) {
        copy.showLabel = *change.showLabel;
        copy.visible = *change.visible;
        copy.disabled = *change.disabled;
        copy.readOnly = *change.readOnly;
        copy.required = *change.required;
        copy.error = *change.error;
        if (auto allowTableEdit = given(values, PropertyName::ALLOW_TABLE_EDIT))
            copy.allowTableEdit = allowTableEdit;
        copy.allowAdd = take(values, PropertyName::ALLOW_ADD, list.allowAdd);
        copy.allowEdit = take(values, PropertyName::ALLOW_EDIT, list.allowEdit);
        copy.allowDelete = take(values, PropertyName::ALLOW_DELETE, list.allowDelete);
    }));
}

void ViewWidgetSetPropertiesViewModelDelegate::setProperties(WidgetViewModel& viewModel,
                                                             const Values& values,
                                                             const StateUpdate& update) {
    WidgetStatePtr state = viewModel.state();
    const auto& view = stateAsKind<ViewWidgetState>(state);
    update(view.with([&](ViewWidgetState& copy) {
        copy.showLabel = take(values, PropertyName::SHOW_LABEL, view.showLabel);
        copy.visible = take(values, PropertyName::VISIBLE, view.visible);
    }));
}

void RegionWidgetSetPropertiesViewModelDelegate::setProperties(WidgetViewModel& viewModel,
                                                               const Values& values,
                                                               const StateUpdate& update) {
    WidgetStatePtr state = viewModel.state();
    const auto& region = stateAsKind<RegionState>(state);
    update(region.with([&](RegionState& copy) {
        copy.allowRowDelete = take(values, PropertyName::ALLOW_ROW_DELETE, region.allowRowDelete);
        copy.allowRowEdit = take(values, PropertyName::ALLOW_ROW_EDIT, region.allowRowEdit);
    }));
}

void GroupSetPropertiesViewModelDelegate::setProperties(WidgetViewModel& viewModel,
                                                        const Values& values,
                                                        const StateUpdate& update) {
    WidgetStatePtr state = viewModel.state();
    const auto& group = stateAsKind<GroupState>(state);
    update(group.with([&](GroupState& copy) {
        copy.visible = take(values, PropertyName::VISIBLE, group.visible);
    }));
}

void DataReferenceWidgetSetPropertiesViewModelDelegate::setProperties(WidgetViewModel& viewModel,
                                                                      const Values& values,
                                                                      const StateUpdate& update) {
    WidgetStatePtr state = viewModel.state();
    const auto& reference = stateAsKind<DataReferenceState>(state);
    update(reference.with([&](DataReferenceState& copy) {
        copy.showLabel = take(values, PropertyName::SHOW_LABEL, reference.showLabel);
        copy.visible = take(values, PropertyName::VISIBLE, reference.visible);
    }));
}

void ListViewWidgetSetPropertiesViewModelDelegate::setProperties(WidgetViewModel& viewModel,
                                                                 const Values& values,
                                                                 const StateUpdate& update) {
    WidgetStatePtr state = viewModel.state();
    const auto& list = stateAsKind<ListViewState>(state);
    showIfBecomingVisible(viewModel, values, list.visible, false);
    update(list.with([&](ListViewState& copy) {
        copy.visible = take(values, PropertyName::VISIBLE, list.visible);
    }));
}

void UnsupportedWidgetSetPropertiesViewModelDelegate::setProperties(WidgetViewModel& viewModel,
                                                                    const Values& values,
                                                                    const StateUpdate& update) {
    WidgetStatePtr state = viewModel.state();
    const auto& unsupported = stateAsKind<UnsupportedState>(state);
    update(unsupported.with([&](UnsupportedState& copy) {
        copy.visible = take(values, PropertyName::VISIBLE, unsupported.visible);
    }));
}

}  // namespace orvane::view
