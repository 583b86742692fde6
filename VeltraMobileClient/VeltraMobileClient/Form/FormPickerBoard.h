#pragma once
// The board that slides up from the bottom of the screen, where a keyboard would appear, to host
// the picker of a field whose value is chosen rather than typed: a thin top border, a bar with
// Cancel, a date-time switch, Clear and Select, and the picker under it. One board serves one cell
// at a time and moves from cell to cell without hiding; it tells the cells when they gain or lose
// it and hands them the chosen value. It announces its coming and going so that the form can make
// room, and covers its content while the cell's widget loads. Main thread only.

#include <memory>
#include <optional>
#include <string>

#include "Platform/UIKit/UIControl.h"

class NSLayoutConstraint;
class UIActivityIndicatorView;

// What a picker offers the board.
class FormPicker {
  public:
    virtual ~FormPicker() = default;
    virtual std::shared_ptr<UIView> view() const = 0;
    // The model text of the current choice.
    virtual std::string value() const = 0;
};

// What a cell offers the board.
class FormPickerBoardDelegate {
  public:
    virtual ~FormPickerBoardDelegate() = default;
    // The empty text clears the value.
    virtual void didSelectValue(const std::string& value) = 0;
    virtual void setPickerFocused(bool focused) = 0;
};

class FormPickerBoard : public std::enable_shared_from_this<FormPickerBoard> {
  public:
    enum class State { showing, shown, hiding, hidden };
    static constexpr const char* willShowNotification = "FormPickerBoardWillShowNotification";
    static constexpr const char* willHideNotification = "FormPickerBoardWillHideNotification";
    static constexpr CGFloat pickerHeight = 216;
    static constexpr CGFloat topBorderHeight = 1;
    static constexpr CGFloat topBarHeight = 44;
    static constexpr CGFloat buttonHeight = 44;

    static std::shared_ptr<FormPickerBoard> make(std::weak_ptr<UIView> superview);
    // The board that is on screen, if any.
    static std::shared_ptr<FormPickerBoard> current();

    State state() const { return state_; }
    const std::shared_ptr<UIView>& view() const { return view_; }
    const std::shared_ptr<UIButton>& cancelButton() const { return cancelButton_; }
    const std::shared_ptr<UIButton>& dateTimeButton() const { return dateTimeButton_; }
    const std::shared_ptr<UIButton>& clearButton() const { return clearButton_; }
    const std::shared_ptr<UIButton>& selectButton() const { return selectButton_; }
    const std::shared_ptr<FormPicker>& picker() const { return picker_; }
    std::shared_ptr<FormPickerBoardDelegate> cell() const { return cell_.lock(); }
    bool isLoading() const { return isLoading_; }
    // Covers the board with a spinner, or takes it away.
    void setLoading(bool loading);
    // The board's height while visible: picker, border, bar and the bottom safe-area inset.
    CGFloat height() const;

    // Puts the picker and the cell on the board; slides it in when it is hiding or hidden.
    void show(const std::shared_ptr<FormPicker>& picker,
              const std::shared_ptr<FormPickerBoardDelegate>& cell);
    // Slides the board out; the cell loses it without a value.
    void hide();
    // Hands the picker's value (Select) or the empty text (Clear) to the cell, then hides.
    void select();
    void clear();
    // Switches a date-time picker between its date and time wheels.
    void toggleDateTime();

  private:
    explicit FormPickerBoard(std::weak_ptr<UIView> superview) : superview_(std::move(superview)) {}
    void applyTheme();
    void setUpLayout();
    void setPicker(std::shared_ptr<FormPicker> picker);
    void setCell(const std::shared_ptr<FormPickerBoardDelegate>& cell);
    void slideIn();

    State state_ = State::hidden;
    std::weak_ptr<FormPickerBoardDelegate> cell_;
    std::weak_ptr<UIView> superview_;
    std::shared_ptr<UIView> view_ = UIView::make();
    std::shared_ptr<UIView> topBorder_ = UIView::make();
    std::shared_ptr<UIView> topBar_ = UIView::make();
    std::shared_ptr<UIButton> cancelButton_ = UIButton::make();
    std::shared_ptr<UIButton> dateTimeButton_ = UIButton::make();
    std::shared_ptr<UIButton> clearButton_ = UIButton::make();
    std::shared_ptr<UIButton> selectButton_ = UIButton::make();
    std::shared_ptr<NSLayoutConstraint> top_;
    std::shared_ptr<FormPicker> picker_;
    std::shared_ptr<UIActivityIndicatorView> activityIndicator_;
    bool isLoading_ = false;
};
