/*
 * Moves a picker and its cell on and off a sliding view, with the phase of the slide kept in
 * state_. Showing puts the contents in first and slides the view up only from hiding or hidden;
 * hiding empties the board at once, so just the bare view slides away. Select and Clear pass a
 * value to the cell and then go through hide, so the cell learns of the value before it loses the
 * focus. The superview and the cell are held weakly and looked up again when needed, and a static
 * weak pointer records the board on screen.
 */
#include "VeltraMobileClient/VeltraMobileClient/Form/FormPickerBoard.h"

#include "Platform/Foundation/Dispatch.h"
#include "Platform/Foundation/MainThread.h"
#include "Platform/Foundation/NoDestructor.h"
#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/UIKit/UIScrollView.h"
#include "VeltraMobileClient/VeltraMobileClient/Form/FormPickers.h"
#include "VeltraMobileClient/VeltraMobileClient/Form/FormViewController.h"
#include "VeltraMobileClient/VeltraMobileClient/Theme/MobileTheme.h"
#include "VeltraMobileClient/VeltraMobileClient/Theme/OrvaneDateFormatter.h"
#include "VeltraMobileClient/VeltraMobileClient/Theme/OrvaneFormatter.h"
#include "VeltraMobileClient/VeltraMobileClient/Theme/ViewLayout.h"
#include "VeltraMobileSDK/Sources/Core/VKTLocalization.h"
#include "VeltraMobileSDK/Sources/ViewComponents/ButtonTitleLabelFont.h"

namespace {

// Weak, so that the record doesn't keep a board alive after its screen has let go of it; current()
// then yields null.
std::weak_ptr<FormPickerBoard>& currentBoard() {
    static NoDestructor<std::weak_ptr<FormPickerBoard>> board;
    return *board;
}

// A date-time picker, when the board shows one.
FormDatePicker* dateTimePicker(const std::shared_ptr<FormPicker>& picker) {
    // The cast of a null picker gives null, so callers may pass an empty board's picker.
    auto* date = dynamic_cast<FormDatePicker*>(picker.get());
    return date && date->mode() == FormDatePicker::dateTime ? date : nullptr;
}

}  // namespace

// Two steps, because setUpLayout calls shared_from_this, which throws until a shared_ptr owns the
// board; it can't move into the constructor.
std::shared_ptr<FormPickerBoard> FormPickerBoard::make(std::weak_ptr<UIView> superview) {
    auto board = std::shared_ptr<FormPickerBoard>(new FormPickerBoard(std::move(superview)));
    board->applyTheme();
    board->setUpLayout();
    return board;
}

std::shared_ptr<FormPickerBoard> FormPickerBoard::current() {
    return currentBoard().lock();
}

// Runs once, from make, so a board keeps the colours and fonts of the theme that was current then.
void FormPickerBoard::applyTheme() {
    const auto& picker = MobileTheme::current()->picker;
    view_->setBackgroundColor(picker.backgroundColor);
    topBorder_->setBackgroundColor(picker.topBorderColor);
    topBar_->setBackgroundColor(picker.topBarBackgroundColor);
    for (const auto& button : {cancelButton_, dateTimeButton_, clearButton_, selectButton_}) {
        button->setTitleColor(picker.buttonNormalTextColor, UIControlState::normal);
        button->setTitleColor(picker.buttonHighlightedTextColor, UIControlState::highlighted);
    }
    setTitleLabelFont(*cancelButton_, picker.secondaryButtonFont);
    setTitleLabelFont(*clearButton_, picker.secondaryButtonFont);
    setTitleLabelFont(*dateTimeButton_, picker.primaryButtonFont);
    setTitleLabelFont(*selectButton_, picker.primaryButtonFont);
}

