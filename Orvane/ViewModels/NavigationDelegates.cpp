/*
 * Turns taps on headers, list items, search results, case views and to-do entries into intents for
 * the application or the host. The delegates keep ids and lookup tables and choose the intent by
 * the action id that a tap carries. Following a case works differently: it changes the widget's
 * own state first, asks the server afterwards and may turn the change back, with `follows_`
 * letting one tap finish before the next. A search also publishes state, first that it is loading
 * and then its results.
 */
#include "Orvane/ViewModels/NavigationDelegates.h"

#include "Orvane/Application/Injection/UseCases.h"
#include "Orvane/CaseClient/FormConfigurations.h"
#include "Orvane/Host/Logger.h"
#include "Orvane/Host/OrvaneException.h"
#include "Orvane/Host/ResponseException.h"
#include "Orvane/UseCases/EngineUseCases.h"
#include "Orvane/Widgets/View/Intent.h"
#include "Platform/Foundation/ASCII.h"

namespace orvane::view {

namespace {

void toApplication(WidgetViewModel& viewModel, IntentPtr intent) {
    viewModel.application()->viewModel()->onIntent(intent);
}

// Every follow action with `followed` negated.
std::vector<Action> toggled(const std::vector<Action>& actions) {
    std::vector<Action> out = actions;
    for (Action& action : out) {
        if (auto* follow = std::get_if<ActionFollow>(&action))
            follow->followed = !follow->followed;
    }
    return out;
}

// Applied twice it gives back the follow flags it started with, which is how `follow` undoes a
// failed tap. Both sides of a list item are flipped together, so follow buttons on the left and
// right keep in step.
WidgetStatePtr toggleFollow(const WidgetStatePtr& state) {
    if (const auto* header = dynamic_cast<const HeaderState*>(state.get()))
        return header->with([](HeaderState& copy) { copy.actions = toggled(copy.actions); });
    if (const auto* item = dynamic_cast<const ListItemState*>(state.get()))
        return item->with([](ListItemState& copy) {
            copy.leftActions = toggled(copy.leftActions);
            copy.rightActions = toggled(copy.rightActions);
        });
    throw IllegalStateException("Only headers and list items follow cases");
}

// Shows the new follow state at once and asks the server for it. A conflict (the statuses in
// `conflicts`) means the server already holds the new state: the button stays; any other failure
// turns it back. Either failure reaches the view model's onError.
Task<void> follow(std::shared_ptr<WidgetViewModel> viewModel, StateUpdate update,
                  std::string caseId, bool followed, std::vector<int> conflicts) {
    // `followed` is the state before the tap. With false, the button turns to true here and the
    // server call still gets false. A status listed in `conflicts` leaves the button at true and
    // reports `Conflict(true)`; a 500 turns it back to false and reports `Unexpected`.
    update(toggleFollow(viewModel->state()));
    ErrorPtr error;
    try {
        std::shared_ptr<ToggleFollow> toggle = viewModel->useCases()->common().toggleFollow();
        Task<void> toggling = toggle->invoke(caseId, followed);
        co_await std::move(toggling);
        co_return;
    } catch (const ClientErrorException& failure) {
        // A client error need not carry an HTTP status; without one it counts as unexpected.
        const auto* http = std::get_if<HttpFailure>(&failure.failure());
        if (http && std::find(conflicts.begin(), conflicts.end(), http->code) != conflicts.end())
            error = std::make_shared<OrvaneException::Follow::Conflict>(!followed);
        else
            error = std::make_shared<OrvaneException::Follow::Unexpected>(
                orvaneException(std::current_exception()));
    } catch (const CancellationException&) {
        // Cancellation has a handler of its own ahead of the general one, which would report it to
        // the user's screen as a failed follow.
        throw;
    } catch (...) {
        error = std::make_shared<OrvaneException::Follow::Unexpected>(
            orvaneException(std::current_exception()));
    }
    // This flips the state as it is now and does not put back a saved one, so other changes made
    // to the widget during the request survive.
    if (dynamic_cast<const OrvaneException::Follow::Unexpected*>(error.get()))
        update(toggleFollow(viewModel->state()));
    viewModel->onError(error);
}

// The pointer leads into `actions`, so it is valid while the caller holds the state that owns the
// list. Null means that there is no follow action.
const ActionFollow* firstFollow(const std::vector<Action>& actions) {
    for (const Action& action : actions) {
        if (const auto* found = std::get_if<ActionFollow>(&action))
            return found;
    }
    return nullptr;
}

bool hasFollow(const WidgetStatePtr& state) {
    const auto* header = dynamic_cast<const HeaderState*>(state.get());
    return header && firstFollow(header->actions);
}

// The action with `id`, the left ones first.
const Action* actionWithId(const ListItemState& item, std::int32_t id) {
    // An id found on both sides gives the left action.
    for (const auto* side : {&item.leftActions, &item.rightActions}) {
        for (const Action& action : *side) {
            if (actionId(action) == id)
                return &action;
        }
    }
    return nullptr;
}

}  // namespace

bool CaseHeaderViewModelDelegate::canHandle(const Intent& intent) const {
    return intent.as<RunAction>() || intent.as<Back>();
}

Task<void> CaseHeaderViewModelDelegate::handle(std::shared_ptr<WidgetViewModel> viewModel,
                                               IntentPtr intent, StateUpdate update) {
    if (intent->as<Back>()) {
        toApplication(*viewModel, std::make_shared<application::Remove>(viewModel->id()));
        co_return;
    }
    const auto* run = intent->as<RunAction>();
    // A header without a case id still answers `Back`, but runs no action.
    if (!run || !caseId_)
        co_return;
    if (auto found = actions_.find(run->id); found != actions_.end()) {
        toApplication(*viewModel,
                      std::make_shared<application::RunCaseAction>(viewModel->id(), found->second));
        co_return;
    }
    // An id missing from `actions_` is taken as a tap on the follow button, whatever its number,
    // if the header has one. The check comes before the lock, so a tap without a follow button
    // does not wait for it.
    if (!hasFollow(viewModel->state()))
        co_return;
    // A tap follows from what the taps before it left.
    std::shared_ptr<AsyncMutex> follows = follows_;
    // The guard is held until the server has answered. Two quick taps on a case not yet followed
    // run one after the other: the first goes from false to true, the second then reads true and
    // asks for the way back.
    AsyncMutex::Guard guard = co_await follows->lock();
    WidgetStatePtr state = viewModel->state();
    const auto* header = dynamic_cast<const HeaderState*>(state.get());
    const ActionFollow* button = header ? firstFollow(header->actions) : nullptr;
    // The header may have lost its follow button while this tap waited.
    if (!button)
        co_return;
    // For a header, 404 counts as a conflict beside 409, so the button keeps its new state on
    // either.
    Task<void> following = follow(viewModel, update, *caseId_, button->followed, {404, 409});
    co_await std::move(following);
}

// The flag is worked out from the response once, here, and `Back` hands it on when the form
// closes.
FormHeaderViewModelDelegate::FormHeaderViewModelDelegate(const ZTCaseResponse& response,
                                                         std::map<std::int32_t, FormTask> tasks)
    : tasks_(std::move(tasks)), inCaseStage_(inCreateStage(response)) {}

bool FormHeaderViewModelDelegate::canHandle(const Intent& intent) const {
    return intent.as<RunAction>() || intent.as<Back>();
}

Task<void> FormHeaderViewModelDelegate::handle(std::shared_ptr<WidgetViewModel> viewModel,
                                               IntentPtr intent, StateUpdate) {
    if (intent->as<Back>()) {
        toApplication(*viewModel, std::make_shared<application::CloseForm>(inCaseStage_));
    } else if (const auto* run = intent->as<RunAction>()) {
        // An id without a task is ignored.
        if (auto found = tasks_.find(run->id); found != tasks_.end())
            toApplication(*viewModel, std::make_shared<application::RunForm>(found->second));
    }
    // This makes the method a coroutine although it awaits nothing; without it the body would have
    // to return a `Task` itself.
    co_return;
}

bool ListItemViewModelDelegate::canHandle(const Intent& intent) const {
    return intent.as<Click>() || intent.as<RunAction>();
}

Task<void> ListItemViewModelDelegate::handle(std::shared_ptr<WidgetViewModel> viewModel,
                                             IntentPtr intent, StateUpdate update) {
    if (intent->as<Click>()) {
        // The assignment goes before the case: with both ids a click opens the assignment, with
        // the case id alone it opens the case.
        if (!caseId_) {
            Logger::companion().debug("ListItemViewModelDelegate",
                                      "caseId is null, skipping onClick");
        } else if (assignmentId_) {
            toApplication(*viewModel,
                          std::make_shared<application::OpenAssignment>(*caseId_, *assignmentId_));
        } else {
            toApplication(*viewModel, std::make_shared<application::OpenCase>(*caseId_));
        }
        co_return;
    }
    const auto* run = intent->as<RunAction>();
    if (!run || !caseId_)
        co_return;
    WidgetStatePtr state = viewModel->state();
    const auto* item = dynamic_cast<const ListItemState*>(state.get());
    if (!item)
        co_return;
    // The id must belong to an action the item shows now; otherwise nothing runs, even if
    // `actions_` has an entry for it.
    const Action* chosen = actionWithId(*item, run->id);
    if (!chosen)
        co_return;
    if (std::holds_alternative<ActionFollow>(*chosen)) {
        const std::int32_t id = run->id;
        // A tap follows from what the taps before it left.
        std::shared_ptr<AsyncMutex> follows = follows_;
        AsyncMutex::Guard guard = co_await follows->lock();
        // `chosen` belongs to the state from before the wait, and its flag may be out of date by
        // now, so the action is looked up again by its id.
        WidgetStatePtr now = viewModel->state();
        const auto* current = dynamic_cast<const ListItemState*>(now.get());
        const Action* action = current ? actionWithId(*current, id) : nullptr;
        const auto* button = action ? std::get_if<ActionFollow>(action) : nullptr;
        if (!button)
            co_return;
        // Just 409 is a conflict here: a 404 turns the button back, unlike in the case header.
        Task<void> following = follow(viewModel, update, *caseId_, button->followed, {409});
        co_await std::move(following);
        co_return;
    }
    auto named = actions_.find(run->id);
    if (named == actions_.end())
        co_return;
    const std::string& name = named->second;
    // Names are compared without regard to ASCII case, so "OPENASSIGNMENT" also opens the
    // assignment. A name that matches neither goes to the application unchanged, as an action on
    // the case.
    if (equalsIgnoringASCIICase(name, "openWorkByHandle")) {
        toApplication(*viewModel, std::make_shared<application::OpenCase>(*caseId_));
    } else if (equalsIgnoringASCIICase(name, "openAssignment")) {
        // An action that names the assignment throws without its id, whereas a click falls back to
        // opening the case.
        if (!assignmentId_)
            throw IllegalArgumentException(kRequiredValueWasNull);
        toApplication(*viewModel,
                      std::make_shared<application::OpenAssignment>(*caseId_, *assignmentId_));
    } else {
        toApplication(*viewModel, std::make_shared<application::OpenAction>(*caseId_, name));
    }
}

bool SearchViewModelDelegate::canHandle(const Intent& intent) const {
    return intent.as<widget::search::Family>() != nullptr;
}

Task<void> SearchViewModelDelegate::handle(std::shared_ptr<WidgetViewModel> viewModel,
                                           IntentPtr intent, StateUpdate update) {
    if (const auto* click = intent->as<widget::search::ClickResult>()) {
        toApplication(*viewModel, std::make_shared<application::OpenCase>(click->id));
        co_return;
    }
    const auto* filter = intent->as<widget::search::Filter>();
    if (!filter)
        co_return;
    // Starts from the current state on each call and stores the filters of this search. Without
    // results the earlier ones stay, while an empty vector clears them.
    const auto publish = [&](bool loading,
                             std::optional<std::vector<SearchViewState::Result>> results) {
        WidgetStatePtr state = viewModel->state();
        // The cast does not check the type, so the delegate has to be attached to a search view.
        const auto& search = static_cast<const SearchViewState&>(*state);
        update(search.with([&](SearchViewState& copy) {
            copy.loading = loading;
            copy.filters = filter->filters;
            if (results)
                copy.results = std::move(*results);
        }));
    };
    // The earlier results stay in the state while the new search runs.
    publish(true, std::nullopt);
    std::shared_ptr<SearchResult> search = viewModel->useCases()->widget().searchResult();
    std::vector<SearchViewState::Result> results;
    try {
        Task<std::vector<SearchViewState::Result>> searching =
            search->invoke(filter->phrase, filter->filters);
        results = co_await std::move(searching);
    } catch (...) {
        // A failed search does not leave the screen loading.
        publish(false, std::nullopt);
        // The failure goes on to the caller once the indicator is off; a cancelled search takes
        // the same way.
        throw;
    }
    publish(false, std::move(results));
}

bool CaseViewModelDelegate::canHandle(const Intent& intent) const {
    return intent.as<widget::caseview::Family>() != nullptr;
}

Task<void> CaseViewModelDelegate::handle(std::shared_ptr<WidgetViewModel> viewModel,
                                         IntentPtr intent, StateUpdate) {
    // The action is put together from the stored name, case id and action id. Without a case id,
    // `Edit` does nothing.
    if (intent->as<widget::caseview::Edit>() && caseId_)
        toApplication(*viewModel,
                      std::make_shared<application::RunCaseAction>(
                          viewModel->id(), FormActionCaseAction(FormActionCaseWide{
                                               editActionName_, *caseId_, editActionId_})));
    co_return;
}

bool TodoViewModelDelegate::canHandle(const Intent& intent) const {
    return intent.as<widget::todo::Family>() != nullptr;
}

Task<void> TodoViewModelDelegate::handle(std::shared_ptr<WidgetViewModel> viewModel,
                                         IntentPtr intent, StateUpdate) {
    const auto* click = intent->as<widget::todo::ClickAction>();
    if (!click)
        co_return;
    const TodoSubState& todo = viewModel->internalState().requireTodo();
    // The two lookups are independent: an id in both tables sends two intents, the child case to
    // the application first and then the assignment to the host. An id in neither sends nothing.
    if (const IntentPtr* childCase = todo.childCaseIntents.get(click->actionId))
        toApplication(*viewModel, *childCase);
    if (const IntentPtr* assignment = todo.assignmentIntents.get(click->actionId))
        viewModel->hostViewModel()->onIntent(*assignment);
}

}  // namespace orvane::view
