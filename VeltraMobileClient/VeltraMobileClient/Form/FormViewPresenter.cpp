/*
 * Turns the engine's form states, errors and one-shot effects into what the shared drawer shows,
 * and passes taps and close requests back to the engine. A rendered state is subscribed to first;
 * its loading flag then presents the form screen, its ready form fills that screen, and its errors
 * become a banner or a toast. Closing goes through one stored decision: a close request from the
 * drawer stores it, then either the discard alert's Cancel answers false or the dismissal answers
 * true. Each dismissal also swaps in a new form screen, so code that runs later must hold the
 * screen it started with.
 */
#include "VeltraMobileClient/VeltraMobileClient/Form/FormViewPresenter.h"

#include "Orvane/Engine/Contract/ScreenModels.h"
#include "Orvane/Widgets/Model/Widget.h"
#include "Platform/Foundation/Dispatch.h"
#include "Platform/UIKit/UIAlertController.h"
#include "VeltraMobileClient/VeltraMobileClient/Form/FormErrorCell.h"
#include "VeltraMobileClient/VeltraMobileClient/Navigation/OrvaneLayout.h"
#include "VeltraMobileClient/VeltraMobileClient/Navigation/OrvaneLayoutPresenter.h"
#include "VeltraMobileClient/VeltraMobileClient/Theme/VKTToastCoordinator.h"
#include "VeltraMobileClient/VeltraMobileClient/UI/ErrorViewPresenter.h"
#include "VeltraMobileSDK/Sources/Core/VKTAlertOperation.h"
#include "VeltraMobileSDK/Sources/Core/VKTLocalization.h"
#include "VeltraMobileSDK/Sources/Core/VKTLog.h"
#include "VeltraMobileSDK/Sources/Core/VKTOperationQueue.h"

namespace {

using orvane::view::ActionIcon;

// The drawer counts its form screens as forms: they stay when it closes its other screens.
void registerFormScreens() {
    // The initializer of a function-local static runs once per process, so further presenters do
    // not set the test again.
    static const bool registered = [] {
        DrawerViewController::setFormScreenTest([](const UIViewController& controller) {
            return dynamic_cast<const FormViewController*>(&controller) != nullptr;
        });
        return true;
    }();
    (void)registered;
}

// A null cause gives false, so a caller that got true may dereference the cause.
bool isCommunication(const orvane::OrvaneExceptionPtr& cause) {
    return cause && dynamic_cast<const orvane::OrvaneException::Communication*>(cause.get());
}

}  // namespace

std::shared_ptr<FormViewPresenter> FormViewPresenter::make() {
    return std::make_shared<FormViewPresenter>();
}

FormViewPresenter::FormViewPresenter()
    : formViewController_(FormViewController::make()), operationQueue_(VKTOperationQueue::make()) {
    registerFormScreens();
}

FormViewPresenter::~FormViewPresenter() = default;

// Null means either that nothing was rendered yet or that the last state is of another kind;
// callers treat both as not ready.
std::shared_ptr<orvane::FormModelReady> FormViewPresenter::readyState() const {
    return std::dynamic_pointer_cast<orvane::FormModelReady>(state());
}

void FormViewPresenter::render(const orvane::FormState& state) {
    if (!state)
        return;
    // The subscriptions live as long as the state, so they hold the presenter weakly and do
    // nothing once it is gone. Getting the weak pointer needs a presenter already owned by a
    // shared pointer, as make() creates it.
    std::weak_ptr<FormViewPresenter> weak = shared_from_this();
    // The engine keeps the subscriptions with the state.
    (void)state->subscribeError([weak](const std::optional<orvane::OrvaneError>& error) {
        if (auto presenter = weak.lock())
            presenter->handleModelError(error);
    });
    (void)state->subscribeLoading([weak](const bool& loading) {
        if (auto presenter = weak.lock())
            presenter->handleModelLoading(loading);
    });
    if (auto ready = std::dynamic_pointer_cast<orvane::FormModelReady>(this->state())) {
        formViewController_->render(*ready);
        return;
    }
    // A state that is not ready but still loading is left alone here, because its loading
    // subscription presents the drawer.
    if (!state->loading())
        dismiss();
}

void FormViewPresenter::handleModelLoading(bool loading) {
    // The block holds the presenter strongly, so it is still alive when the main queue gets to it.
    // The form screen is looked up when the block runs, not when it is queued.
    auto self = shared_from_this();
    DispatchQueue::main()->async([self, loading] { self->setLoading(loading); });
}

