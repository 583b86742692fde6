/*
 * Builds the form screen from an engine state and keeps it usable while the keyboard, the picker
 * board and the drawer change around it. render clears the view, sets the instructions and has
 * buildForm put the root cell into a new scroll view; showError can place its banner only after
 * that. Keyboard and picker board share the scroll view's bottom inset, and the app-wide animation
 * switch also tells their handlers that one is replacing the other, so those handlers belong
 * together. Taps on the drawer's actions end editing before they reach the delegate.
 */
#include "VeltraMobileClient/VeltraMobileClient/Form/FormViewController.h"

#include "Orvane/Engine/Contract/ScreenModels.h"
#include "Orvane/Widgets/Model/Widget.h"
#include "Platform/Foundation/Dispatch.h"
#include "Platform/Foundation/MainThread.h"
#include "Platform/Foundation/Precondition.h"
#include "Platform/UIKit/UIGestureRecognizer.h"
#include "Platform/UIKit/UIKeyboard.h"
#include "Platform/UIKit/UIScrollView.h"
#include "VeltraMobileClient/VeltraMobileClient/Form/FormAdditionalInfoView.h"
#include "VeltraMobileClient/VeltraMobileClient/Form/FormAutocompleteCell.h"
#include "VeltraMobileClient/VeltraMobileClient/Form/FormCellFactory.h"
#include "VeltraMobileClient/VeltraMobileClient/Form/FormContainerCell.h"
#include "VeltraMobileClient/VeltraMobileClient/Form/FormErrorCell.h"
#include "VeltraMobileClient/VeltraMobileClient/Form/FormPickerBoard.h"
#include "VeltraMobileClient/VeltraMobileClient/Theme/MobileTheme.h"
#include "VeltraMobileClient/VeltraMobileClient/Theme/ViewLayout.h"
#include "VeltraMobileClient/VeltraMobileClient/UI/FormHelpers.h"
#include "VeltraMobileSDK/Sources/Core/VKTLocalization.h"
#include "VeltraMobileSDK/Sources/Core/VKTLog.h"
#include "VeltraMobileSDK/Sources/Core/VKTPrecondition.h"
#include "VeltraMobileSDK/Sources/ViewComponents/IconFontResolver.h"

namespace {

using orvane::view::Action;
using orvane::view::ActionIcon;

// The reference points into the header's state, so use it at once and do not keep it across a
// state change.
const std::vector<Action>& actionsOf(const orvane::view::HeaderWidget& header) {
    return header.state()->actions;
}

// The actions after the first, when every one of them is an icon action.
std::vector<ActionIcon> trailingIconActions(const orvane::view::HeaderWidget& header) {
    const auto& actions = actionsOf(header);
    std::vector<ActionIcon> icons;
    // With fewer than two actions there is nothing after the first, which belongs to the primary
    // button.
    if (actions.size() < 2)
        return icons;
    for (std::size_t i = 1; i < actions.size(); ++i) {
        const auto* icon = std::get_if<ActionIcon>(&actions[i]);
        if (!icon)
            return {};
        icons.push_back(*icon);
    }
    return icons;
}

}  // namespace

std::shared_ptr<FormViewController> FormViewController::make() {
    return std::make_shared<FormViewController>();
}

FormViewController::FormViewController()
    : errorCell_(FormErrorCell::make()), instructionsView_(std::make_shared<InstructionsView>()) {
    instructionsView_->setAccessibilityIdentifier("vka_form_instructions_label");
    // Zero lines means no limit, so long instructions wrap instead of being cut off.
    instructionsView_->setNumberOfLines(0);
    instructionsView_->setAdjustsFontForContentSizeCategory(true);
}

FormViewController::~FormViewController() = default;

// Made on first use because shared_from_this does not work inside the constructor.
const std::shared_ptr<FormCellFactory>& FormViewController::cellFactory() {
    veltra::checkOnMainThread();
    if (!cellFactory_)
        cellFactory_ =
            FormCellFactory::make(std::static_pointer_cast<FormViewController>(shared_from_this()));
    return cellFactory_;
}

