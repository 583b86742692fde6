/*
 * Brings two streams together on the main executor: stack values published through newState() and
 * the application's lifecycle. The first react() applies the cause of a stack change to the
 * binders concerned, and the second applies a lifecycle value to the shell, the form and the
 * stacked binders. They share reacted_ and reactedLifecycle_, through which each knows how far the
 * other has come. When the lifecycle ends, an empty value is published and the stack stream
 * completes.
 */
#include "Orvane/Application/Controller/BindersStateHolder.h"

#include "Orvane/Host/Logger.h"
#include "Orvane/Runtime/Exceptions.h"
#include "Orvane/Runtime/UncaughtErrors.h"
#include "Platform/Foundation/Overloaded.h"
#include "Platform/Foundation/SequenceChecker.h"

namespace orvane {
namespace {

std::string text(const BinderPtr& binder) {
    return binder ? binder->toString() : "null";
}

}  // namespace

// Subscribing has to wait until make_shared has returned, since the callbacks are built on
// weak_from_this().
std::shared_ptr<BindersStateHolder> BindersStateHolder::make(
    StackBinderFactory& factory, std::shared_ptr<LifecycleSubject> lifecycle,
    ExecutorPtr mainExecutor) {
    auto applicationShell = factory.applicationShell();
    auto form = factory.form();
    auto holder = std::make_shared<BindersStateHolder>(
        Token{}, std::move(lifecycle), std::move(applicationShell), std::move(form));
    holder->subscribe(std::move(mainExecutor));
    return holder;
}

// The subject starts with an empty value and the Init cause, so state() has an answer before the
// first screen is added.
BindersStateHolder::BindersStateHolder(
    Token, std::shared_ptr<LifecycleSubject> lifecycle,
    std::shared_ptr<ApplicationShellStackBinder> applicationShell,
    std::shared_ptr<FormStackBinder> form)
    : lifecycle_(std::move(lifecycle)),
      applicationShell_(std::move(applicationShell)),
      form_(std::move(form)),
      stateSubject_(NewState{std::make_shared<const BinderState>(), Init{}}) {}

BindersStateHolder::~BindersStateHolder() {
    stateSubscription_.unsubscribe();
    lifecycleSubscription_.unsubscribe();
}

// The callbacks hold weak pointers because the holder owns stateSubject_; a strong one would keep
// the holder alive through its own subject. A callback that is still queued when the holder dies
// finds nothing to lock and does nothing.
void BindersStateHolder::subscribe(ExecutorPtr mainExecutor) {
    std::weak_ptr<BindersStateHolder> weak = weak_from_this();
    stateSubscription_ = stateSubject_.subscribe(
        [weak](const NewState& newState) {
            if (auto self = weak.lock())
                self->react(newState);
        },
        mainExecutor);
    lifecycleSubscription_ =
        lifecycle_->subscribe(Observer<LifecycleState>{[weak](const LifecycleState& value) {
                                                           if (auto self = weak.lock())
                                                               self->react(value);
                                                       },
                                                       [weak](std::exception_ptr error) {
                                                           // An error ends the lifecycle just as completion
                                                           // does, so the stacks are cleared in both cases.
                                                           reportUncaughtError(error);
                                                           if (auto self = weak.lock())
                                                               self->onLifecycleEnded();
                                                       },
                                                       [weak] {
                                                           if (auto self = weak.lock())
                                                               self->onLifecycleEnded();
                                                       }},
                              mainExecutor);
}

std::shared_ptr<const BinderState> BindersStateHolder::state() const {
    // Once the application is destroyed the stacks are forgotten.
    try {
        // value() throws once the subject has completed. Callers then get an empty value instead
        // of null and need no check of their own.
        return stateSubject_.value().state;
    } catch (const IllegalStateException&) {
        return std::make_shared<const BinderState>();
    }
}

void BindersStateHolder::newState(BinderState state,
                                  const std::function<Cause(BinderPtr previousVisible)>& cause) {
    // Must be read before onNext(), which replaces the value. Afterwards the binder that has to be
    // hidden could no longer be told from the new one.
    BinderPtr previousVisible = this->state()->visible();
    stateSubject_.onNext(
        NewState{std::make_shared<const BinderState>(std::move(state)), cause(previousVisible)});
}

void BindersStateHolder::onLifecycleEnded() {
    // The empty value goes out before completion, so reacted_ lets go of the old binders too. Its
    // Init cause passes the check in react() because the stacks are empty.
    stateSubject_.onNext(NewState{std::make_shared<const BinderState>(), Init{}});
    stateSubject_.onComplete();
}

bool BindersStateHolder::started() const {
    return reactedLifecycle_ == LifecycleState::STARTED;
}

// Moves visibility from one binder to the other, hiding the old before showing the new.
// `previousHidden` is for a removal, where the old binder has already been hidden and destroyed
// and must not be called again.
void BindersStateHolder::updateVisibility(const BinderPtr& previous, const BinderPtr& next,
                                          bool previousHidden) {
    // Equal binders mean the change happened behind the visible screen. Before STARTED nothing is
    // shown at all; the STARTED reaction later shows whatever is visible then.
    if (previous == next || !started())
        return;
    if (previous && !previousHidden)
        previous->onHide();
    if (next)
        next->onShow();
}

void BindersStateHolder::react(const NewState& newState) {
    veltra::checkOnMainThread();
    // Set before the binders are called, so a screen whose reaction fails still counts as present
    // and receives later lifecycle calls.
    reacted_ = newState.state;
    const BinderState& state = *newState.state;
    // A failing reaction is reported to the shell; the next value is still reacted to, so one bad
    // binder cannot leave every later screen uncreated.
    try {
        std::visit(Overloaded{[&](const Init&) {
                                  if (!state.empty() || state.visible())
                                      throw IllegalStateException("Binders are already configured");
                              },
                              [&](const Creation& creation) {
                                  // A new binder is brought to the stage the others have reached.
                                  // In PREINIT nothing is called, because the CREATED reaction
                                  // will create it with the rest; doing it here as well would
                                  // create it twice.
                                  switch (reactedLifecycle_) {
                                      case LifecycleState::PREINIT:
                                          break;
                                      case LifecycleState::CREATED:
                                      case LifecycleState::STOPPED:
                                          creation.binder->onCreate();
                                          break;
                                      case LifecycleState::STARTED:
                                          creation.binder->onCreate();
                                          creation.binder->onStart();
                                          break;
                                      case LifecycleState::DESTROYED:
                                          throw IllegalStateException("Application is destroyed");
                                  }
                                  // For example, with A visible and started, adding B on top gives
                                  // B onCreate, B onStart, A onHide, B onShow. If B went to a
                                  // hidden stack, the visible binder is still A and neither is
                                  // shown or hidden.
                                  updateVisibility(creation.previousVisible, state.visible(),
                                                   false);
                              },
                              [&](const Removal& removal) {
                                  // The hide has to come before onStop() and onDestroy(), so it
                                  // cannot be left to updateVisibility() below. It is skipped for
                                  // a binder that was not the visible one.
                                  if (started() && removal.binder == removal.previousVisible)
                                      removal.binder->onHide();
                                  removal.binder->onStop();
                                  removal.binder->onDestroy();
                                  // With B removed from above A, only A onShow is left to do. Had
                                  // B been on a hidden stack, previous and next would be equal and
                                  // nothing would happen.
                                  updateVisibility(removal.previousVisible, state.visible(), true);
                              },
                              [&](const Change& change) {
                                  updateVisibility(change.previousVisible, state.visible(), false);
                              }},
                   newState.cause);
    } catch (...) {
        const ErrorPtr error = capture(std::current_exception());
        Logger::companion().error("BindersManager",
                                  "Error while applying " + toString(newState.cause), error);
        // No task is passed along, since the failure belongs to a published stack value and not to
        // a request still being handled.
        applicationShell_->reportError(error, std::nullopt);
    }
}

void BindersStateHolder::react(LifecycleState value) {
    veltra::checkOnMainThread();
    // Recorded before any binder is called, so even if one throws, screens created later are
    // brought to the right stage. A throw does skip the remaining calls for this value.
    reactedLifecycle_ = value;
    try {
        // The local pointer keeps this set of stacks alive and unchanged for the whole pass, even
        // if reacted_ is replaced meanwhile.
        const auto state = reacted_;
        const auto all = [&](void (StackBinder::*call)()) {
            state->forEach([call](const BinderPtr& binder) { ((*binder).*call)(); });
        };
        switch (value) {
            case LifecycleState::PREINIT:
                break;
            case LifecycleState::CREATED:
                // The shell and form come up before the stacked binders; stopping and destroying
                // run the other way round.
                applicationShell_->onCreate();
                form_->onCreate();
                all(&StackBinder::onCreate);
                break;
            case LifecycleState::STARTED:
                applicationShell_->onStart();
                form_->onStart();
                all(&StackBinder::onStart);
                // Showing waits until every binder has started. Of the stacked binders only the
                // visible one is shown.
                applicationShell_->onShow();
                if (auto visible = state->visible())
                    visible->onShow();
                break;
            case LifecycleState::STOPPED:
                // The mirror of STARTED: the visible screen and then the shell are hidden while
                // all binders are still started, and only then are they stopped.
                if (auto visible = state->visible())
                    visible->onHide();
                applicationShell_->onHide();
                all(&StackBinder::onStop);
                form_->onStop();
                applicationShell_->onStop();
                break;
            case LifecycleState::DESTROYED:
                all(&StackBinder::onDestroy);
                form_->onDestroy();
                applicationShell_->onDestroy();
                break;
        }
    } catch (...) {
        // Reported; the next lifecycle value is still applied.
        reportUncaughtError(std::current_exception());
    }
}

// Used for the log line of a failed reaction. For the very first root nothing was visible before,
// so the text ends in "previousVisible=null)".
std::string BindersStateHolder::toString(const Cause& cause) {
    return std::visit(Overloaded{[](const Init&) { return std::string("Init"); },
                                 [](const Creation& c) {
                                     return "Creation(binder=" + text(c.binder) +
                                            ", previousVisible=" + text(c.previousVisible) + ")";
                                 },
                                 [](const Removal& r) {
                                     return "Removal(viewId=" + r.viewId.toString() +
                                            ", binder=" + text(r.binder) +
                                            ", previousVisible=" + text(r.previousVisible) + ")";
                                 },
                                 [](const Change& c) {
                                     return "Change(previousVisible=" + text(c.previousVisible) +
                                            ")";
                                 }},
                      cause);
}

}  // namespace orvane
