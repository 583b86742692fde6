#include "Orvane/ViewModels/FieldDelegates.h"

#include "Orvane/Application/Injection/UseCases.h"
#include "Orvane/UseCases/EngineUseCases.h"
#include "Orvane/Utils/CountryCodes.h"
#include "Orvane/ViewModels/StateCopies.h"
#include "Orvane/Widgets/View/Intent.h"

namespace orvane::view {

namespace {

const FieldState& fieldOf(const WidgetStatePtr& state) {
    const auto* field = stateAs<FieldState>(state.get());
    if (!field)
        throw IllegalStateException("A field delegate serves field states only");
    return *field;
}

// A refresh is needed for a changed identifier, or for the one selected row of a table.
bool requiresRefresh(const WidgetState& state, const FieldState& field) {
    if (field.name.ends_with(".qyID") || field.name.ends_with(".qyGUID"))
        return true;
    if (const auto* table = dynamic_cast<const SimpleTableSelectState*>(&state))
        return !table->multiselect;
    return false;
}

void click(WidgetViewModel& viewModel) {
    IntentPtr intent = viewModel.internalState().requireField().clickIntent;
    if (intent)
        viewModel.application()->viewModel()->onIntent(intent);
}

void focus(WidgetViewModel& viewModel) {
    FieldSubState& field = viewModel.internalState().requireField();
    field.focused = true;
    field.preFocusValue = fieldOf(viewModel.state()).value;
}

void setError(WidgetViewModel& viewModel, const FieldStateError& error, const StateUpdate& update) {
    WidgetStatePtr state = viewModel.state();
    const FieldStateError previous = fieldOf(state).error;
    update(copyField(*state, {.error = error}));
    if (viewModel.parentId() && !(previous == error))
        viewModel.hostViewModel()->onIntent(std::make_shared<widgethost::PropagateErrorToParent>(
            *viewModel.parentId(), viewModel.id(), error));
}

void setName(WidgetViewModel& viewModel, const std::string& name, const StateUpdate& update) {
    WidgetStatePtr state = viewModel.state();
    if (fieldOf(state).name != name)
        update(copyField(*state, {.name = name}));
}

void unfocus(WidgetViewModel& viewModel, bool propagate, const StateUpdate& update) {
    FieldSubState& field = viewModel.internalState().requireField();
    const std::optional<std::string> preFocusValue = std::move(field.preFocusValue);
    field.focused = false;
    field.preFocusValue.reset();
    WidgetStatePtr state = viewModel.state();
    const FieldState& current = fieldOf(state);
    if (preFocusValue && *preFocusValue == current.value)
        return;
    if (propagate)
        viewModel.hostViewModel()->onIntent(std::make_shared<widgethost::ValueChanged>(
            viewModel.id(), requiresRefresh(*state, current)));
    const bool hadError = !current.error.isNone();
    update(copyField(*state, {.error = FieldStateError::none()}));
    if (viewModel.parentId() && hadError)
        viewModel.hostViewModel()->onIntent(std::make_shared<widgethost::PropagateErrorToParent>(
            *viewModel.parentId(), viewModel.id(), FieldStateError::none()));
}

}  // namespace

bool FieldViewModelDelegate::canHandle(const Intent& intent) const {
    return intent.as<widget::field::Family>() || intent.as<Click>();
}

Task<void> FieldViewModelDelegate::handle(std::shared_ptr<WidgetViewModel> viewModel,
                                          IntentPtr intent, StateUpdate update) {
    if (const auto* refresh = intent->as<widget::field::RefreshFromPage>()) {
        co_await refreshFromPage(viewModel, refresh->content, update);
    } else {
        handleAtOnce(*viewModel, *intent, update);
    }
}

bool FieldViewModelDelegate::handlesAtOnce(const Intent& intent) const {
    return !intent.as<widget::field::RefreshFromPage>();
}

void FieldViewModelDelegate::handleAtOnce(WidgetViewModel& viewModel, const Intent& intent,
                                          const StateUpdate& update) {
    using namespace widget::field;
    if (intent.as<Click>()) {
        click(viewModel);
    } else if (intent.as<Focus>()) {
        focus(viewModel);
    } else if (const auto* error = intent.as<SetError>()) {
        setError(viewModel, error->error, update);
    } else if (const auto* value = intent.as<SetValue>()) {
        WidgetStatePtr state = viewModel.state();
        const FieldState& field = fieldOf(state);
        if (field.value == value->value)
            return;
        FieldSubState& sub = viewModel.internalState().requireField();
        sub.dirty = (sub.dirty || sub.focused) && !field.readOnly;
        update(setValue(*state, value->value));
        if (stateAs<SelectableState>(viewModel.state().get()))
            viewModel.onIntent(widget::selectable::ValueChanged::instance());
    } else if (const auto* name = intent.as<SetName>()) {
        setName(viewModel, name->name, update);
    } else if (intent.as<StartLoading>()) {
        update(copyField(*viewModel.state(), {.loading = true}));
    } else if (intent.as<StopLoading>()) {
        update(copyField(*viewModel.state(), {.loading = false}));
    } else if (const auto* unfocusing = intent.as<Unfocus>()) {
        unfocus(viewModel, unfocusing->propagate, update);
    }
}

WidgetStatePtr FieldViewModelDelegate::setValue(const WidgetState& state,
                                                const std::string& value) const {
    return copyField(state, {.value = value});
}

Task<void> FieldViewModelDelegate::refreshFromPage(std::shared_ptr<WidgetViewModel> viewModel,
                                                   PageRef content, StateUpdate update) {
    std::shared_ptr<RefreshFromPage> useCase = viewModel->useCases()->widget().refreshFromPage();
    WidgetStatePtr before = viewModel->state();
    Task<WidgetStatePtr> refreshing =
        useCase->invoke(viewModel->internalState(), before, std::move(content));
    WidgetStatePtr refreshed = co_await std::move(refreshing);
    // Other intents may have changed the field while the use case ran.
    if (refreshed->equals(*viewModel->state()))
        co_return;
    update(refreshed);
    if (stateAs<SelectableState>(refreshed.get()))
        viewModel->onIntent(widget::selectable::Refresh::instance());
}

WidgetStatePtr PhoneViewModelDelegate::setValue(const WidgetState& state,
                                                const std::string& value) const {
    const auto* phone = dynamic_cast<const PhoneState*>(&state);
    if (!phone)
        throw IllegalStateException("The phone delegate serves phone states only");
    auto [countryCode, domesticNumber] = CountryCodes::split(value);
    return phone->with([&](PhoneState& copy) {
        copy.value = countryCode + domesticNumber;
        copy.countryCode = countryCode;
        copy.domesticNumber = domesticNumber;
    });
}

}  // namespace orvane::view