FormActivityIndicator& FormViewController::activityIndicator() {
    veltra::checkOnMainThread();
    if (!activityIndicator_)
        activityIndicator_ = std::make_unique<FormActivityIndicator>(view());
    return *activityIndicator_;
}

FormAdditionalInfoView& FormViewController::additionalInfoPopup() {
    veltra::checkOnMainThread();
    if (!additionalInfoPopup_) {
        // The popup is laid over the drawer's view, not the form's, so this may be called only
        // while the form sits in a drawer.
        auto drawer = VKTRequireNotNull(drawerViewController());
        additionalInfoPopup_ = std::make_unique<FormAdditionalInfoView>(drawer->view());
    }
    return *additionalInfoPopup_;
}

void FormViewController::viewDidLoad() {
    OrvaneViewController::viewDidLoad();
    std::weak_ptr<FormViewController> weak =
        std::static_pointer_cast<FormViewController>(shared_from_this());
    const auto center = NotificationCenter::defaultCenter();
    // Registers one handler and keeps its token in observations_. The notification center holds
    // the closure, so the closure has only a weak pointer to the form and does nothing once the
    // form is gone.
    const auto observe =
        [&](const char* name,
            std::function<void(FormViewController&, const Notification&)> handler) {
            observations_.push_back(center->addObserver(
                name, nullptr,
                [weak, handler = std::move(handler)](const Notification& notification) {
                    if (auto form = weak.lock())
                        handler(*form, notification);
                }));
        };
    observe(
        UIKeyboard::willShowNotification,
        [](FormViewController& form, const Notification& note) { form.keyboardWillShow(note); });
    observe(UIKeyboard::willHideNotification,
            [](FormViewController& form, const Notification&) { form.keyboardWillHide(); });
    observe(UIKeyboard::didHideNotification,
            [](FormViewController& form, const Notification&) { form.keyboardDidHide(); });
    observe(FormPickerBoard::willShowNotification,
            [](FormViewController& form, const Notification& note) { form.pickerWillShow(note); });
    observe(FormPickerBoard::willHideNotification,
            [](FormViewController& form, const Notification&) { form.pickerWillHide(); });
}

// Moves the end of the scrollable content, and the scroll indicators with it, above whatever
// covers the bottom. Before a form is built there is no scroll view and the call changes nothing.
void FormViewController::setScrollInsets(UIEdgeInsets insets) {
    std::weak_ptr<UIScrollView> scroll = scrollView_;
    UIView::animate(0.35, [scroll, insets] {
        if (auto view = scroll.lock()) {
            view->setContentInset(insets);
            view->setScrollIndicatorInsets(insets);
        }
    });
}

// When the keyboard replaces a visible picker board, animations are switched off around the
// change. A pickerWillHide that arrives meanwhile then leaves the insets alone, so the form does
// not drop to the bottom and rise again.
void FormViewController::keyboardWillShow(const Notification& notification) {
    const bool turnsAnimationsOff =
        pickerBoard_ && pickerBoard_->state() == FormPickerBoard::State::shown;
    if (turnsAnimationsOff) {
        UIView::setAnimationsEnabled(false);
        pickerBoard_->hide();
    }
    const auto found = notification.userInfo.find(UIKeyboard::frameEndUserInfoKey);
    // The pointer form of any_cast gives null for another type instead of throwing, so a missing
    // or unexpected frame leaves the insets as they are.
    const auto* frame =
        found == notification.userInfo.end() ? nullptr : std::any_cast<CGRect>(&found->second);
    if (frame) {
        // The keyboard's height includes the strip of the bottom safe area, which is taken off
        // here: a height of 336 with a safe area of 34 gives an inset of 302.
        const CGFloat bottom = frame->size.height - view()->safeAreaInsets().bottom;
        // A zero inset is applied only while animations are on. During a switch between the two
        // inputs it would clear the space that the other one has just claimed.
        if (UIView::areAnimationsEnabled() || bottom != 0)
            setScrollInsets({0, 0, bottom, 0});
    }
    isKeyboardShown_ = true;
    // The switch affects the whole app and may have been turned off here or in
    // cellDidBeginEditing. Left off, it would stop animations on other screens too.
    if (!UIView::areAnimationsEnabled())
        UIView::setAnimationsEnabled(true);
}