void FormViewPresenter::setLoading(bool loading) {
    // The local copy ties the completion below to the screen that was presented, even if dismiss()
    // has replaced the member by then.
    const auto controller = formViewController_;
    controller->setLoading(loading);
    controller->updateLoadingState();
    if (!loading)
        return;
    // The placeholder is set only when there is no title, so a form that loads again keeps its
    // own.
    if (!controller->title())
        controller->setTitle(VKTLocalizedString("In progress..."));
    std::weak_ptr<FormViewPresenter> weak = shared_from_this();
    const auto& drawer = DrawerViewController::shared();
    drawer->requestPresentation(controller, true, [weak, controller](bool presented) {
        auto presenter = weak.lock();
        if (!presented || !presenter)
            return;
        const auto& shared = DrawerViewController::shared();
        // The links are made only once the drawer has accepted the screen: taps then go from the
        // drawer to the form screen and from there to this presenter. A refused presentation
        // leaves the drawer's current delegate in place.
        controller->setDelegate(presenter);
        controller->setDrawerViewController(shared);
        shared->setDelegate(controller);
    });
}

void FormViewPresenter::apply(const OrvaneFormEffect& effect) {
    if (const auto* success = std::get_if<orvane::FormEffectSuccess>(&effect)) {
        VKTToastCoordinator::shared()->show(
            success->message.value_or(VKTLocalizedString("Successfully submitted!")), nullptr);
    } else if (const auto* confirm = std::get_if<orvane::FormEffectConfirmClose>(&effect)) {
        confirmClose(confirm->confirmTask);
    } else if (std::holds_alternative<orvane::FormEffectSubmitFailedUploadingInProgress>(effect)) {
        VKTToastCoordinator::shared()->show(
            VKTLocalizedString(
                "Please wait until the upload is complete or delete the attachment."),
            formViewController_->view());
    }
}

void FormViewPresenter::confirmClose(const OrvaneFormTask& confirmTask) {
    auto presenter = layoutPresenter();
    auto layout = presenter ? presenter->layout() : nullptr;
    if (!layout) {
        VKTLogWarning(
            "Received the ShowCloseConfirmation effect when the form presenter in "
            "unexpected state.");
        return;
    }
    // With the drawer already dismissed there is no form left to return to, so the task is
    // dispatched without asking.
    if (DrawerViewController::shared()->state() == DrawerViewController::State::dismissed) {
        VKTLogDebug("Received the ShowCloseConfirmation effect when the form already dismissed.");
        dispatch(confirmTask);
        return;
    }
    auto alert = layout->createAlertOperation(
        VKTLocalizedString("Unsaved changes"),
        VKTLocalizedString("You are about to discard your unsaved changes."),
        UIAlertController::Style::alert);
    std::weak_ptr<FormViewPresenter> weak = shared_from_this();
    alert->addAction(VKTLocalizedString("Discard"), UIAlertAction::Style::destructive,
                     [weak, confirmTask](const std::shared_ptr<VKTAlertOperation>&) {
                         // Discarding does not answer the drawer here; a waiting decision stays
                         // stored until dismiss() answers it with true.
                         if (auto self = weak.lock())
                             self->dispatch(confirmTask);
                     });
    alert->addAction(VKTLocalizedString("Cancel"), UIAlertAction::Style::cancel,
                     [weak](const std::shared_ptr<VKTAlertOperation>&) {
                         auto self = weak.lock();
                         if (!self)
                             return;
                         // The decision is moved out before the call, so it is answered from a
                         // local. If the drawer did not start the close, none is stored and Cancel
                         // just leaves the form open.
                         if (auto decision = std::move(self->pendingDismissDecision_))
                             decision(false);
                     });
    operationQueue_->addOperation(alert);
}

void FormViewPresenter::dismiss() {
    // When the drawer is waiting for an answer, true lets it finish its own close. Otherwise it is
    // closed from here, but only if this form is among its children, so a drawer holding other
    // screens stays open.
    if (auto decision = std::move(pendingDismissDecision_)) {
        decision(true);
    } else {
        const auto& drawer = DrawerViewController::shared();
        const auto& children = drawer->children();
        if (std::find(children.begin(), children.end(), formViewController_) != children.end())
            drawer->close();
    }
    // The next form starts on a new screen, without the title, content or banner of the last one.
    formViewController_ = FormViewController::make();
}

void FormViewPresenter::destroy() {
    VKTLogDebug("FormViewPresenter is being destroyed.");
    dismiss();
}