void FormPickerBoard::setUpLayout() {
    view_->setAccessibilityIdentifier("vka_picker_board");
    ::addSubview(
        *view_, topBorder_, {}, topBorderHeight,
        {Constraint::equal(NSLayoutAttribute::top), Constraint::equal(NSLayoutAttribute::leading),
         Constraint::equal(NSLayoutAttribute::trailing)});
    ::addSubview(*view_, topBar_, {}, topBarHeight,
                 {Constraint::equal(NSLayoutAttribute::top, topBorderHeight),
                  Constraint::equal(NSLayoutAttribute::leading),
                  Constraint::equal(NSLayoutAttribute::trailing)});
    // The board owns the buttons and the buttons own these closures; a strong capture would be a
    // cycle that keeps the board alive forever.
    std::weak_ptr<FormPickerBoard> weak = shared_from_this();
    const auto action = [&](const std::shared_ptr<UIButton>& button, const char* name,
                            void (FormPickerBoard::*perform)()) {
        button->addTarget(weak, name, UIControlEvent::touchUpInside, [weak, perform](UIControl&) {
            if (auto board = weak.lock())
                (board.get()->*perform)();
        });
    };
    cancelButton_->setTitle(VKTLocalizedString("Cancel"));
    action(cancelButton_, "hide", &FormPickerBoard::hide);
    ::addSubview(*topBar_, cancelButton_, {}, buttonHeight,
                 {Constraint::equal(NSLayoutAttribute::top),
                  Constraint::equal(NSLayoutAttribute::leading, 16)});
    action(dateTimeButton_, "toggleDateTime", &FormPickerBoard::toggleDateTime);
    ::addSubview(*topBar_, dateTimeButton_, {}, buttonHeight,
                 {Constraint::equal(NSLayoutAttribute::top),
                  Constraint::equal(NSLayoutAttribute::leading,
                                    anchorOf(*cancelButton_, NSLayoutAttribute::trailing), 20)});
    selectButton_->setTitle(VKTLocalizedString("Select"));
    action(selectButton_, "select", &FormPickerBoard::select);
    ::addSubview(*topBar_, selectButton_, {}, buttonHeight,
                 {Constraint::equal(NSLayoutAttribute::top),
                  Constraint::equal(NSLayoutAttribute::trailing, -16)});
    clearButton_->setTitle(VKTLocalizedString("Clear"));
    action(clearButton_, "clear", &FormPickerBoard::clear);
    ::addSubview(*topBar_, clearButton_, {}, buttonHeight,
                 {Constraint::equal(NSLayoutAttribute::top),
                  Constraint::equal(NSLayoutAttribute::trailing,
                                    anchorOf(*selectButton_, NSLayoutAttribute::leading), -20)});
}

// Takes the old picker's view off before the new one goes in, so the two never overlap. The picker
// starts 45 points down, below the border (1) and the bar (44). Null leaves the board without a
// picker.
void FormPickerBoard::setPicker(std::shared_ptr<FormPicker> picker) {
    if (picker_)
        picker_->view()->removeFromSuperview();
    picker_ = std::move(picker);
    if (picker_)
        ::addSubview(*view_, picker_->view(), {}, pickerHeight,
                     {Constraint::equal(NSLayoutAttribute::top, topBarHeight + topBorderHeight),
                      Constraint::equal(NSLayoutAttribute::leading),
                      Constraint::equal(NSLayoutAttribute::trailing)});
}

// The old cell is told before the new one, while cell_ still names it. Showing the same cell again
// therefore sends it false and then true. FormPickerCell answers false by calling setLoading on
// this board and forgetting it, so the order matters: reversed, the old cell would take away a
// cover meant for the new one.
void FormPickerBoard::setCell(const std::shared_ptr<FormPickerBoardDelegate>& cell) {
    if (auto old = cell_.lock())
        old->setPickerFocused(false);
    cell_ = cell;
    if (cell)
        cell->setPickerFocused(true);
}

// Drops any earlier spinner first, so repeated calls with true leave a single one. The new spinner
// is added last and pinned to all edges, which puts it over the bar as well as the picker.
void FormPickerBoard::setLoading(bool loading) {
    veltra::checkOnMainThread();
    isLoading_ = loading;
    if (activityIndicator_) {
        activityIndicator_->stopAnimating();
        activityIndicator_->removeFromSuperview();
        activityIndicator_.reset();
    }
    if (!loading)
        return;
    activityIndicator_ = UIActivityIndicatorView::make(UIActivityIndicatorView::Style::large);
    activityIndicator_->startAnimating();
    activityIndicator_->setBackgroundColor(UIColor::white(1, 0.6));
    ::addSubview(*view_, activityIndicator_, {}, {}, Constraint::allEdges());
}

// 216 + 1 + 44 makes 261 points; a bottom inset of 34 raises it to 295. Without a superview the
// inset counts as 0.
CGFloat FormPickerBoard::height() const {
    veltra::checkOnMainThread();
    auto superview = superview_.lock();
    const CGFloat inset = superview ? superview->safeAreaInsets().bottom : 0;
    return pickerHeight + topBorderHeight + topBarHeight + inset;
}

void FormPickerBoard::show(const std::shared_ptr<FormPicker>& picker,
                           const std::shared_ptr<FormPickerBoardDelegate>& cell) {
    veltra::checkOnMainThread();
    // With the superview gone nothing is taken over: the cell gets no focus call and the old
    // contents stay.
    if (!superview_.lock())
        return;
    if (auto* dateTime = dateTimePicker(picker)) {
        const auto& time = OrvaneFormatter::shared().time();
        // A date-time picker opens on its date wheel, so the button shows the time, the part that
        // is out of sight. For other pickers the button is made transparent.
        dateTimeButton_->setTitle(time->displayText(dateTime->roundedDate()));
        dateTimeButton_->setAlpha(1);
    } else {
        dateTimeButton_->setAlpha(0);
    }
    setPicker(picker);
    setCell(cell);
    // A board that is showing or shown just swaps its contents, with no second notification or
    // animation.
    if (state_ == State::hiding || state_ == State::hidden)
        slideIn();
}