void FormViewController::keyboardWillHide() {
    // With animations off, a picker row has taken over from the keyboard and the picker board sets
    // the inset itself, so clearing it here would make the form jump.
    if (UIView::areAnimationsEnabled())
        setScrollInsets({});
    isKeyboardShown_ = false;
}

void FormViewController::keyboardDidHide() {
    // Ends the switch that cellDidBeginEditing began when a picker row took focus while the
    // keyboard was up.
    if (!UIView::areAnimationsEnabled())
        UIView::setAnimationsEnabled(true);
}

void FormViewController::pickerWillShow(const Notification& notification) {
    const auto found = notification.userInfo.find(pickerBoardHeightKey);
    // The height must be stored as a double; any other type reads as null and the notification is
    // ignored.
    const auto* height =
        found == notification.userInfo.end() ? nullptr : std::any_cast<double>(&found->second);
    if (!height)
        return;
    if (UIView::areAnimationsEnabled() || *height != 0)
        setScrollInsets({0, 0, *height, 0});
}

void FormViewController::pickerWillHide() {
    // Animations are off while keyboardWillShow hides the board, and the keyboard's own inset
    // follows there.
    if (UIView::areAnimationsEnabled())
        setScrollInsets({});
}

void FormViewController::setTitle(std::optional<std::string> title) {
    veltra::checkOnMainThread();
    // The form keeps its own copy of the title besides the drawer's. updateLoadingState and
    // showError read it back to replace the progress text, which is written to the drawer alone.
    OrvaneViewController::setTitle(title);
    if (auto drawer = drawerViewController())
        drawer->setTitle(std::move(title));
}

// Outside the create stage the header's title is used as it is. In the create stage, type "Claim",
// id "C-12" and header "Details" give "New Claim (C-12) - Details" before translation, and "New
// Claim - Details" when there is no id.
std::string FormViewController::formTitle(const orvane::FormModelReady& state) {
    const std::string headerTitle = state.header() ? state.header()->state()->title : std::string();
    if (!state.caseInCreateStage())
        return headerTitle;
    const std::string caseType = state.caseTypeName().value_or("");
    if (const auto id = orvane::humanFacingId(state))
        return VKTLocalizedFormat("New %1$@ (%2$@) - %3$@", {caseType, *id, headerTitle});
    return VKTLocalizedFormat("New %1$@ - %2$@", {caseType, headerTitle});
}

std::optional<std::string> FormViewController::primaryActionTitle(
    const orvane::view::HeaderWidget& header) {
    const auto& actions = actionsOf(header);
    if (actions.empty())
        return std::nullopt;
    const auto* icon = std::get_if<ActionIcon>(&actions.front());
    return icon ? std::optional(icon->label) : std::nullopt;
}

// The first action is left to the primary button. Two actions give a button with the second one's
// own label; three give a general "Actions" button with an arrow. If one of the later actions is
// not an icon action, there is no secondary button at all, even when the others would qualify.
std::optional<DrawerHeader::SecondaryActionConfiguration>
FormViewController::secondaryActionConfiguration(const orvane::view::HeaderWidget& header) {
    const auto secondary = trailingIconActions(header);
    if (secondary.empty())
        return std::nullopt;
    if (secondary.size() == 1)
        return DrawerHeader::SecondaryActionConfiguration{
            VKTLocalizedString(secondary.front().label), nullptr, 0};
    // The image is used as a template, so only its shape counts and the tint colour replaces the
    // black. If no icon can be made, the button keeps its title alone.
    auto icon = imageWithVeltraIcon("pi pi-arrow-micro-down", {25, 25}, UIColor::blackColor());
    return DrawerHeader::SecondaryActionConfiguration{
        VKTLocalizedString("Actions"),
        icon ? icon->withRenderingMode(UIImageRenderingMode::alwaysTemplate) : nullptr, -10};
}