void FormViewPresenter::handleModelError(const std::optional<orvane::OrvaneError>& error) {
    if (!error) {
        formViewController_->errorCell()->removeFromSuperview();
        return;
    }
    const bool ready = readyState() != nullptr;
    // Only communication failures are handled here. An unexpected error with another cause, or
    // with none, falls through to the general message at the end.
    if (const auto* unexpected = error->unexpected();
        unexpected && isCommunication(unexpected->cause)) {
        // The error view's text: a server that answered with a failure is no lost connection.
        const std::string text = VKTErrorViewConfig(*unexpected->cause, nullptr).message;
        if (ready) {
            VKTToastCoordinator::shared()->show(text, formViewController_->view());
        } else {
            // Without a ready form there is nothing to keep on screen, so the drawer goes first
            // and the toast is shown without the form's view.
            dismiss();
            VKTToastCoordinator::shared()->show(text, nullptr);
        }
        return;
    }
    if (error->validation()) {
        formViewController_->showError(*error);
        return;
    }
    if (const auto* processing = error->processing()) {
        if (ready) {
            formViewController_->showError(*error);
        } else {
            dismiss();
            VKTToastCoordinator::shared()->show(processing->title, nullptr);
        }
        return;
    }
    VKTLogError("FormViewPresenter", [&] { return "Unexpected error: " + error->toString(); });
    dismiss();
    VKTToastCoordinator::shared()->show(
        VKTLocalizedString("There's been an error") + ". " +
            VKTLocalizedString("Contact your administrator for more information."),
        nullptr);
}

void FormViewPresenter::formViewControllerDidTapPrimaryAction(FormViewController&) {
    const auto ready = readyState();
    if (!ready || !ready->header())
        return;
    const auto& actions = ready->header()->state()->actions;
    if (actions.empty())
        return;
    if (const auto* icon = std::get_if<ActionIcon>(&actions.front()))
        ready->header()->runAction(icon->id);
}

void FormViewPresenter::formViewControllerDidTapSecondaryAction(FormViewController& controller,
                                                                DrawerActionButton& button) {
    const auto ready = readyState();
    auto drawer = controller.drawerViewController();
    if (!ready || !ready->header() || !drawer)
        return;
    const auto header = ready->header();
    const auto& actions = header->state()->actions;
    // The first action is the primary button, so collecting starts at index 1, and one entry that
    // is not an icon action cancels the whole tap. For example, three icon actions give a sheet
    // with the last two, while two icon actions run the second at once.
    std::vector<ActionIcon> secondary;
    for (std::size_t i = 1; i < actions.size(); ++i) {
        const auto* icon = std::get_if<ActionIcon>(&actions[i]);
        if (!icon)
            return;
        secondary.push_back(*icon);
    }
    if (secondary.empty())
        return;
    if (secondary.size() == 1) {
        header->runAction(secondary.front().id);
        return;
    }
    auto sheet = VKTAlertOperation::make(VKTLocalizedString("Actions"), std::nullopt,
                                         UIAlertController::Style::actionSheet, drawer);
    for (const auto& action : secondary) {
        // The id is captured by value because the handler runs after this function's list is gone.
        sheet->addAction(VKTLocalizedString(action.label), UIAlertAction::Style::defaultStyle,
                         [header, id = action.id](const std::shared_ptr<VKTAlertOperation>&) {
                             header->runAction(id);
                         });
    }
    sheet->addAction(VKTLocalizedString("Cancel"), UIAlertAction::Style::cancel);
    if (auto popover = sheet->popoverPresentationController()) {
        // A view's frame is in its superview's coordinates, so the superview has to be the source
        // view for the popover to point at the button.
        popover->setSourceView(button.superview());
        popover->setSourceRect(button.frame());
    }
    operationQueue_->addOperation(sheet);
}

void FormViewPresenter::formViewControllerShouldDismiss(FormViewController&,
                                                        UniqueFunction<void(bool)> decision) {
    // The decision must be stored before the back action or dismiss() runs, since both may lead to
    // code that looks for it. With a back action the drawer keeps waiting until that outcome is
    // known; without one, dismiss() answers true immediately.
    pendingDismissDecision_ = std::move(decision);
    const auto ready = readyState();
    if (ready && ready->backAction()) {
        ready->backAction()->click();
        return;
    }
    dismiss();
}

void FormViewPresenter::formViewControllerDidTapButtonOf(FormViewController&,
                                                         const orvane::OrvaneError& error) {
    // Errors that are not processing errors, or whose button is absent or not clickable, are
    // ignored.
    if (const auto* processing = error.processing(); processing && processing->button)
        if (auto* clickable = dynamic_cast<orvane::Clickable*>(processing->button.get()))
            clickable->click();
}