// The caller must have checked that the superview is alive; it is used here without a test.
void FormPickerBoard::slideIn() {
    auto superview = superview_.lock();
    state_ = State::showing;
    const CGFloat inset = superview->safeAreaInsets().bottom;
    const CGFloat fullHeight = height();
    NotificationCenter::defaultCenter()->post(
        willShowNotification, nullptr,
        {{FormViewController::pickerBoardHeightKey, double(fullHeight)}});
    // A top constraint left from an earlier showing would compete with the new one.
    if (top_)
        top_->setActive(false);
    // The start position is below the screen: the board's top lies one inset under the superview's
    // bottom edge. With an inset of 34 the constant goes from 34 to -295, where the board's bottom
    // meets the superview's.
    top_ = view_->topAnchor().constraintEqualTo(superview->bottomAnchor(), inset);
    ::addSubview(*superview, view_, {}, fullHeight,
                 {Constraint::equal(NSLayoutAttribute::leading),
                  Constraint::equal(NSLayoutAttribute::trailing)},
                 {top_});
    // Settles the start position now; otherwise the animation would have no place to start from.
    superview->layoutIfNeeded();
    currentBoard() = shared_from_this();
    std::weak_ptr<FormPickerBoard> weak = shared_from_this();
    DispatchQueue::main()->async([weak, fullHeight] {
        auto board = weak.lock();
        // hide may have run before this block got its turn; raising the constant then would bring
        // an emptied board back up.
        if (!board || board->state_ != State::showing || !board->top_)
            return;
        board->top_->setConstant(-fullHeight);
        UIView::animate(0.35, [weak] {
            auto shown = weak.lock();
            if (!shown)
                return;
            if (auto parent = shown->superview_.lock())
                parent->layoutIfNeeded();
            // Set inside the animation block, so the state turns to shown as the movement starts,
            // not when it ends.
            shown->state_ = State::shown;
        });
    });
}

void FormPickerBoard::hide() {
    veltra::checkOnMainThread();
    if (state_ == State::hiding || state_ == State::hidden)
        return;
    // Set before anything is called outside, so that an observer or a cell that calls hide again
    // returns at the check above.
    state_ = State::hiding;
    setLoading(false);
    NotificationCenter::defaultCenter()->post(willHideNotification);
    setPicker(nullptr);
    setCell(nullptr);
    auto superview = superview_.lock();
    // Back to the off-screen position that slideIn starts from; the layout pass in the animation
    // makes the move visible.
    if (top_)
        top_->setConstant(superview ? superview->safeAreaInsets().bottom : 0);
    std::weak_ptr<FormPickerBoard> weak = shared_from_this();
    UIView::animate(
        0.35,
        [weak] {
            auto board = weak.lock();
            auto parent = board ? board->superview_.lock() : nullptr;
            if (parent)
                parent->layoutIfNeeded();
        },
        [weak](bool) {
            auto board = weak.lock();
            if (!board)
                return;
            board->view_->removeFromSuperview();
            board->state_ = State::hidden;
        });
    // Another board may have become the current one meanwhile; its record must stay.
    if (currentBoard().lock().get() == this)
        currentBoard().reset();
}

// The value has to be read before hide, which removes both picker and cell. A list picker without
// items gives the empty text, so Select on it does the same as Clear.
void FormPickerBoard::select() {
    veltra::checkOnMainThread();
    if (auto target = cell_.lock())
        target->didSelectValue(picker_ ? picker_->value() : std::string());
    hide();
}

void FormPickerBoard::clear() {
    veltra::checkOnMainThread();
    if (auto target = cell_.lock())
        target->didSelectValue("");
    hide();
}

// Does nothing unless a date-time picker is on the board.
void FormPickerBoard::toggleDateTime() {
    veltra::checkOnMainThread();
    auto* picker = dateTimePicker(picker_);
    if (!picker)
        return;
    // toggleMode returns the wheel now in view, and the button gets the text of the other: once
    // the time wheel shows, it reads as the date.
    const int wheel = picker->toggleMode();
    const auto& shared = OrvaneFormatter::shared();
    const auto& formatter = wheel == FormDatePicker::time ? shared.date() : shared.time();
    dateTimeButton_->setTitle(formatter->displayText(picker->roundedDate()));
}