void FormViewController::enableHeaderButtons(bool enabled) {
    auto drawer = drawerViewController();
    if (!drawer)
        return;
    drawer->header()->primaryActionButton()->setEnabledUpdatingBorder(enabled);
    // The secondary button exists only when the header's actions call for one, whereas the primary
    // button is used without a check.
    if (const auto& secondary = drawer->header()->secondaryActionButton())
        secondary->setEnabledUpdatingBorder(enabled);
}

void FormViewController::hideActivityIndicator() {
    if (activityIndicator_)
        activityIndicator_->hide();
}

// Each render throws the old rows away and builds new ones. Only the banner, the instructions view
// and the helpers held by the form outlive it, so nothing should keep a pointer to a row across
// renders.
void FormViewController::render(const orvane::FormModelReady& state) {
    veltra::checkOnMainThread();
    setTitle(formTitle(state));
    if (auto drawer = drawerViewController()) {
        enableHeaderButtons(true);
        if (drawer->state() == DrawerViewController::State::collapsed)
            drawer->toggle();
        const auto& primary = drawer->header()->primaryActionButton();
        const auto title = state.header() ? primaryActionTitle(*state.header()) : std::nullopt;
        primary->setTitle(VKTLocalizedString(title.value_or("")), UIControlState::normal);
        primary->setHidden(false);
        drawer->setSecondaryActionConfiguration(
            state.header() ? secondaryActionConfiguration(*state.header()) : std::nullopt);
    }
    // The handler was made for the old scroll view; buildForm makes another for the new one.
    scrollHandler_.reset();
    // The banner sits inside the scroll view, so the loop below, which detaches only direct
    // subviews, would miss it. showError would then take it for already placed and not add it to
    // the new form.
    errorCell_->removeFromSuperview();
    // Removing a view changes the list being walked, so the loop runs over a copy.
    for (const auto& subview : std::vector(view()->subviews()))
        subview->removeFromSuperview();
    // This also clears the indicator's stored view. Without it the next show() would return early,
    // believing the spinner was still on screen.
    hideActivityIndicator();
    // The instructions must be in the view before buildForm, which ties the scroll view's top to
    // their bottom edge.
    setInstructions(state.instructions());
    buildForm(state.rootWidget());
}

void FormViewController::setInstructions(const std::optional<std::string>& instructions) {
    // render has just detached the view, and its constraints have to be made afresh; if it is
    // still attached, a second set would be added to the first.
    if (!instructionsView_->superview()) {
        ::addSubview(*view(), instructionsView_, {}, {},
                     {Constraint::equal(NSLayoutAttribute::top),
                      Constraint::equal(NSLayoutAttribute::leading, 16),
                      Constraint::equal(NSLayoutAttribute::trailing, -16)});
    }
    instructionsView_->setText(instructions);
    instructionsView_->invalidateIntrinsicContentSize();
}

