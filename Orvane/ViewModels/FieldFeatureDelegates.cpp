/*
 * Turns the intents of address, location and operator fields into new widget states. An address
 * follows its fields through subscriptions and answers a change by sending itself an intent, so
 * the one-line text is computed inside `handle`. A location compares the coordinates, marks the
 * field as edited, publishes the new state and then tells the host if asked to. An operator field
 * launches its fetch as a job of the view model, and decides by `job_` and the details in the
 * state whether a further request has work to do.
 */
#include "Orvane/ViewModels/FieldFeatureDelegates.h"

#include "Orvane/Application/Injection/UseCases.h"
#include "Orvane/UseCases/EngineUseCases.h"
#include "Orvane/ViewModels/StateCopies.h"
#include "Orvane/Widgets/Model/Widget.h"
#include "Orvane/Widgets/Model/WidgetQueries.h"
#include "Orvane/Widgets/View/Intent.h"
#include "Orvane/Widgets/View/OwnedSubscription.h"

namespace orvane::view {

namespace {

// The reference points into the state object, so the caller keeps its pointer in a local while
// using the result. A null state throws as well, because the cast of a null pointer gives null.
const AddressState& addressOf(const WidgetStatePtr& state) {
    const auto* address = dynamic_cast<const AddressState*>(state.get());
    if (!address)
        throw IllegalStateException("The address delegate serves addresses only");
    return *address;
}

// The address's fields, each with its subtree, in tree order.
std::vector<std::shared_ptr<FieldWidget>> addressFields(const WidgetViewModel& viewModel) {
    std::vector<std::shared_ptr<FieldWidget>> fields;
    for (const WidgetPtr& child : *viewModel.children()) {
        for (const WidgetPtr& widget : flatten(child)) {
            if (auto field = std::dynamic_pointer_cast<FieldWidget>(widget))
                fields.push_back(std::move(field));
        }
    }
    return fields;
}

// A field's part of the one-line address; none for an empty one.
std::optional<std::string> partOf(const FieldWidget& field, const std::string& addressValue) {
    WidgetStatePtr state = field.Widget::state();
    const auto* common = stateAs<FieldState>(state.get());
    // A selectable field stores an option key, and the line shows that option's display text:
    // value "US" with the option "US" / "United States" gives "United States". A value that
    // matches no option falls through and is shown as it is.
    if (const auto* selectable = stateAs<SelectableState>(state.get())) {
        for (const SelectableOption& option : selectable->options) {
            if (option.key == selectable->value)
                return option.primaryDisplay;
        }
    }
    if (common->value.empty())
        return std::nullopt;
    // With the address value "JPN", a plain postal code field gets the mark in front: "100-0001"
    // becomes "〒100-0001". The empty check comes first, so an empty code does not leave a lone
    // mark in the line.
    if (!stateAs<SelectableState>(state.get()) && common->name.ends_with(".qyPostalCode") &&
        addressValue == "JPN")
        return "\u3012" + common->value;
    return common->value;
}

}  // namespace

// ---- address ----

bool AddressViewModelDelegate::canHandle(const Intent& intent) const {
    return intent.as<widget::address::Family>() || ContainerViewModelDelegate::canHandle(intent);
}

Task<void> AddressViewModelDelegate::handle(std::shared_ptr<WidgetViewModel> viewModel,
                                            IntentPtr intent, StateUpdate update) {
    // The container's handling is awaited first, so the line is built after it is done.
    Task<void> container = ContainerViewModelDelegate::handle(viewModel, intent, update);
    co_await std::move(container);
    if (intent->as<widget::address::UpdateSingleValue>())
        updateSingleValue(*viewModel, update);
}

void AddressViewModelDelegate::initialize(const std::shared_ptr<WidgetViewModel>& viewModel) {
    subscribeForChildrenChanges(viewModel);
    // This intent goes out for other layouts too; `lineConfig` decides just about the
    // subscriptions.
    viewModel->onIntent(widget::address::UpdateSingleValue::instance());
}

void AddressViewModelDelegate::onChildrenUpdated(
    const std::shared_ptr<WidgetViewModel>& viewModel) {
    subscribeForChildrenChanges(viewModel);
}

void AddressViewModelDelegate::subscribeForChildrenChanges(
    const std::shared_ptr<WidgetViewModel>& viewModel) {
    // Clearing first keeps a field that stays in the address from being followed twice. It also
    // runs when the layout is not "single", so no old subscription stays behind.
    subscriptions_.clear();
    WidgetStatePtr state = viewModel->state();
    if (addressOf(state).lineConfig != "single")
        return;
    // The delegate holds the subscriptions and they hold the callback, so a strong pointer here
    // could keep the view model alive through its own delegate. With the weak one, a call after
    // the view model is gone does nothing.
    std::weak_ptr<WidgetViewModel> weak = viewModel;
    for (const std::shared_ptr<FieldWidget>& field : addressFields(*viewModel)) {
        // The state a field holds now is not a change.
        auto seen = std::make_shared<bool>(false);
        subscriptions_.push_back(
            ownedSubscription(field->onWidgetChanged([weak, seen](const WidgetStatePtr&) {
                // `std::exchange` returns the old flag: the first call gets false, leaves true
                // behind and returns; the second gets true and sends the intent.
                if (!std::exchange(*seen, true))
                    return;
                if (auto address = weak.lock())
                    address->onIntent(widget::address::UpdateSingleValue::instance());
            })));
    }
}

void AddressViewModelDelegate::updateSingleValue(WidgetViewModel& viewModel,
                                                 const StateUpdate& update) {
    WidgetStatePtr state = viewModel.state();
    const AddressState& address = addressOf(state);
    std::string line;
    for (const std::shared_ptr<FieldWidget>& field : addressFields(viewModel)) {
        // A field without a part is skipped before the separator is added: "Main St", an empty
        // field and "Boston" give "Main St, Boston".
        std::optional<std::string> part = partOf(*field, address.value);
        if (!part)
            continue;
        if (!line.empty())
            line += ", ";
        line += *part;
    }
    update(address.with([&](AddressState& copy) { copy.commaSeparatedValue = std::move(line); }));
}

// ---- location ----

bool LocationViewModelDelegate::canHandle(const Intent& intent) const {
    return intent.as<widget::location::Family>() != nullptr;
}

Task<void> LocationViewModelDelegate::handle(std::shared_ptr<WidgetViewModel> viewModel,
                                             IntentPtr intent, StateUpdate update) {
    const auto* set = intent->as<widget::location::SetCoordinates>();
    if (!set)
        co_return;
    WidgetStatePtr state = viewModel->state();
    const auto* location = dynamic_cast<const LocationState*>(state.get());
    if (!location)
        throw IllegalStateException("The location delegate serves locations only");
    // Equal coordinates end the work before anything is touched, so choosing the same place
    // neither marks the field as edited nor informs the host.
    if (location->coordinates == set->coordinates)
        co_return;
    FieldSubState& field = viewModel->internalState().requireField();
    // A change while the field has focus counts as an edit; without focus the earlier mark is
    // kept. A read-only location ends up unmarked either way: dirty false and focused true give
    // true when editable, false when read-only.
    field.dirty = (field.dirty || field.focused) && !location->readOnly;
    update(location->with([&](LocationState& copy) { copy.coordinates = set->coordinates; }));
    if (set->propagate)
        viewModel->hostViewModel()->onIntent(
            std::make_shared<widgethost::ValueChanged>(viewModel->id(), false));
}

// ---- operator ----

bool OperatorFieldViewModelDelegate::canHandle(const Intent& intent) const {
    return intent.as<widget::operatorfield::Family>() != nullptr;
}

Task<void> OperatorFieldViewModelDelegate::handle(std::shared_ptr<WidgetViewModel> viewModel,
                                                  IntentPtr intent, StateUpdate update) {
    if (!intent->as<widget::operatorfield::FetchDetails>())
        co_return;
    const auto hasDetails = [&] {
        WidgetStatePtr state = viewModel->state();
        const auto* field = stateAs<OperatorFieldState>(state.get());
        return field && field->details.has_value();
    };
    if (hasDetails() || job_)
        co_return;
    std::shared_ptr<AsyncMutex> mutex = mutex_;
    // The request may have waited here, so the details are looked up again before a fetch is
    // launched.
    AsyncMutex::Guard guard = co_await mutex->lock();
    if (!hasDetails()) {
        // The fetch gets shared pointers to the view model and the delegate, so both last until it
        // ends. If it fails inside `launch`, its `job_.reset()` has already run, and storing the
        // finished job afterwards would block later requests.
        std::shared_ptr<Job> job = viewModel->launch(fetch(viewModel, shared_from_this(), update));
        // A fetch that failed at once is no fetch to wait for.
        if (!job->isCompleted() || hasDetails())
            job_ = std::move(job);
    }
}

Task<void> OperatorFieldViewModelDelegate::fetch(
    std::shared_ptr<WidgetViewModel> viewModel,
    std::shared_ptr<OperatorFieldViewModelDelegate> self, StateUpdate update) {
    try {
        const std::string operatorId = viewModel->internalState().requireOperator().operatorId;
        std::shared_ptr<FetchOperatorDetails> useCase =
            viewModel->useCases()->widget().fetchOperatorDetails();
        Task<OperatorDetails> fetching = useCase->invoke(operatorId);
        OperatorDetails details = co_await std::move(fetching);
        update(copyOperator(*viewModel->state(), {.details = std::move(details)}));
    } catch (...) {
        // A failed fetch shows nothing; the next request tries again.
        self->job_.reset();
        // Cancellation is passed on to the job, while other failures stop here. The reset above
        // comes before this choice, so a new fetch is possible after both.
        if (isCancellation(std::current_exception()))
            throw;
    }
}

}  // namespace orvane::view