void FormViewController::buildForm(const std::shared_ptr<orvane::view::Widget>& rootWidget) {
    // The old root cell goes even when there is no new root widget. The screen then shows the
    // instructions alone, and showError finds no place for a banner.
    rootCell_.reset();
    if (!rootWidget)
        return;
    auto cell = cellFactory()->makeCell(rootWidget);
    // The cast also accepts classes derived from FormContainerCell, so the kind is compared as
    // well. Only a plain container goes without the form cell identifier.
    const bool plainContainer =
        dynamic_cast<FormContainerCell*>(cell.get()) && cell->kind() == "FormContainerCell";
    if (!plainContainer)
        cell->setAccessibilityIdentifier("vka_form_cell");
    cell->prepareSubviews();
    cell->setFormViewController(std::static_pointer_cast<FormViewController>(shared_from_this()));
    // The cell's width is tied to the form's view, so the content scrolls vertically only. Its top
    // is a minimum, not a fixed position, which leaves room for showError to put the banner above
    // it without touching these constraints.
    auto scroll = UIScrollView::make();
    scroll->setAccessibilityIdentifier("vka_form_scrollview");
    // A scrolled form must not draw over the drawer's header above it.
    scroll->setClipsToBounds(true);
    ::addSubview(*view(), scroll, {}, {},
                 {Constraint::equal(NSLayoutAttribute::top,
                                    anchorOf(*instructionsView_, NSLayoutAttribute::bottom), 14),
                  Constraint::equal(NSLayoutAttribute::bottom),
                  Constraint::equal(NSLayoutAttribute::leading),
                  Constraint::equal(NSLayoutAttribute::trailing)});
    ::addSubview(
        *scroll, cell, {}, {},
        {Constraint::greaterThanOrEqual(NSLayoutAttribute::top),
         Constraint::equal(NSLayoutAttribute::bottom),
         Constraint::equal(NSLayoutAttribute::leading),
         Constraint::equal(NSLayoutAttribute::trailing),
         Constraint::equal(NSLayoutAttribute::width, anchorOf(*view(), NSLayoutAttribute::width))});
    std::weak_ptr<FormViewController> weak =
        std::static_pointer_cast<FormViewController>(shared_from_this());
    // The form reaches this recognizer through its view and scroll view, so a strong pointer back
    // to the form would close a cycle.
    auto tap = std::make_shared<UITapGestureRecognizer>([weak](UIGestureRecognizer& gesture) {
        if (gesture.state() != UIGestureRecognizerState::ended)
            return;
        if (auto form = weak.lock())
            form->endEditing();
    });
    // By default a recognized tap cancels the touch in the view beneath it. With that off, a tap
    // on a button or field in the form still works and also ends the current editing.
    tap->setCancelsTouchesInView(false);
    scroll->addGestureRecognizer(tap);
    scrollView_ = scroll;
    scrollHandler_ = FormScrollHandler::make(scroll);
    rootCell_ = std::move(cell);
}

// Shows or ends the busy state according to isLoading_. The progress text goes straight to the
// drawer and not through setTitle, so the form's real title is still there to be restored.
void FormViewController::updateLoadingState() {
    veltra::checkOnMainThread();
    std::optional<std::string> title;
    if (isLoading_) {
        activityIndicator().show();
        title = VKTLocalizedString("In progress...");
    } else {
        hideActivityIndicator();
        title = this->title();
    }
    if (auto drawer = drawerViewController()) {
        drawer->setTitle(title);
        enableHeaderButtons(!isLoading_);
    }
}

// Ends the busy state, opens a collapsed drawer and shows the banner. A processing error takes
// precedence over a validation error. An error that is neither is logged and leaves the banner
// unchanged, though the buttons, title and drawer have been updated by then.
void FormViewController::showError(const orvane::OrvaneError& error) {
    veltra::checkOnMainThread();
    if (auto drawer = drawerViewController()) {
        drawer->setTitle(this->title());
        enableHeaderButtons(true);
        if (drawer->state() == DrawerViewController::State::collapsed)
            drawer->toggle();
    }
    hideActivityIndicator();
    if (error.processing()) {
        errorCell_->showProcessingError(
            error, std::static_pointer_cast<FormViewController>(shared_from_this()));
    } else if (error.validation()) {
        errorCell_->showValidationError(error);
    } else {
        VKTLogError("Unexpected error type passed for error banner, ignoring.");
        return;
    }
    errorCell_->setAccessibilityIdentifier("vka_form_cell");
    // A banner already in the form has just received its new content, so it only needs to be
    // scrolled into view; adding it again would duplicate its constraints.
    if (errorCell_->superview()) {
        if (scrollHandler_)
            scrollHandler_->send(errorCell_);
        return;
    }
    auto scroll = scrollView();
    // The banner's bottom is tied to the root cell's top, which works only if both lie in the same
    // view hierarchy, so the root cell must really be in the current scroll view.
    if (scroll && rootCell_ && rootCell_->superview() == scroll) {
        // The banner above the root cell, which moves below it.
        ::addSubview(*scroll, errorCell_, {}, {},
                     {Constraint::equal(NSLayoutAttribute::top),
                      Constraint::equal(NSLayoutAttribute::leading),
                      Constraint::equal(NSLayoutAttribute::trailing),
                      Constraint::equal(NSLayoutAttribute::bottom,
                                        anchorOf(*rootCell_, NSLayoutAttribute::top))});
        if (scrollHandler_)
            scrollHandler_->send(errorCell_);
        return;
    }
    VKTLogError("Tried to show error banner before form is rendered.");
}

void FormViewController::hidePickerBoard() {
    if (pickerBoard_)
        pickerBoard_->hide();
}

// Makes sure that only one input is open, by the kind of row that takes focus. A picker row brings
// its own board, autocomplete and location rows need neither keyboard nor board, and other rows
// need only the board closed.
void FormViewController::cellDidBeginEditing(FormCell& cell) {
    veltra::checkOnMainThread();
    if (dynamic_cast<FormPickerBoardDelegate*>(&cell)) {
        // The keyboard is about to give way to the picker board. With animations off,
        // keyboardWillHide keeps the inset until the board sets its own, and keyboardDidHide turns
        // them on again.
        if (isKeyboardShown_)
            UIView::setAnimationsEnabled(false);
        return;
    }
    if (dynamic_cast<FormAutocompleteCell*>(&cell) || cell.kind() == "FormLocationCell") {
        // For these rows both the keyboard and the board are closed, whichever of them was open.
        view()->endEditing();
        hidePickerBoard();
        return;
    }
    if (pickerBoard_ && pickerBoard_->state() == FormPickerBoard::State::shown)
        pickerBoard_->hide();
}

// Both steps are needed: a picker row's field never becomes first responder, so ending the view's
// editing does not close the board.
void FormViewController::endEditing() {
    veltra::checkOnMainThread();
    view()->endEditing();
    hidePickerBoard();
}

void FormViewController::drawerStateWillChange(DrawerViewController&, State, State) {
    veltra::checkOnMainThread();
    endEditing();
}

void FormViewController::drawerDidTapHeader(DrawerViewController&) {
    veltra::checkOnMainThread();
    endEditing();
}

void FormViewController::drawerDidTapPrimaryAction(DrawerViewController&) {
    veltra::checkOnMainThread();
    // Ending the edit first lets the active field run its end-of-editing step before the delegate
    // acts on the tap.
    endEditing();
    if (auto delegate = this->delegate())
        delegate->formViewControllerDidTapPrimaryAction(*this);
}

void FormViewController::drawerDidTapSecondaryAction(DrawerViewController&,
                                                     DrawerActionButton& button) {
    veltra::checkOnMainThread();
    endEditing();
    if (auto delegate = this->delegate())
        delegate->formViewControllerDidTapSecondaryAction(*this, button);
}

// Without a delegate nobody can object and the drawer may close at once. Otherwise the decision,
// which cannot be copied, is moved to the delegate, and answering it becomes the delegate's task.
void FormViewController::drawerShouldDismiss(DrawerViewController&,
                                             UniqueFunction<void(bool)> decision) {
    veltra::checkOnMainThread();
    auto delegate = this->delegate();
    if (!delegate) {
        decision(true);
        return;
    }
    delegate->formViewControllerShouldDismiss(*this, std::move(decision));
}

void FormActivityIndicator::show() {
    veltra::checkOnMainThread();
    // A stored indicator means one is already on screen, so repeated calls do not stack spinners;
    // hide() clears it again.
    if (activityIndicator_)
        return;
    auto parent = parent_.lock();
    if (!parent)
        return;
    // The theme is read on each new show, so a theme change takes effect the next time the spinner
    // appears.
    const auto& form = MobileTheme::current()->form;
    auto indicator = UIActivityIndicatorView::make(UIActivityIndicatorView::Style::large);
    indicator->startAnimating();
    indicator->setBackgroundColor(form.activityIndicatorBackgroundColor);
    indicator->setColor(form.activityIndicatorSpinnerColor);
    ::addSubview(*parent, indicator, {}, {}, Constraint::allEdges());
    activityIndicator_ = indicator;
}

void FormActivityIndicator::hide() {
    veltra::checkOnMainThread();
    if (activityIndicator_)
        activityIndicator_->removeFromSuperview();
    activityIndicator_.reset();
}
